/*
 * Finds the duration and bit rate of an input, and refuses one that gives no decoder context. UDP
 * addresses go through a demuxer under a time limit, all others through FFmpeg's own opening and
 * stream search. The figures are read once, during construction, and the public prober at the end
 * only forwards to them.
 */
#include "zeldemuxer/zel_probe.h"

#include <algorithm>
#include <atomic>

#include <zel/prober.h>

#include "zelcommon/zel_exception.h"
#include "zeldemuxer/zel_demuxer.h"
#include "zeldemuxer/zel_ffmpeg_input.h"
#include "zeldemuxer/zel_input_url.h"

namespace ZEL {
namespace Demuxer {

constexpr int64_t kDefaultProbedBitRate = 2'500'000;

VProbe::VProbe(const std::string& url) {
    if (const ProtocolClass protocol = ClassifyUrl(url);
        protocol == ProtocolClass::UdpUnicast || protocol == ProtocolClass::UdpMulticast) {
        _OpenUdp(url);
        return;
    }
    _Input = OpenInput(url);
    FindStreamInfo(*_Input);
    const AVStream& video = FindVideoStream(*_Input);
    // A player makes its decoder from these parameters; an input that cannot give it one is refused here already.
    MakeCodecContext({.time_base = video.time_base, .codec = CopyCodecParameters(*video.codecpar)});
    // FFmpeg counts in microseconds here, and the division drops the fraction: 2,900,000 becomes
    // 2.
    _Duration = _Input->duration == AV_NOPTS_VALUE ? 0 : _Input->duration / AV_TIME_BASE;
    _BitRate = _Input->bit_rate;
}

VProbe::~VProbe() {
    if (_Udp) _Udp->Stop();
}

// The input is opened as a player opens it, since FFmpeg's own would give up at the first noise.
void VProbe::_OpenUdp(const std::string& url) {
    _Udp = VDemuxer::CreateInstance(url, {});
    Event opened;
    std::atomic<bool> late = false;
    // This thread uses locals of the function by reference, so both the normal and the failing
    // path must set the event and join it before they leave.
    Thread limit("zel-probe-limit", [&] {
        if (opened.WaitFor(kUdpTimeLimit)) return;
        late = true;
        _Udp->Stop();
    });
    try {
        _Udp->Initialize();
    } catch (...) {
        opened.Set();
        limit.Join();
        // Read after the join, so the flag is final: a failure once the limit has struck is
        // reported as a timeout, an earlier one keeps its own exception.
        if (!late) throw;
        ThrowOpenFailure(url, AVERROR(ETIMEDOUT));
    }
    opened.Set();
    limit.Join();
    const StreamParameters parameters = _Udp->GetParameters();
    if (!MakeCodecContext(parameters)) ThrowOpenFailure(url, AVERROR_DECODER_NOT_FOUND);
    _Duration = std::max<int64_t>(parameters.duration, 0);
    _BitRate = parameters.bit_rate;
}

int64_t VProbe::GetDuration() const {
    return _Duration;
}

int64_t VProbe::GetBitrate() const {
    // An unknown rate, zero or negative, is replaced only here; the stored value stays as it was
    // read.
    return _BitRate > 0 ? _BitRate : kDefaultProbedBitRate;
}

}  // namespace Demuxer

VProber* VProber::CreateInstance(const char* url) {
    try {
        return new VProber(url);
    } catch (...) {
        // Whatever construction throws ends here as a log entry and a null result.
        LogCurrentException("VProber::CreateInstance");
        return nullptr;
    }
}

VProber::VProber(const char* url) : _Probe(std::make_unique<Demuxer::VProbe>(TextOrEmpty(url))) {}

VProber::~VProber() = default;

int64_t VProber::GetDuration() {
    return _Probe->GetDuration();
}

int64_t VProber::GetBitrate() {
    return _Probe->GetBitrate();
}

}  // namespace ZEL
