#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "zelcommon/zel_media.h"

namespace ZEL::Muxer {

/// After a break in a stream, holds back the packets that cannot be decoded.
class KeyFrameGate {
public:
    void Shut() { _ToSkip = kPatience; }

    /// True from the next key frame on.
    bool Passes(const Packet& packet) {
        if (packet.IsKey()) _ToSkip = 0;
        if (_ToSkip == 0) return true;
        --_ToSkip;
        return false;
    }

private:
    /// In packets. A stream that refreshes its picture gradually may never have a key frame.
    static constexpr int kPatience = 250;

    int _ToSkip = 0;
};

/// The bounded queue in front of a muxer's thread, with the rules of `VMuxer::PushPacket`.
class PacketQueue {
public:
    /// A source that is not live waits while this many packets are queued.
    static constexpr size_t kWaitingLimit = 50;
    /// The backlog of a live source at which a peer is too far behind for its packets to be of use.
    static constexpr size_t kLiveLimit = 250;

    explicit PacketQueue(bool live, size_t live_limit = kLiveLimit) : _Live(live), _LiveLimit(live_limit) {}

    bool CanPush() const;
    void Push(Packet packet);

    /// Waits for a packet. Empty once the queue has ended and nothing is left.
    Packet Pop();
    /// Waits until `count` packets are queued, or the queue has ended or is being flushed. Gives the first of them, if
    /// there is one, and leaves it queued.
    Packet Gather(size_t count);
    /// Waits until `count` packets are queued or the queue has ended. False when the time has passed.
    bool WaitForSize(size_t count, std::chrono::nanoseconds timeout);

    /// Waits until the queue is empty, and its consumer has come back for more or the queue has ended.
    void Flush();

    /// Both end the queue, which wakes every waiter and refuses further packets. `Discard` also empties it.
    void Finish();
    void Discard();

private:
    bool _HasRoom() const { return _Ended || _Live || _Packets.size() < kWaitingLimit; }
    void _DropToKeyFrame();

    const bool _Live;
    const size_t _LiveLimit;

    mutable std::mutex _Mutex;
    std::condition_variable _Changed;
    std::deque<Packet> _Packets;
    KeyFrameGate _Gate;
    int _Flushes = 0;
    bool _Popping = false;
    bool _Ended = false;
};

}  // namespace ZEL::Muxer
