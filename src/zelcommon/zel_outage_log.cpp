/*
 * Thins out the log lines about a peer that stays away. The first failure starts a log for the
 * outage, later ones are counted in it and now and then yield a line, and a success writes the
 * closing line and drops the log.
 */
#include "zelcommon/zel_outage_log.h"

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {

OutageLog::OutageLog(std::string url, Clock::time_point began, const Wording& wording)
    : OutageLog(std::move(url), began, Interval(), wording) {}

OutageLog::OutageLog(std::string url, Clock::time_point began, Clock::duration interval, const Wording& wording)
    : _Url(MaskPasswords(url)), _Wording(wording), _Interval(interval), _Due(began + interval) {}

std::optional<std::string> OutageLog::Failed(Clock::time_point now, const std::string& reason) {
    ++_Attempts;
    // With a one-minute interval and a start at 0 s, a failure at 59 s is only counted; one at 70
    // s gives a line and moves the next to 130 s.
    if (now < _Due) return std::nullopt;
    // From now, not from when it was due: a line after a long attempt must not bring a second one at once.
    _Due = now + _Interval;
    return Format(_Wording.away, _Url.c_str(), _Attempts, reason.c_str());
}

std::string OutageLog::Back() const {
    return Format(_Wording.back, _Url.c_str(), _Attempts);
}

void Outage::Failed(const StatusSink& on_first) {
    if (!_Log) {
        _Log.emplace(_Url, OutageLog::Clock::now(), _Wording);
        return ReportCurrentException(on_first);
    }
    // Used here only to turn the exception being handled into text; `on_first` is not called
    // again.
    ReportCurrentException([&](ErrorCode, const std::string& reason) {
        if (const auto line = _Log->Failed(OutageLog::Clock::now(), reason)) LogError("%s", line->c_str());
    });
}

void Outage::Succeeded() {
    if (_Log) LogInfo("%s", _Log->Back().c_str());
    _Log.reset();
}

}  // namespace ZEL
