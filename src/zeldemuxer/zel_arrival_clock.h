/// Time stamps from the time of arrival. They make one time line of a UDP input, whatever its sender's clock does.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/ffmpeg.h"
#include "zelcommon/zel_thread.h"

namespace ZEL::Demuxer {

using ArrivalTime = std::chrono::steady_clock::time_point;

/// The origin of a time line: the first arrival that it is asked about. Any thread may use it.
class ArrivalClock {
public:
    std::chrono::microseconds Elapsed(ArrivalTime arrival);

private:
    Guarded<std::optional<ArrivalTime>> _Origin;
};

/// Stamps the packets of one stream. One thread uses it.
class ArrivalStamper {
public:
    /// With a null clock the time line is its own.
    ArrivalStamper(std::shared_ptr<ArrivalClock> clock, AVRational time_base);

    /// The stamps rise strictly, so that packets of one burst can still be told apart.
    void Stamp(AVPacket& packet, ArrivalTime arrival);

private:
    std::shared_ptr<ArrivalClock> _Clock;
    AVRational _TimeBase;
    std::optional<int64_t> _Previous;
};

}  // namespace ZEL::Demuxer
