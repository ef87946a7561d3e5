#pragma once

#include <chrono>
#include <deque>

#include "zelcommon/zel_media.h"

namespace ZEL {

/// The packets of a stream that have been recorded and wait for the decoder. Leaving pictures out of the window does
/// not help a decoder that is short of processor time, so one that has fallen behind jumps to the newest key frame.
/// It reads no clock, and one thread uses it.
class DecodeBacklog {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kLongestWait{500};

    /// A key frame replaces all that has been waiting for too long, and says that it follows a gap. Returns how many
    /// packets it replaced.
    size_t Push(Packet packet, Time now) {
        const bool behind = !_Waiting.empty() && now - _Waiting.front().since > kLongestWait;
        const size_t dropped = behind && packet.IsKey() ? _Waiting.size() : 0;
        if (dropped > 0) {
            // A gap among the dropped packets must not be lost with them.
            _Waiting.clear();
            packet.MarkGap();
        }
        _Waiting.push_back({std::move(packet), now});
        return dropped;
    }

    bool Empty() const { return _Waiting.empty(); }

    /// The oldest packet; there must be one.
    Packet Take() {
        Packet packet = std::move(_Waiting.front().packet);
        _Waiting.pop_front();
        return packet;
    }

private:
    struct Entry {
        Packet packet;
        Time since;
    };
    std::deque<Entry> _Waiting;
};

}  // namespace ZEL
