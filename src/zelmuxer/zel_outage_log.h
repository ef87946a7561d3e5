/// What the log says of an output while it is away, as a plain function of the clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ZEL::Muxer {

/// The failure that takes an output away is logged where it happens. After that, the attempts to open it again fail
/// many times a second for as long as its peer is gone, which over a flight would fill the disk. So they are summed up:
/// at most one line a minute while they fail, and one when the output is back. One thread uses it.
class OutageLog {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::minutes kInterval{1};

    /// `began` is when the output failed.
    OutageLog(std::string url, Clock::time_point began, Clock::duration interval = kInterval);

    /// An attempt has failed for this reason. The line to log, if one is due.
    std::optional<std::string> Failed(Clock::time_point now, const std::string& reason);
    /// The output is open again. The line to log.
    std::string Back() const;

private:
    const std::string _Url;
    const Clock::duration _Interval;
    Clock::time_point _Due;
    int _Attempts = 0;
};

}  // namespace ZEL::Muxer
