/*
 * Keeps a sliding window of packet arrivals, from which the rate is worked out on request.
 */
#include "zeldemuxer/zel_bit_rate_meter.h"

namespace ZEL::Demuxer {

void BitRateMeter::Add(Microseconds time, size_t bytes) {
    if (!_Arrivals.empty() && (time < _Arrivals.back().time || time > _Arrivals.back().time + kWindow)) {
        _Arrivals.clear();
        _Bytes = 0;
    }
    if (!_Arrivals.empty()) _Bytes += static_cast<int64_t>(bytes);
    _Arrivals.push_back({time, bytes});
    // With 1000-byte packets at 0 to 5 seconds, one a second, the arrival at 0 goes and the one at
    // 1 becomes the start mark, so its bytes leave the sum: 4000 bytes over 4 seconds, 8000 bits
    // per second.
    while (_Arrivals.size() > 2 && time - _Arrivals[1].time >= kWindow) {
        _Arrivals.pop_front();
        _Bytes -= static_cast<int64_t>(_Arrivals.front().bytes);
    }
}

std::optional<int64_t> BitRateMeter::Rate() const {
    if (_Arrivals.size() < 2) return std::nullopt;
    const Microseconds span = _Arrivals.back().time - _Arrivals.front().time;
    if (span < kWindow) return std::nullopt;
    return _Bytes * 8 * Microseconds::period::den / span.count();
}

}  // namespace ZEL::Demuxer
