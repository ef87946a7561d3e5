/// The arithmetic of keeping picture and sound together. All times are seconds; `now` is `monotonicSeconds()`.
#pragma once

#include <chrono>
#include <limits>

namespace ZEL {

constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();
/// Clocks that differ by this much belong to different stretches of a file, and are not corrected toward each other.
constexpr double kNoSyncThreshold = 10.0;
/// The serial of what is read after the opening. Each seek raises it by one.
constexpr int kFirstSerial = 1;

double monotonicSeconds();

inline std::chrono::nanoseconds toDuration(double seconds) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

/// When a frame is played.
struct FrameTime {
    int serial = 0;
    double pts = 0;
    double duration = 0;

    /// Whether nothing of the frame is left at that time, allowing for the rounding of time stamps.
    bool isOverAt(double time) const { return pts < time - kRounding && pts + duration <= time + kRounding; }
    bool hasBegunAt(double time) const { return pts <= time + kRounding; }

    bool operator==(const FrameTime&) const = default;

    static constexpr double kRounding = 0.001;
};

/// A position in a file that advances by itself from where it was last set. It reads NaN until then.
class PlaybackClock {
public:
    double get(double now) const { return _Paused ? _Pts : _Pts + (now - _LastUpdated) * _Speed; }
    double speed() const { return _Speed; }

    void setAt(double pts, double now);
    void setSpeed(double speed, double now);
    void setPaused(bool paused, double now);
    /// Takes the other's value when this one has none or is hopelessly far from it.
    void syncToSlave(const PlaybackClock& slave, double now);

private:
    double _Pts = kNoTime;
    double _LastUpdated = 0;
    double _Speed = 1.0;
    bool _Paused = false;
};

/// How long `picture` stays before `next`: the step between their stamps if that is believable, else its own duration.
double vpDuration(const FrameTime& picture, const FrameTime& next, double max_frame_duration);

/// That stay, shortened or lengthened when the video clock is `diff` ahead of the master clock.
double targetDelay(double delay, double diff, double max_frame_duration);

/// The external clock's next speed for a realtime input, from the number of packets in the emptiest queue.
double checkExternalClockSpeed(double speed, int fewest_packets);

/// Stretches or shrinks sound that has to follow a clock other than its own.
class AudioSynchronizer {
public:
    /// An average difference below `threshold` is left alone.
    explicit AudioSynchronizer(double threshold) : _Threshold(threshold) {}

    /// The number of samples that a frame should be played as, when the sound is `diff` ahead (NaN for unknown).
    /// `pts`, the frame's time, is only for the log.
    int synchronizeAudio(int samples, int sample_rate, double diff, double pts = kNoTime);

private:
    double _Threshold;
    double _WeightedSum = 0;
    int _Count = 0;
};

}  // namespace ZEL
