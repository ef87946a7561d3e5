/// What the log says of an input or an output while it cannot be opened, as a plain function of the clock.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"

namespace ZEL {

/// The failure that takes an input or an output away is logged where it happens. After that, the attempts to open it
/// fail many times a second for as long as its peer is gone, which over a flight would fill the disk. So they are
/// summed up: at most one line an interval while they fail, and one when it is open. One thread uses it.
class OutageLog {
public:
    using Clock = std::chrono::steady_clock;

    /// What the lines say: printf formats of the URL, the count of failed attempts and, while away, the last reason.
    struct Wording {
        const char* away;
        const char* back;
    };
    static constexpr Wording kOutput{"VMuxer: %s is still away, %d attempts to open it again have failed, the last: %s",
                                     "VMuxer: %s is back, after %d failed attempts to open it again"};
    static constexpr Wording kInput{"VDemuxer: %s cannot be opened yet, %d attempts have failed, the last: %s",
                                    "VDemuxer: %s is open, after %d failed attempts"};

    /// The interval of the logs that are made from now on: a minute, unless a test has no time for that.
    static void SetInterval(Clock::duration interval) { _DefaultInterval = interval; }
    static Clock::duration Interval() { return _DefaultInterval; }

    /// `began` is when it failed.
    OutageLog(std::string url, Clock::time_point began, const Wording& wording = kOutput);
    OutageLog(std::string url, Clock::time_point began, Clock::duration interval, const Wording& wording = kOutput);

    /// An attempt has failed for this reason. The line to log, if one is due.
    std::optional<std::string> Failed(Clock::time_point now, const std::string& reason);
    /// It is open again. The line to log.
    std::string Back() const;

private:
    static inline std::atomic<Clock::duration> _DefaultInterval{std::chrono::minutes(1)};

    const std::string _Url;
    const Wording _Wording;
    const Clock::duration _Interval;
    Clock::time_point _Due;
    int _Attempts = 0;
};

/// The attempts to open one input, one after another, logged as `OutageLog` says. One thread uses it.
class Outage {
public:
    Outage(std::string url, const OutageLog::Wording& wording) : _Url(std::move(url)), _Wording(wording) {}

    /// Whether an attempt has failed since the last success.
    bool Ongoing() const { return _Log.has_value(); }

    /// Makes an attempt, which ends the outage unless it throws. While one is under way, the attempt is made under a
    /// `QuietLog`: the failure has been logged, and each attempt would say much the same again.
    template <typename Action>
    void Attempt(Action&& attempt) {
        {
            std::optional<QuietLog> quiet;
            if (Ongoing()) quiet.emplace();
            attempt();
        }
        Succeeded();
    }

    /// From a `catch` block. The first failure is logged where it is thrown, and `on_first` hears of it.
    void Failed(const StatusSink& on_first = {});

private:
    void Succeeded();

    const std::string _Url;
    const OutageLog::Wording _Wording;
    std::optional<OutageLog> _Log;
};

}  // namespace ZEL
