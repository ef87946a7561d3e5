#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>

#include "dirododiz/playback/zel_playback_reactor.h"
#include "support/clip.h"
#include "support/recorded.h"

namespace ZEL::Test {

/// A leading reactor, perhaps with a follower, and the pictures that they have shown.
class Played {
public:
    struct Picture {
        int number = -1;
        int metadata_number = -1;
        double time = 0;  ///< When it was shown.
    };

    /// Nothing is shown until `major->play()`.
    explicit Played(const std::string& path, PlayerPlaybackReactor::Options options = {}) {
        options.onDisplay = [this](const QueuedFrame& picture, const auto& moment) { _Display(picture, moment); };
        options.onEnd = [this] { ++ends; };
        options.onError = errors.Sink();
        major = PlayerPlaybackReactor::videoOpen(path, std::move(options));
        if (!major) throw std::runtime_error("cannot open " + path);
    }
    ~Played() { major->stop(); }

    /// Plays with the first picture paused.
    void StartPaused() {
        major->togglePause();
        major->play();
    }

    [[nodiscard]] bool WaitForEnd() const {
        return WaitUntil([&] { return ends > 0; });
    }
    /// Waits until the leader, and the follower if there is one, show these pictures.
    [[nodiscard]] bool WaitFor(int number, int sub_number = -1) const {
        return WaitUntil([&] { return shown == number && (sub_number < 0 || sub_shown == sub_number); });
    }
    [[nodiscard]] bool WaitForRefreshes(int count) const {
        const int goal = _Refreshes + count;
        return WaitUntil([&] { return _Refreshes >= goal; });
    }

    Recorded<Picture> pictures;
    std::atomic<int> shown = -1;
    std::atomic<int> sub_shown = -1;
    std::atomic<int> ends = 0;
    Reports errors;
    /// These two are set before playing.
    std::function<void(int number)> on_new_picture;
    std::unique_ptr<PlayerPlaybackReactor> sub;
    std::unique_ptr<PlayerPlaybackReactor> major;

private:
    void _Display(const QueuedFrame& picture, const PlayerPlaybackReactor::Moment& moment) {
        const Frame sub_picture = sub ? sub->follow(moment).frame : Frame();
        if (sub_picture) sub_shown = ReadNumber(*sub_picture.Get());
        if (picture.time != std::exchange(_Last, picture.time)) {
            const int number = ReadNumber(*picture.frame.Get());
            const SharedBuffer& bytes = picture.frame.Metadata();
            const auto metadata = bytes ? Metadata::FromWire(*bytes) : std::nullopt;
            pictures.Add(
                {number, metadata ? static_cast<int>(metadata->position.flight_time) : -1, monotonicSeconds()});
            if (on_new_picture) on_new_picture(number);
            shown = number;
        }
        ++_Refreshes;
    }

    FrameTime _Last;
    std::atomic<int> _Refreshes = 0;
};

}  // namespace ZEL::Test
