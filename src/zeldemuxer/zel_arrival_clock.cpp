/*
 * Turns arrival times into packet stamps: the clock measures from the first arrival it is given,
 * and a stamper rescales that to its stream's time base.
 */
#include "zeldemuxer/zel_arrival_clock.h"

#include <algorithm>

namespace ZEL::Demuxer {

std::chrono::microseconds ArrivalClock::Elapsed(ArrivalTime arrival) {
    return _Origin.With([&](std::optional<ArrivalTime>& origin) {
        if (!origin) origin = arrival;
        return std::chrono::duration_cast<std::chrono::microseconds>(arrival - *origin);
    });
}

ArrivalStamper::ArrivalStamper(std::shared_ptr<ArrivalClock> clock, AVRational time_base)
    : _Clock(clock ? std::move(clock) : std::make_shared<ArrivalClock>()), _TimeBase(time_base) {}

void ArrivalStamper::Stamp(AVPacket& packet, ArrivalTime arrival) {
    const int64_t elapsed = av_rescale_q_rnd(_Clock->Elapsed(arrival).count(), kMicroseconds, _TimeBase, AV_ROUND_ZERO);
    // With a time base of 1/90000, two packets that arrive 1000 microseconds after the origin get
    // 90 and 91; the 0 catches a first arrival earlier than a shared clock's origin.
    const int64_t stamp = std::max(elapsed, _Previous ? *_Previous + 1 : 0);
    packet.pts = packet.dts = stamp;
    packet.duration = stamp - _Previous.value_or(stamp);
    packet.pos = -1;
    _Previous = stamp;
}

}  // namespace ZEL::Demuxer
