/// Measures a player from outside: numbered pictures go out over loopback UDP and are looked for in the X server's
/// frame buffer.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/peers.h"
#include "support/x_server.h"

namespace ZEL::Bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

/// The sample flight at 1080p and 8 Mbit/s, with each picture's number painted in. Returns the file's name.
std::string MakeNumberedFlight(int frame_rate, int slices = 1);

/// An X server with room for windows of `kWidth` x `kHeight` side by side, whose pixels can be read without asking it.
class Screen {
public:
    explicit Screen(int windows);
    ~Screen();

    /// The number of the picture that this window shows now.
    int NumberIn(int window) const;

private:
    Test::XServer _Server;
    std::span<uint8_t> _File;
    const uint8_t* _Pixels = nullptr;
    size_t _Stride = 0;
};

struct Sightings {
    int sent = 0;
    int shown = 0;
    double median_delay_ms = 0;

    double ShownPercent() const { return sent ? 100.0 * shown / sent : 0; }
};

/// Sends a numbered flight in an endless loop and notes when each picture appears in one window.
class WatchedStream {
public:
    /// To `Port(window)` unless `sending` says otherwise.
    WatchedStream(const std::string& clip, const Screen& screen, int window, Test::UdpSender::Options sending = {});

    static int Port(int window) { return 5000 + 2 * window; }
    Test::UdpSender& Sender() { return _Sender; }

    /// What became of the pictures sent in this span of time. Ask a second after its end, when they have all arrived.
    using Clock = std::chrono::steady_clock;
    Sightings Between(Clock::time_point begin, Clock::time_point end) const;

private:
    struct Picture {
        int number = 0;
        Clock::time_point sent;
        std::optional<Clock::time_point> seen;
    };

    void _OnSend(int number);
    void _Watch(const std::stop_token& stop, const Screen& screen, int window);

    mutable std::mutex _Mutex;
    std::vector<Picture> _Pictures;
    Test::UdpSender _Sender;
    std::jthread _Watcher;
};

/// A number from a process's status file, such as "VmRSS" (in kB) or "Threads".
long ProcessStatus(pid_t process, const std::string& field);
/// The memory, in kB, that a process has written and shares with no one: its own cost, unlike the resident size, which
/// counts the libraries that every process maps.
long PrivateMemory(pid_t process);

}  // namespace ZEL::Bench
