#include "zelmuxer/zel_outage_log.h"

#include "zelcommon/zel_utils.h"

namespace ZEL::Muxer {

OutageLog::OutageLog(std::string url, Clock::time_point began, Clock::duration interval)
    : _Url(MaskPasswords(url)), _Interval(interval), _Due(began + interval) {}

std::optional<std::string> OutageLog::Failed(Clock::time_point now, const std::string& reason) {
    ++_Attempts;
    if (now < _Due) return std::nullopt;
    // From now, not from when it was due: a line after a long attempt must not bring a second one at once.
    _Due = now + _Interval;
    return Format("VMuxer: %s is still away, %d attempts to open it again have failed, the last: %s", _Url.c_str(),
                  _Attempts, reason.c_str());
}

std::string OutageLog::Back() const {
    return Format("VMuxer: %s is back, after %d failed attempts to open it again", _Url.c_str(), _Attempts);
}

}  // namespace ZEL::Muxer
