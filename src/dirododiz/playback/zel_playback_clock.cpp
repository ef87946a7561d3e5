/*
 * Computes how playback clocks advance, how long pictures stay and how many samples a sound frame
 * should fill. Callers pass in the current time, so several results can be based on one instant.
 * PlaybackClock and AudioSynchronizer keep state without locking; the other functions depend only
 * on their arguments.
 */
#include "dirododiz/playback/zel_playback_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ffmpeg.h"

namespace ZEL {
namespace {

constexpr double kMinSyncThreshold = 0.04;
constexpr double kMaxSyncThreshold = 0.1;
/// A picture longer than this is not doubled to wait for the master clock.
constexpr double kFrameRepeatThreshold = 0.1;

constexpr double kMinClockSpeed = 0.900;
constexpr double kMaxClockSpeed = 1.010;
constexpr double kClockSpeedStep = 0.001;
constexpr int kFewPackets = 2;
constexpr int kManyPackets = 10;

constexpr int kAveragedDifferences = 20;
/// What is left of a difference's weight after that many more.
constexpr double kOldestWeight = 0.01;
constexpr int kMaxCorrectionPercent = 10;

}  // namespace

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PlaybackClock::setAt(double pts, double now) {
    _Pts = pts;
    _LastUpdated = now;
}

void PlaybackClock::setSpeed(double speed, double now) {
    // Fixes the position reached at the old speed first; otherwise the new speed would also apply
    // to the time already passed.
    setAt(get(now), now);
    _Speed = speed;
}

void PlaybackClock::setPaused(bool paused, double now) {
    // Must come before _Paused changes. On resuming it moves the reference time to now, so the
    // pause itself is not counted.
    setAt(get(now), now);
    _Paused = paused;
}

void PlaybackClock::syncToSlave(const PlaybackClock& slave, double now) {
    const double own = get(now);
    const double other = slave.get(now);
    if (!std::isnan(other) && (std::isnan(own) || std::abs(own - other) > kNoSyncThreshold)) setAt(other, now);
}

double vpDuration(const FrameTime& picture, const FrameTime& next, double max_frame_duration) {
    // A seek lies between the two, so the old picture need not stay.
    if (picture.serial != next.serial) return 0;
    const double step = next.pts - picture.pts;
    return step > 0 && step <= max_frame_duration ? step : picture.duration;
}

double targetDelay(double delay, double diff, double max_frame_duration) {
    const double threshold = std::clamp(delay, kMinSyncThreshold, kMaxSyncThreshold);
    // With a delay of 0.04, a diff of 0.05 doubles it to 0.08 and -0.05 cuts it to 0. A delay of
    // 0.2 with a diff of 0.15 becomes 0.35. An unknown (NaN) diff fails both tests and changes
    // nothing.
    if (std::abs(diff) >= threshold && std::abs(diff) < max_frame_duration) {
        delay = diff < 0 || delay > kFrameRepeatThreshold ? std::max(0.0, delay + diff) : 2 * delay;
    }
    av_log(nullptr, AV_LOG_TRACE, "video: delay=%0.3f A-V=%f\n", delay, -diff);
    return delay;
}

double checkExternalClockSpeed(double speed, int fewest_packets) {
    if (fewest_packets <= kFewPackets) return std::max(kMinClockSpeed, speed - kClockSpeedStep);
    if (fewest_packets > kManyPackets) return std::min(kMaxClockSpeed, speed + kClockSpeedStep);
    // With 3 to 10 packets the speed returns to 1.0 by at most one step, without overshooting.
    return speed + std::clamp(1.0 - speed, -kClockSpeedStep, kClockSpeedStep);
}

int AudioSynchronizer::synchronizeAudio(int samples, int sample_rate, double diff, double pts) {
    if (std::isnan(diff) || std::abs(diff) >= kNoSyncThreshold) {
        *this = AudioSynchronizer(_Threshold);
        return samples;
    }
    const double decay = std::pow(kOldestWeight, 1.0 / kAveragedDifferences);
    _WeightedSum = diff + decay * _WeightedSum;
    // The first 20 differences only build up the average.
    if (_Count < kAveragedDifferences) {
        ++_Count;
        return samples;
    }

    // Scales the decaying sum so that a constant difference averages to itself.
    const double average = _WeightedSum * (1 - decay);
    int64_t wanted = samples;
    if (std::abs(average) >= _Threshold) {
        // The average decides whether to correct, the current difference by how much. For 1024
        // samples at 48000 Hz, a diff of 0.01 asks for 1504 and is limited to 1126.
        wanted = std::clamp(wanted + static_cast<int64_t>(diff * sample_rate),
                            wanted * (100 - kMaxCorrectionPercent) / 100, wanted * (100 + kMaxCorrectionPercent) / 100);
    }
    av_log(nullptr, AV_LOG_TRACE, "diff=%f adiff=%f sample_diff=%d apts=%0.3f %f\n", diff, average,
           static_cast<int>(wanted - samples), pts, _Threshold);
    return static_cast<int>(wanted);
}

}  // namespace ZEL
