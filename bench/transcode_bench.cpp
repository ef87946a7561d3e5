/// The example transcoder drawing the full display into the sample flight, beside the ffmpeg program re-encoding that
/// file with the same encoder settings. "ratio" is the first time over the second, and should not exceed 1.5.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "support/process.h"
#include "support/sample_flight.h"

namespace ZEL::Bench {
namespace {

// Times two shell commands on one generated clip and reports how they compare. The clip is made
// once before the loop, so making it is not counted, and each iteration then runs the transcoder
// and ffmpeg in turn. The transcoder's seconds go to the benchmark as the manual time, while
// ffmpeg's seconds appear only in the counters.
constexpr int kSeconds = 20;
constexpr int kFrameRate = 30;
constexpr int kBitRate = 6'000'000;

double SecondsOf(const std::string& command) {
    // A monotonic clock, so that a change of the system time during a run cannot distort the
    // result.
    const auto start = std::chrono::steady_clock::now();
    Test::Shell(command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TranscodeWithFullDisplay(benchmark::State& state) {
    const std::string clip =
        Test::MakeClip("flight.ts", Test::SampleFlightClip(Test::SampleCamera::Major, kSeconds, kFrameRate));
    const std::string bit_rate = std::to_string(kBitRate);
    const std::string ours = TRANSCODE_PROGRAM " --osd full --bitrate " + bit_rate + " " + clip + " ours.ts";
    const std::string theirs = "ffmpeg -nostdin -y -v error -i " + clip +
                               " -c:v libx264 -preset veryfast -tune zerolatency -profile:v main -bf 0 -qmin 1 -qmax 51"
                               " -g " +
                               std::to_string(kFrameRate) + " -b:v " + bit_rate + " -maxrate " + bit_rate +
                               " -bufsize " + bit_rate + " theirs.ts";

    double our_total = 0;
    double their_total = 0;
    for ([[maybe_unused]] auto iteration : state) {
        const double seconds = SecondsOf(ours);
        state.SetIterationTime(seconds);
        our_total += seconds;
        their_total += SecondsOf(theirs);
    }
    // 20 s at 30 pictures a second must give 600. Without this a run that dropped pictures would
    // count as a fast one. It comes after the loop, outside the timed part.
    if (Test::ReadClip("ours.ts").size() != size_t{kSeconds} * kFrameRate) state.SkipWithError("pictures are missing");

    const auto runs = static_cast<double>(state.iterations());
    // Totals over the runs, not a mean of rates: 3 runs in 6 s together give 3 * 600 / 6 = 300.
    state.counters["fps"] = runs * kSeconds * kFrameRate / our_total;
    state.counters["ffmpeg_s"] = their_total / runs;
    state.counters["ratio"] = our_total / their_total;
}
BENCHMARK(TranscodeWithFullDisplay)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ZEL::Bench
