// Endurance: minutes of live play with recording and push over a link that keeps failing, then many short-lived
// players. Usage: soak [minutes] [rounds]. Exits with 1 when something grows or does not come back.
#include <atomic>
#include <cstdio>
#include <filesystem>

#include <malloc.h>
#include <unistd.h>

#include <zel/player.h>

#include "rig.h"
#include "support/clip.h"
#include "support/files.h"
#include "support/recorded.h"
#include "support/sandbox.h"

ZEL_RUN_IN_SANDBOX;

namespace ZEL::Bench {
namespace {

using namespace std::chrono_literals;
using Clock = WatchedStream::Clock;
using std::this_thread::sleep_for;

int failures = 0;

// A failed check is printed and counted, and the run goes on. `main` turns the count into the exit
// code.
void Require(bool holds, const char* what) {
    if (holds) return;
    ++failures;
    std::printf("FAILED: %s\n", what);
}

// The initialisers do the measuring, so `Resources{}` is a snapshot of this process at that
// moment.
struct Resources {
    long threads = ProcessStatus(getpid(), "Threads");
    // Includes the descriptor that the iteration itself opens. It is in every snapshot, so
    // comparisons hold.
    long descriptors = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    double resident_mb = static_cast<double>(ProcessStatus(getpid(), "VmRSS")) / 1000;
    // The bytes in use in malloc's arenas plus those in blocks it mapped separately.
    double heap_mb = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd) / 1e6;
};

/// A player with the full display that counts the pictures it shows.
class CountingPlayer {
public:
    CountingPlayer(const std::string& url, const Test::XWindow& window) {
        Player::InitParameter parameter;
        parameter.major_url = url.c_str();
        parameter.window = window.Handle();
        parameter.osd_operator = ZELOSDOperator::Full;
        parameter.data_callback = [](uint8_t*, uint64_t, int, void* count) {
            ++*static_cast<std::atomic<int>*>(count);
        };
        parameter.data_user = &_Pictures;
        _Player.reset(Player::CreateInstance(&parameter));
        if (!_Player) throw std::runtime_error("no player for " + url);
    }

    Player* operator->() { return _Player.get(); }

    // Compares with the count at the time of the call, so only a picture that arrives within the
    // next 10 s will do, not one shown earlier.
    bool ShowsPictures() {
        return Test::WaitUntil([this, before = _Pictures.load()] { return _Pictures > before; }, 10s);
    }

private:
    // Declared before `_Player` and so destroyed after it, because the player's callback
    // increments it through a pointer.
    std::atomic<int> _Pictures = 0;
    Owned<Player, Player::DestroyInstance> _Player;
};

// Drops 3 % of the packets that arrive at the port: the random number runs from 0 to 99, and 0, 1
// and 2 match. Blocks for the whole duration. Deleting the table takes its chain and rule along.
void LosePackets(int port, std::chrono::seconds duration) {
    Test::Shell(
        "nft 'add table ip radio; add chain ip radio in { type filter hook input priority 0; };"
        " add rule ip radio in udp dport " +
        std::to_string(port) + " numgen random mod 100 < 3 drop'");
    sleep_for(duration);
    Test::Shell("nft delete table ip radio");
}

// Succeeds once ffmpeg has decoded a single picture from the address.
bool CarriesVideo(const std::string& url) {
    return Test::Process("ffmpeg -v error -analyzeduration 1M -i " + url + " -frames:v 1 -f null -").Wait() == 0;
}

/// One player shows the flight over UDP and pushes it to an RTMP server; another shows a clip from an RTSP server.
void PlayThroughFaults(int minutes, const Screen& screen, const std::string& small_clip) {
    WatchedStream flight(MakeNumberedFlight(30), screen, 0);
    Test::RtspServer source(small_clip);
    Test::RtmpServer receiver;
    const Test::XWindow large(kWidth, kHeight), small(640, 360, kWidth);
    // Declared last, so the players are destroyed before their windows, servers and sender.
    CountingPlayer udp(flight.Sender().Url(), large), rtsp(source.Url(), small);
    Require(udp.ShowsPictures() && rtsp.ShowsPictures(), "both players start");
    udp->StartPush(receiver.Url("push").c_str(), 4'000'000, nullptr, nullptr, nullptr, nullptr);

    std::puts("minute  delay ms  shown %  resident MB  heap MB  threads  descriptors");
    std::vector<std::pair<Sightings, Resources>> history;
    for (int minute = 1; minute <= minutes; ++minute) {
        // The faults take the first 19 s of a minute: 10 s of packet loss, 5 s of silence and 4 s
        // without servers. The checks for recovery follow.
        const auto start = Clock::now();
        LosePackets(WatchedStream::Port(0), 10s);
        flight.Sender().Pause();
        sleep_for(5s);
        flight.Sender().Resume();
        source.Stop();
        receiver.Stop();
        sleep_for(4s);
        source.Start();
        receiver.Start();
        Require(udp.ShowsPictures(), "the picture comes back after an outage");
        Require(rtsp.ShowsPictures(), "the picture comes back after a server restart");
        Require(CarriesVideo(receiver.Url("push")), "the push comes back after a server restart");

        std::this_thread::sleep_until(start + 60s);
        // Measures 20 s after the faults. The span ends a second before now, so that its last
        // pictures have had time to appear.
        const auto& [seen, used] = history.emplace_back(flight.Between(start + 39s, start + 59s), Resources{});
        std::printf("%6d  %8.1f  %7.1f  %11.0f  %7.0f  %7ld  %11ld\n", minute, seen.median_delay_ms,
                    seen.ShownPercent(), used.resident_mb, used.heap_mb, used.threads, used.descriptors);
    }
    // A trend needs a minute after the second one to compare with it, so shorter runs end without
    // the checks below.
    if (history.size() < 3) return;

    // The second minute is the first in which every pool and cache has been filled.
    const auto& [early_seen, early_used] = history[1];
    const auto& [late_seen, late_used] = history.back();
    // `shown` is checked too, because the median is 0 when nothing was shown and would pass as a
    // short delay.
    Require(late_seen.shown > 0 && late_seen.median_delay_ms < early_seen.median_delay_ms + 15, "the delay stays flat");
    // From 200 MB in the second minute, the last may reach just under 230 MB.
    Require(late_used.resident_mb < early_used.resident_mb * 1.15, "the memory stays flat");
    Require(std::ssize(Test::FindFiles("video", ".ts")) >= 2 * minutes, "every outage begins a recording part");
}

/// Live and playback players in turn, destroyed at once or in mid-play.
void CreateAndDestroy(int rounds, const std::string& clip) {
    const Test::UdpSender sender(clip, 6000);
    const Test::XWindow window(640, 360);
    // Odd rounds play the file, even ones the live stream. In each group of eight, rounds 0 and 1
    // also start a push, 2 to 5 only wait for a picture, and 6 and 7 are destroyed straight after
    // creation.
    const auto play = [&](int count) {
        for (int round = 0; round < count; ++round) {
            CountingPlayer player(round % 2 ? clip : sender.Url(), window);
            if (round % 8 < 6) Require(player.ShowsPictures(), "a new player shows pictures");
            if (round % 8 < 2) player->StartPush("udp://127.0.0.1:7000", 0, nullptr, nullptr, nullptr, nullptr);
        }
        // What lives as long as the process ends its threads and frees its spares in the background.
        sleep_for(2s);
        return Resources{};
    };
    // The first 16 players, two full groups, fill what stays for good, so that `before` already
    // contains it. The declarations run in order, so `before` is complete when the second series
    // starts.
    const Resources before = play(16), after = play(rounds);
    std::printf(
        "%d players: threads %ld -> %ld, descriptors %ld -> %ld, heap %.1f -> %.1f MB, resident %.0f -> %.0f MB\n",
        rounds, before.threads, after.threads, before.descriptors, after.descriptors, before.heap_mb, after.heap_mb,
        before.resident_mb, after.resident_mb);
    Require(after.threads <= before.threads, "no thread is left behind");
    Require(after.descriptors <= before.descriptors, "no descriptor is left behind");
    // Over 200 rounds, 2 MB is 10 kB a player. The resident size is only printed, not checked.
    Require(after.heap_mb < before.heap_mb + 2, "no memory is left behind");
}

void Run(int minutes, int rounds) {
    LogManager::Instance()->SetLogHandler(nullptr, nullptr);
    // Must be set before the first player is created. SDL then needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Line by line, so that each minute's figures appear at once even in a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Room for two windows: the small one starts at x = 1920, beside the one being watched.
    const Screen screen(2);
    const std::string clip = Test::MakeClip("small.ts", {.frames = 250});
    if (minutes > 0) PlayThroughFaults(minutes, screen, clip);
    if (rounds > 0) CreateAndDestroy(rounds, clip);
    std::printf("%d checks failed\n", failures);
}

}  // namespace
}  // namespace ZEL::Bench

int main(int argc, char** argv) {
    // A 0 skips its part: "soak 0 50" only creates and destroys players.
    ZEL::Bench::Run(argc > 1 ? std::stoi(argv[1]) : 15, argc > 2 ? std::stoi(argv[2]) : 200);
    ZEL::Test::LeaveSandbox();
    return ZEL::Bench::failures > 0;
}
