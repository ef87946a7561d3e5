// Writes the sample flight's two streams into the working folder.
#include "support/sample_flight.h"

int main() {
    using namespace ZEL::Test;
    constexpr int kSeconds = 12;
    av_log_set_level(AV_LOG_ERROR);
    MakeClip("flight_sub.ts", SampleFlightClip(SampleCamera::Sub, kSeconds));
    MakeClip("flight.ts", SampleFlightClip(SampleCamera::Major, kSeconds));
}
