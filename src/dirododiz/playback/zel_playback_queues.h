/// What passes between the threads that play one file.
///
/// Everything queued carries a serial, which every seek raises, so that a consumer can tell what was read before it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "dirododiz/playback/zel_playback_clock.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_queue.h"

namespace ZEL {

struct QueuedPacket {
    enum class Kind { Flush, Data, End };

    Kind kind = Kind::Data;
    int serial = 0;
    Packet packet;    ///< For `Data`.
    double from = 0;  ///< For `Flush`: the time in seconds at which playing begins. What is earlier is only decoded.
};

/// One stream's packets between the reader and a decoder. Puts never block: the reader asks whether there is enough.
class PacketQueue {
public:
    explicit PacketQueue(AVRational time_base) : _TimeBase(time_base) {}

    /// Drops what is queued and begins a new serial with a `Flush` entry.
    void start(int serial, double from);
    void put(Packet packet);
    /// Marks the end of the stream.
    void putNullPacket();
    /// Drops the queued packets, and keeps the marks.
    void flush();
    /// For good: from now on puts are ignored and `get` gives nothing.
    void abort();

    /// Waits for an entry. Empty once the queue is aborted.
    std::optional<QueuedPacket> get();

    int serial() const;
    int count() const;
    /// In bytes of payload.
    int64_t size() const;
    /// More than 25 packets and, when their length is known, more than a second.
    bool hasEnoughPackets() const;

private:
    void _append(QueuedPacket entry);
    void _count(const Packet& packet, int sign);

    const AVRational _TimeBase;
    mutable std::mutex _Mutex;
    std::condition_variable _Changed;
    std::deque<QueuedPacket> _Entries;
    int64_t _Size = 0;
    int64_t _Duration = 0;
    int _Serial = 0;
    bool _Aborted = false;
};

/// A decoded picture or piece of sound; without a frame, the end of its serial.
struct QueuedFrame {
    Frame frame;
    FrameTime time;

    bool isEnd() const { return !frame; }
};

/// Decoded frames between a decoder and one consumer, which may look ahead before it takes them.
class FrameQueue {
public:
    /// `capacity` does not count the frames that the consumer has looked at.
    explicit FrameQueue(size_t capacity) : _Capacity(capacity) {}

    /// Waits for room. False once the queue is aborted.
    bool push(QueuedFrame frame) { return _Waiting.PushWaiting(std::move(frame), _Capacity); }
    void abort() { _Waiting.Close(); }

    /// The oldest frame of this serial, after dropping those of earlier ones. Null when none comes in time.
    /// Valid until `next` or the next `peek`.
    const QueuedFrame* peek(int serial, std::chrono::nanoseconds timeout = {});
    /// The frame after the one that `peek` gave, which may be of a later serial; null when there is none yet.
    const QueuedFrame* peekNext();
    /// Takes the frame that `peek` gave.
    QueuedFrame next();

private:
    bool _lookAhead(size_t count, std::chrono::nanoseconds timeout);

    const size_t _Capacity;
    BlockingQueue<QueuedFrame> _Waiting;
    std::deque<QueuedFrame> _Seen;
};

}  // namespace ZEL
