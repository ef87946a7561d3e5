/*
 * Gives the consumer one interface to an input of whatever class. The constructor picks a
 * supervisor by the URL: MulticastInput for multicast, SingleInput for the rest. Start and Stop go
 * to that supervisor, while packets and parameters come from the demuxer that it names as active,
 * which may be none and may change from one call to the next. The _Stopped event links the two
 * sides: it tells Start that a failure comes from stopping, and it ends the consumer's reading.
 */
#include "zeldemuxer/zel_demuxer_manager.h"

#include <algorithm>

#include "zelcommon/zel_log.h"
#include "zeldemuxer/zel_multicast_input.h"

namespace ZEL::Demuxer {
namespace {

/// How soon a consumer looks again for an input that is being opened.
constexpr std::chrono::milliseconds kOpeningWait{10};

/// Every class of input but multicast: one demuxer, which for RTSP and RTMP is replaced when it ends.
class SingleInput final : public InputSupervisor {
public:
    SingleInput(const std::string& url, ProtocolClass protocol, VDemuxer::InitParameter parameter)
        : _Protocol(protocol),
          _Reactor(url, std::move(parameter), {.on_attempt = [] { LogInfo("uper media protocal stop"); }}) {}

    void Start() override {
        if (_Protocol == ProtocolClass::File) {
            LogInfo("current protocal is file");
        } else if (_Protocol != ProtocolClass::UdpUnicast) {
            LogInfo("current protocal is rtsp or rtmp");
        }
        // Open comes first, so that an exception from it leaves Start before KeepOpen is reached.
        _Reactor.Open();
        // A UDP input ends only when its socket fails.
        if (_Protocol == ProtocolClass::Rtsp || _Protocol == ProtocolClass::Rtmp ||
            _Protocol == ProtocolClass::UdpUnicast) {
            _Reactor.KeepOpen();
        }
    }
    void Stop() override { _Reactor.Stop(); }
    std::shared_ptr<VDemuxer> Active() const override { return _Reactor.Opened(); }

private:
    const ProtocolClass _Protocol;
    DemuxerReactor _Reactor;
};

}  // namespace

std::shared_ptr<DemuxerManager> DemuxerManager::CreateInstance(InitParameter parameter) {
    return std::make_shared<DemuxerManager>(std::move(parameter));
}

DemuxerManager::DemuxerManager(InitParameter parameter) : _Protocol(ClassifyUrl(parameter.url)) {
    if (_Protocol == ProtocolClass::UdpMulticast) {
        // The URL's own "localaddr" names the adapter, as it did for FFmpeg, unless the host names one.
        const std::string url_address = SplitUrl(parameter.url).local_address;
        // The URL's address is checked even when the host's own address is used instead of it.
        if (!url_address.empty()) CheckAdapterAddress(url_address);
        const std::string local_address = parameter.local_address.empty() ? url_address : parameter.local_address;
        _Input = std::make_unique<MulticastInput>(parameter.url, local_address, parameter.on_stall);
        return;
    }
    // The callback captures this, so the manager must outlive its input's events; the destructor
    // calls Stop before any member goes.
    const auto on_stop = [this](StopReason reason, const std::string& text) {
        if (_Protocol == ProtocolClass::File) {
            _EndOfInput = true;
        } else if (reason != StopReason::ManualStop) {
            LogError("%s", text.c_str());
        }
    };
    _Input = std::make_unique<SingleInput>(parameter.url, _Protocol,
                                           VDemuxer::InitParameter{.start_position = parameter.start_position,
                                                                   .end_position = parameter.end_position,
                                                                   .on_stall = parameter.on_stall,
                                                                   .on_stop = on_stop,
                                                                   .rtsp_transport = parameter.rtsp_transport,
                                                                   .on_open_failure = parameter.on_open_failure});
}

DemuxerManager::~DemuxerManager() {
    Stop();
}

void DemuxerManager::Start() {
    try {
        _Input->Start();
    } catch (...) {
        // Stop can cut short an opening that is still running, which then throws; the caller of
        // Start is not to take that for a failure.
        if (!_Stopped.IsSet()) throw;
    }
}

void DemuxerManager::Stop() {
    // Set first, so that Start finds it set when stopping the input makes the opening throw.
    _Stopped.Set();
    _Input->Stop();
}

Packet DemuxerManager::GetLatestPacket(std::chrono::milliseconds timeout) {
    if (_Stopped.IsSet()) return {};
    // The shared pointer keeps this demuxer alive through the wait, even if the supervisor
    // replaces it meanwhile.
    if (const auto demuxer = _Input->Active()) return demuxer->GetLatestPacket(timeout);
    // A timeout of 500 milliseconds is cut to 10 here, and one of 3 stays 3, so a consumer that
    // calls again soon notices a demuxer that has just opened.
    _Stopped.WaitFor(std::min(timeout, kOpeningWait));
    return {};
}

void DemuxerManager::SwitchAdapter(const std::string& address) {
    _Input->SwitchAdapter(address);
}

CodecContext DemuxerManager::GetAVCodecContext() const {
    const auto demuxer = _Input->Active();
    return demuxer ? demuxer->GetAVCodecContext() : nullptr;
}

StreamParameters DemuxerManager::GetParameters() const {
    const auto demuxer = _Input->Active();
    return demuxer ? demuxer->GetParameters() : StreamParameters{};
}

}  // namespace ZEL::Demuxer
