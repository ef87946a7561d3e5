// Delay, processor time, pictures shown and memory of the live player, beside a bare GStreamer pipeline on the same
// stream. Prints a table.
#include <cstdio>
#include <ctime>
#include <list>

#include "rig.h"
#include "support/sandbox.h"

ZEL_RUN_IN_SANDBOX;

namespace ZEL::Bench {
namespace {

using namespace std::chrono_literals;
using Clock = WatchedStream::Clock;

constexpr auto kWarmUp = 6s;
constexpr auto kMeasured = 16s;

struct Figures {
    double delay_ms = 0;         ///< Of the slowest window.
    double shown_percent = 100;  ///< Of the worst window.
    double processor_ms = 0;     ///< For each picture sent.
    double memory_mb = 0;        ///< The process's peak.
    double private_mb = 0;       ///< What the process has written of its own, at the end.
};

double ProcessorMs(pid_t process) {
    clockid_t clock = 0;
    timespec time{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &time) != 0) return 0;
    return 1e3 * static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_nsec);
}

Figures Measure(const std::string& command, const std::string& clip, int windows,
                const Test::UdpSender::Options& sending = {}) {
    const Screen screen(windows);
    Test::Process player("exec " + command);
    std::list<WatchedStream> streams;
    for (int window = 0; window < windows; ++window) streams.emplace_back(clip, screen, window, sending);

    std::this_thread::sleep_for(kWarmUp);
    const auto begin = Clock::now();
    const double processor_before = ProcessorMs(player.Pid());
    std::this_thread::sleep_for(kMeasured);
    const auto end = Clock::now();
    const double processor = ProcessorMs(player.Pid()) - processor_before;
    std::this_thread::sleep_for(1s);
    if (!player.Running()) throw std::runtime_error(command + " ended:\n" + player.Output());

    Figures figures{.memory_mb = static_cast<double>(ProcessStatus(player.Pid(), "VmHWM")) / 1000,
                    .private_mb = static_cast<double>(PrivateMemory(player.Pid())) / 1000};
    int sent = 0;
    for (const WatchedStream& stream : streams) {
        const Sightings sightings = stream.Between(begin, end);
        figures.delay_ms = std::max(figures.delay_ms, sightings.median_delay_ms);
        figures.shown_percent = std::min(figures.shown_percent, sightings.ShownPercent());
        sent += sightings.sent;
    }
    figures.processor_ms = processor / sent;
    return figures;
}

constexpr char kPeerDecoding[] = " ! h264parse ! avdec_h264 thread-type=slice ! videoconvert ! ximagesink sync=false";
constexpr char kEngine[] = "'" LIVE_HOST_PATH "'";
constexpr int kRtspPort = 8554;

Figures MeasurePeer(const std::string& clip) {
    return Measure("gst-launch-1.0 udpsrc buffer-size=1024000 port=" + std::to_string(WatchedStream::Port(0)) +
                       " ! tsdemux latency=0" + kPeerDecoding,
                   clip, 1);
}

Figures MeasureEngine(const std::string& clip, int players) {
    std::string command = kEngine;
    for (int i = 0; i < players; ++i) command += " udp://127.0.0.1:" + std::to_string(WatchedStream::Port(i));
    return Measure(command, clip, players);
}

/// Through a server that relays the stream as it comes. The server's own delay is part of the figure.
enum class Relay { RtspOverTcp, RtspOverUdp, Rtmp };

Figures MeasureRelayed(Relay relay, bool peer, const std::string& clip) {
    if (relay == Relay::Rtmp) {
        const Test::RtmpServer server;
        const std::string url = server.Url("flight");
        const std::string command =
            peer ? "gst-launch-1.0 rtmpsrc location=" + url + " ! flvdemux" + kPeerDecoding : kEngine + (" " + url);
        return Measure(command, clip, 1, {.publish = url});
    }
    // A payload that states its length leaves the server's demultiplexer at once.
    const Test::RtspServer server(clip, kRtspPort, false);
    const std::string url = server.Url();
    const bool tcp = relay == Relay::RtspOverTcp;
    const std::string command = peer
                                    ? "gst-launch-1.0 rtspsrc latency=0 protocols=" + std::string(tcp ? "tcp" : "udp") +
                                          " location=" + url + " ! rtph264depay" + kPeerDecoding
                                    : kEngine + std::string(tcp ? " " : " --rtsp-over-udp ") + url;
    return Measure(command, clip, 1, {.port = kRtspPort, .stated_lengths = true});
}

Figures PrintRow(const char* name, const Figures& figures) {
    std::printf("| %-32s | %9.1f ms | %21.1f ms | %12.1f %% | %8.0f MB | %11.0f MB |\n", name, figures.delay_ms,
                figures.processor_ms, figures.shown_percent, figures.memory_mb, figures.private_mb);
    std::fflush(stdout);
    return figures;
}

void Run() {
    const std::string clip30 = MakeNumberedFlight(30), clip60 = MakeNumberedFlight(60);
    std::puts(
        "| 1080p H.264, 8 Mbit/s            | Median delay | Processor time a picture | Pictures shown | Peak memory |"
        " Private memory |\n"
        "|----------------------------------|-------------:|-------------------------:|---------------:|------------:|"
        "---------------:|");
    const Figures peer = PrintRow("GStreamer, UDP, 30 fps", MeasurePeer(clip30));
    const Figures engine = PrintRow("Engine, UDP, 30 fps", MeasureEngine(clip30, 1));
    PrintRow("GStreamer, UDP, 60 fps", MeasurePeer(clip60));
    PrintRow("Engine, UDP, 60 fps", MeasureEngine(clip60, 1));
    const Figures four = PrintRow("Engine, 4 players, UDP, 30 fps", MeasureEngine(clip30, 4));
    PrintRow("GStreamer, RTSP over TCP, 30 fps", MeasureRelayed(Relay::RtspOverTcp, true, clip30));
    PrintRow("Engine, RTSP over TCP, 30 fps", MeasureRelayed(Relay::RtspOverTcp, false, clip30));
    PrintRow("GStreamer, RTSP over UDP, 30 fps", MeasureRelayed(Relay::RtspOverUdp, true, clip30));
    PrintRow("Engine, RTSP over UDP, 30 fps", MeasureRelayed(Relay::RtspOverUdp, false, clip30));
    PrintRow("GStreamer, RTMP, 30 fps", MeasureRelayed(Relay::Rtmp, true, clip30));
    PrintRow("Engine, RTMP, 30 fps", MeasureRelayed(Relay::Rtmp, false, clip30));
    std::printf(
        "\nEngine against GStreamer: delay %.2f x, processor time %.2f x, private memory %.2f x (4 players"
        " against 4 receivers: %.2f x)\n",
        engine.delay_ms / peer.delay_ms, engine.processor_ms / peer.processor_ms, engine.private_mb / peer.private_mb,
        four.private_mb / (4 * peer.private_mb));
}

}  // namespace
}  // namespace ZEL::Bench

int main() {
    ZEL::Bench::Run();
    ZEL::Test::LeaveSandbox();
}
