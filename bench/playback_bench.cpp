/// A playback player with a 1080p30 major file, a sub file and the full display, in a 1920 x 1080 window.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <benchmark/benchmark.h>

#include <zel/player.h>

#include "support/sample_flight.h"
#include "support/wait.h"
#include "support/x_server.h"

namespace ZEL::Test {
namespace {

constexpr int kClipSeconds = 8;
constexpr std::chrono::seconds kMeasuredTime{5};

class Viewing {
public:
    Viewing() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Static, so the files are made once and serve both benchmarks.
        static const std::string major = _MakeFile("playback_major.ts", SampleCamera::Major);
        static const std::string sub = _MakeFile("playback_sub.ts", SampleCamera::Sub);
        Player::InitParameter record{.major_url = major.c_str(),
                                     .sub_url = sub.c_str(),
                                     .window = _Window.Handle(),
                                     .osd_operator = ZELOSDOperator::Full};
        record.data_callback = [](uint8_t*, uint64_t, int, void* self) { ++static_cast<Viewing*>(self)->_Refreshes; };
        // The callback counts through this pointer, so the object must stay where it was built.
        record.data_user = this;
        _Player.reset(Player::CreateInstance(&record));
    }

    void Pause() const { _Player->TogglePause(); }
    // False if no player was created, or if the wait ends before the eleventh refresh.
    bool IsShowing() const {
        return _Player && WaitUntil([&] { return _Refreshes > 10; });
    }

private:
    static std::string _MakeFile(const std::string& name, SampleCamera camera) {
        ClipOptions options = SampleFlightClip(camera, kClipSeconds);
        options.sound_seconds = kClipSeconds;
        return MakeClip(name, options);
    }

    // The order matters: the window needs the running server, and the player, declared last, is
    // destroyed before the window and the counter that it uses.
    XServer _Server;
    XWindow _Window{1920, 1080};
    std::atomic<int> _Refreshes = 0;
    std::unique_ptr<Player> _Player;
};

void Playback(benchmark::State& state, bool paused) {
    const Viewing viewing;
    if (!viewing.IsShowing()) return state.SkipWithError("the file does not play");
    if (paused) viewing.Pause();

    // `std::clock` adds up the processor time of all the process's threads. This thread sleeps, so
    // the player's work makes up nearly all of it.
    const std::clock_t begin = std::clock();
    for ([[maybe_unused]] auto round : state) std::this_thread::sleep_for(kMeasuredTime);
    const double processor_seconds = static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
    // 1.5 s of processor time in the 5 s gives 30. Several busy threads can exceed 100.
    state.counters["percent_of_a_core"] = 100 * processor_seconds / kMeasuredTime.count();
}

// The counter divides by one `kMeasuredTime`, so it is right only with a single iteration.
BENCHMARK_CAPTURE(Playback, paused, true)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Playback, playing, false)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZEL::Test
