/*
 * Hands packets from the reader to a decoder, and decoded frames on to the one that shows or
 * sounds them. One mutex guards all the state of a packet queue, and each entry gets the current
 * serial as it is appended, so what follows a `start` is known as new. The frames that a consumer
 * has looked at wait in `_Seen`, which has no lock and so belongs to the consuming thread alone.
 */
#include "dirododiz/playback/zel_playback_queues.h"

#include <algorithm>

namespace ZEL {
namespace {

constexpr size_t kEnoughPackets = 25;
constexpr double kEnoughSeconds = 1.0;

}  // namespace

void PacketQueue::start(int serial, double from) {
    std::lock_guard lock(_Mutex);
    _Entries.clear();
    _Size = _Duration = 0;
    // Must come before the append, which stamps this serial on the entry.
    _Serial = serial;
    _append({.kind = QueuedPacket::Kind::Flush, .from = from});
}

void PacketQueue::put(Packet packet) {
    std::lock_guard lock(_Mutex);
    _append({.packet = std::move(packet)});
}

void PacketQueue::putNullPacket() {
    std::lock_guard lock(_Mutex);
    _append({.kind = QueuedPacket::Kind::End});
}

void PacketQueue::flush() {
    std::lock_guard lock(_Mutex);
    std::erase_if(_Entries, [](const QueuedPacket& entry) { return entry.kind == QueuedPacket::Kind::Data; });
    // The marks that stay carry no packet, so nothing is left to count.
    _Size = _Duration = 0;
}

void PacketQueue::abort() {
    std::lock_guard lock(_Mutex);
    _Aborted = true;
    _Changed.notify_all();
}

std::optional<QueuedPacket> PacketQueue::get() {
    std::unique_lock lock(_Mutex);
    _Changed.wait(lock, [&] { return _Aborted || !_Entries.empty(); });
    if (_Aborted) return std::nullopt;
    QueuedPacket entry = std::move(_Entries.front());
    _Entries.pop_front();
    _count(entry.packet, -1);
    return entry;
}

int PacketQueue::serial() const {
    std::lock_guard lock(_Mutex);
    return _Serial;
}

int PacketQueue::count() const {
    std::lock_guard lock(_Mutex);
    return static_cast<int>(_Entries.size());
}

int64_t PacketQueue::size() const {
    std::lock_guard lock(_Mutex);
    return _Size;
}

bool PacketQueue::hasEnoughPackets() const {
    std::lock_guard lock(_Mutex);
    // With a time base of 1/90000, 26 packets of 3600 ticks make 93600, or 1.04 s, which is
    // enough; 25 entries are not, however long.
    return _Entries.size() > kEnoughPackets && (_Duration == 0 || _Duration * av_q2d(_TimeBase) > kEnoughSeconds);
}

void PacketQueue::_append(QueuedPacket entry) {
    if (_Aborted) return;
    entry.serial = _Serial;
    _count(entry.packet, +1);
    _Entries.push_back(std::move(entry));
    _Changed.notify_all();
}

void PacketQueue::_count(const Packet& packet, int sign) {
    if (!packet) return;
    _Size += sign * packet->size;
    // A damaged file can state any duration; the sum must not overflow.
    _Duration += sign * std::clamp<int64_t>(packet->duration, 0, INT32_MAX);
}

const QueuedFrame* FrameQueue::peek(int serial, std::chrono::nanoseconds timeout) {
    while (_lookAhead(1, timeout)) {
        const QueuedFrame& oldest = _Seen.front();
        // A frame of a later serial stays in place for a consumer that does not know of the seek
        // yet.
        if (oldest.time.serial >= serial) return oldest.time.serial == serial ? &oldest : nullptr;
        _Seen.pop_front();
    }
    return nullptr;
}

const QueuedFrame* FrameQueue::peekNext() {
    return _lookAhead(2, {}) ? &_Seen[1] : nullptr;
}

// Needs a `peek` that gave a frame, since `_Seen` must not be empty.
QueuedFrame FrameQueue::next() {
    QueuedFrame frame = std::move(_Seen.front());
    _Seen.pop_front();
    return frame;
}

bool FrameQueue::_lookAhead(size_t count, std::chrono::nanoseconds timeout) {
    if (_Seen.size() >= count) return true;
    // One frame per call will do: `peekNext` asks for two when `peek` has already brought in the
    // first.
    auto frame = timeout.count() > 0 ? _Waiting.PopFor(timeout) : _Waiting.TryPop();
    if (frame) _Seen.push_back(std::move(*frame));
    return _Seen.size() >= count;
}

}  // namespace ZEL
