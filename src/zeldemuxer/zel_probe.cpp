#include "zeldemuxer/zel_probe.h"

#include <zel/prober.h>

#include "zelcommon/zel_exception.h"
#include "zeldemuxer/zel_demuxer.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL {
namespace Demuxer {

constexpr int64_t kDefaultProbedBitRate = 2'500'000;

VProbe::VProbe(const std::string& url) : _Input(OpenInput(url)) {
    FindStreamInfo(*_Input);
    const AVStream& video = FindVideoStream(*_Input);
    // A player makes its decoder from these parameters; an input that cannot give it one is refused here already.
    MakeCodecContext({.time_base = video.time_base, .codec = CopyCodecParameters(*video.codecpar)});
}

int64_t VProbe::GetDuration() const {
    return _Input->duration == AV_NOPTS_VALUE ? 0 : _Input->duration / AV_TIME_BASE;
}

int64_t VProbe::GetBitrate() const {
    return _Input->bit_rate > 0 ? _Input->bit_rate : kDefaultProbedBitRate;
}

}  // namespace Demuxer

VProber* VProber::CreateInstance(const char* url) {
    try {
        return new VProber(url);
    } catch (...) {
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
