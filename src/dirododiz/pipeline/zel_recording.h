#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dirododiz/zel_ground_control.h"
#include "dirododiz/zel_recorder.h"

namespace ZEL {

/// One player's recording: a folder with a recorder for each stream. Their parts carry the same numbers.
/// Any thread may call it, and only the destructor waits for the disk.
class Recording {
public:
    /// Claims a folder under `Config::GetOutPath()`. `on_failure` hears, once, of the first folder or file that cannot
    /// be made or written, from a recorder's thread.
    explicit Recording(StatusSink on_failure = {});
    /// Closes the files, and removes the folder when there are none.
    ~Recording();

    /// Tells what the channel's packets are from now on. A stream that has changed begins a new part.
    void Describe(VideoChannel channel, const Recorder::Stream& stream);
    /// Drops the packets of a channel that has not been described. A packet that `FollowsGap` begins a new part.
    void PushPacket(VideoChannel channel, const Packet& packet);

    /// The streams have stalled. Each begins the new part with its first packet after the gap, or, when it had none,
    /// with its next key frame.
    void NewPart();

private:
    struct Track {
        std::unique_ptr<Recorder> recorder;
        int64_t part = 0;
        SharedCodecParameters codec;
        bool empty = true;  ///< Nothing has gone into its part yet.
    };

    Track& _Track(VideoChannel channel) { return _Tracks[static_cast<size_t>(channel)]; }
    /// The track's next packet goes into a new part, whose number the other track follows.
    void _BeginPart(Track& track, const std::optional<Recorder::Stream>& stream = std::nullopt);

    const std::string _Root;
    const std::string _Name;
    const std::shared_ptr<FirstFailure> _Failures;
    std::mutex _Mutex;
    std::array<Track, 2> _Tracks;
    int64_t _Part = 0;
};

}  // namespace ZEL
