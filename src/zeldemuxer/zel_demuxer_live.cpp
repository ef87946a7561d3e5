/*
 * Passes packets from a receiving thread to a consumer through a queue under one mutex and one
 * condition variable. _Deliver fills the queue while the output is enabled, and GetLatestPacket
 * empties it. To change links, HandOver takes the queue and the last stamps out of one demuxer and
 * TakeOver puts them into another, which for the same stream adds the later pictures it has kept
 * and skips those given before.
 */
#include "zeldemuxer/zel_demuxer_live.h"

namespace ZEL::Demuxer {

void VDemuxerLive::EnableOutput() {
    std::lock_guard lock(_Mutex);
    _SetOutput(Output::Enabled);
}

void VDemuxerLive::DisableOutput() {
    std::lock_guard lock(_Mutex);
    _SetOutput(Output::Disabled);
}

Packet VDemuxerLive::GetLatestPacket(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_Mutex);
    // Without output there is nothing to wait for: the consumer's next packet comes from another demuxer.
    _Changed.wait_for(lock, timeout, [&] { return !_Packets.empty() || _Output != Output::Enabled; });
    if (_Packets.empty()) return {};

    Packet packet = std::move(_Packets.front());
    _Packets.pop_front();
    // Wakes WaitUntilTaken, whose condition is an empty queue.
    if (_Packets.empty()) _Changed.notify_all();
    return packet;
}

void VDemuxerLive::WaitUntilTaken(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_Mutex);
    _Changed.wait_for(lock, timeout, [&] { return _Packets.empty(); });
}

VDemuxer::Handover VDemuxerLive::HandOver() {
    std::lock_guard lock(_Mutex);
    Handover handover{.untaken = std::move(_Packets), .last = _LastQueued, .last_pts = _LastPts};
    _Packets.clear();
    if (_Output == Output::Enabled) _Output = Output::Disabled;
    _Changed.notify_all();
    return handover;
}

void VDemuxerLive::TakeOver(Handover handover, bool same_stream) {
    std::lock_guard lock(_Mutex);
    if (_Output == Output::Closed) return;
    _Output = Output::Enabled;
    _Packets = std::move(handover.untaken);
    _LastQueued = handover.last;
    _LastPts = handover.last_pts;
    _GivenUpTo.reset();
    if (same_stream && handover.last) {
        for (const ReceivedPicture& picture : _Recent.After(*handover.last)) _Queue(picture);
        // Should this link lag behind, its next pictures are those that the consumer has had.
        _GivenUpTo = _LastQueued;
    }
    _Changed.notify_all();
}

std::vector<ReceivedPicture> VDemuxerLive::RecentPictures() const {
    std::lock_guard lock(_Mutex);
    return _Recent.All();
}

void VDemuxerLive::_Deliver(Packet packet) {
    // Measured before the output is looked at, so the bit rate is known even while this link only
    // stands by.
    _Measure(*packet.Get());
    {
        std::lock_guard lock(_Mutex);
        if (_Output != Output::Enabled) return;
        _Queue(std::move(packet));
    }
    _Changed.notify_all();
}

void VDemuxerLive::_Deliver(ReceivedPicture picture) {
    _Measure(*picture.packet.Get());
    {
        std::lock_guard lock(_Mutex);
        if (_Output == Output::Closed) return;
        // Kept even while the output is disabled, since TakeOver fills the gap between two links
        // from these pictures.
        _Recent.Add(picture);
        if (_Output != Output::Enabled) return;
        if (_GivenUpTo && IsUpTo(picture.stamp, *_GivenUpTo)) return;
        _GivenUpTo.reset();
        _Queue(picture);
    }
    _Changed.notify_all();
}

void VDemuxerLive::_CloseOutput() {
    std::lock_guard lock(_Mutex);
    _SetOutput(Output::Closed);
    _Recent.Clear();
}

void VDemuxerLive::_SetOutput(Output output) {
    // Closed is final, and setting the same state again returns early, so enabling twice does not
    // drop the queue.
    if (_Output == output || _Output == Output::Closed) return;
    _Output = output;
    _Packets.clear();
    _GivenUpTo.reset();
    _Changed.notify_all();
}

void VDemuxerLive::_Queue(Packet packet) {
    // A plain packet has no sender stamp, and an older picture's must not pass for that of the
    // last one queued at a hand-over.
    _LastQueued.reset();
    _Packets.push_back(std::move(packet));
}

void VDemuxerLive::_Queue(const ReceivedPicture& picture) {
    Packet packet = picture.packet;
    // The link before may have heard the same moment a little later, and the consumer's stamps must still rise.
    if (_LastPts && packet->pts <= *_LastPts) {
        // With a last stamp of 9000, pictures stamped 8990 and 8995 go out as 9001 and 9002. The
        // change is made on a clone, so the picture's own packet keeps its stamp.
        packet = packet.Clone();
        packet->pts = packet->dts = *_LastPts + 1;
    }
    _LastPts = packet->pts;
    _LastQueued = picture.stamp;
    _Packets.push_back(std::move(packet));
}

}  // namespace ZEL::Demuxer
