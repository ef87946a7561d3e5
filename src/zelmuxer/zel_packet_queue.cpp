/*
 * Passes packets from a producer to a consumer under one mutex. Waiters with different conditions
 * share `_Changed`, so a wake-up goes to all of them and each checks its own condition again.
 * `_Ended` is never cleared, so an ended queue stays ended.
 */
#include "zelmuxer/zel_packet_queue.h"

#include <algorithm>

namespace ZEL::Muxer {

bool PacketQueue::CanPush() const {
    std::lock_guard lock(_Mutex);
    return _HasRoom();
}

void PacketQueue::Push(Packet packet) {
    if (!packet || packet->size < 1) return;
    std::unique_lock lock(_Mutex);
    _Changed.wait(lock, [this] { return _HasRoom(); });
    if (_Ended) return;

    if (_Live && _Packets.size() >= _LiveLimit) _DropToKeyFrame();
    if (!_Gate.Passes(packet)) return;
    _Packets.push_back(std::move(packet));
    _Changed.notify_all();
}

Packet PacketQueue::Pop() {
    std::unique_lock lock(_Mutex);
    _Popping = true;
    // `Flush` also waits for the consumer to return here, which shows that it is done with the
    // last packet.
    if (_Flushes > 0) _Changed.notify_all();
    _Changed.wait(lock, [this] { return _Ended || !_Packets.empty(); });
    _Popping = false;
    if (_Packets.empty()) return {};
    Packet packet = std::move(_Packets.front());
    _Packets.pop_front();
    _Changed.notify_all();
    return packet;
}

Packet PacketQueue::Gather(size_t count) {
    std::unique_lock lock(_Mutex);
    _Changed.wait(lock, [&] { return _Ended || _Flushes > 0 || _Packets.size() >= count; });
    return _Packets.empty() ? Packet() : _Packets.front();
}

bool PacketQueue::WaitForSize(size_t count, std::chrono::nanoseconds timeout) {
    std::unique_lock lock(_Mutex);
    return _Changed.wait_for(lock, timeout, [&] { return _Ended || _Packets.size() >= count; });
}

void PacketQueue::Flush() {
    std::unique_lock lock(_Mutex);
    ++_Flushes;
    _Changed.notify_all();
    _Changed.wait(lock, [this] { return _Packets.empty() && (_Popping || _Ended); });
    --_Flushes;
}

void PacketQueue::Finish() {
    std::lock_guard lock(_Mutex);
    _Ended = true;
    _Changed.notify_all();
}

void PacketQueue::Discard() {
    std::lock_guard lock(_Mutex);
    _Ended = true;
    _Packets.clear();
    _Changed.notify_all();
}

void PacketQueue::_DropToKeyFrame() {
    // The search starts at the second packet, so that something goes even when the first is a key
    // frame. With key frames at 0 and 120 of 250 packets, 120 go and 130 stay; with none after the
    // first, all go and the gate shuts.
    const auto key =
        std::find_if(_Packets.begin() + 1, _Packets.end(), [](const Packet& packet) { return packet.IsKey(); });
    _Packets.erase(_Packets.begin(), key);
    if (_Packets.empty()) _Gate.Shut();
}

}  // namespace ZEL::Muxer
