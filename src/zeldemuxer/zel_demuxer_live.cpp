#include "zeldemuxer/zel_demuxer_live.h"

namespace ZEL::Demuxer {

void VDemuxerLive::EnableOutput() {
    _SetOutput(Output::Enabled);
}

void VDemuxerLive::DisableOutput() {
    _SetOutput(Output::Disabled);
}

Packet VDemuxerLive::GetLatestPacket(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_Mutex);
    // Without output there is nothing to wait for: the consumer's next packet comes from another demuxer.
    _Changed.wait_for(lock, timeout, [&] { return !_Packets.empty() || _Output != Output::Enabled; });
    if (_Packets.empty()) return {};

    Packet packet = std::move(_Packets.front());
    _Packets.pop_front();
    if (_Packets.empty()) _Changed.notify_all();
    return packet;
}

void VDemuxerLive::WaitUntilTaken(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_Mutex);
    _Changed.wait_for(lock, timeout, [&] { return _Packets.empty(); });
}

void VDemuxerLive::_Deliver(Packet packet) {
    {
        std::lock_guard lock(_Mutex);
        if (_Output != Output::Enabled) return;
        _Packets.push_back(std::move(packet));
    }
    _Changed.notify_all();
}

void VDemuxerLive::_CloseOutput() {
    _SetOutput(Output::Closed);
}

void VDemuxerLive::_SetOutput(Output output) {
    std::lock_guard lock(_Mutex);
    if (_Output == output || _Output == Output::Closed) return;
    _Output = output;
    _Packets.clear();
    _Changed.notify_all();
}

}  // namespace ZEL::Demuxer
