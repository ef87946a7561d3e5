// Delay, processor time, pictures shown and memory of the live player, beside a bare GStreamer pipeline on the same
// stream. Prints a table.
#include <cstdio>
#include <ctime>
#include <functional>
#include <list>
#include <optional>
#include <string_view>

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

/// How the RTSP server sends the parameter sets: in the description only, or also in front of every key frame, as
/// cameras commonly do.
enum class Sets { InDescription, WithKeyFrames };

Figures MeasureRelayed(Relay relay, bool peer, const std::string& clip, Sets sets = Sets::InDescription) {
    if (relay == Relay::Rtmp) {
        const Test::RtmpServer server;
        const std::string url = server.Url("flight");
        const std::string command =
            peer ? "gst-launch-1.0 rtmpsrc location=" + url + " ! flvdemux" + kPeerDecoding : kEngine + (" " + url);
        return Measure(command, clip, 1, {.publish = url});
    }
    // A payload that states its length leaves the server's demultiplexer at once.
    const Test::RtspServer server(
        clip, {.port = kRtspPort, .camera = false, .sets_with_key_frames = sets == Sets::WithKeyFrames});
    const std::string url = server.Url();
    const bool tcp = relay == Relay::RtspOverTcp;
    const std::string command = peer
                                    ? "gst-launch-1.0 rtspsrc latency=0 protocols=" + std::string(tcp ? "tcp" : "udp") +
                                          " location=" + url + " ! rtph264depay" + kPeerDecoding
                                    : kEngine + std::string(tcp ? " " : " --rtsp-over-udp ") + url;
    return Measure(command, clip, 1, {.port = kRtspPort, .stated_lengths = true});
}

Figures PrintRow(const char* name, const Figures& figures) {
    std::printf("| %-41s | %9.1f ms | %21.1f ms | %12.1f %% | %8.0f MB | %11.0f MB |\n", name, figures.delay_ms,
                figures.processor_ms, figures.shown_percent, figures.memory_mb, figures.private_mb);
    std::fflush(stdout);
    return figures;
}

/// The rows whose names contain `only`, or all of them.
void Run(const std::string& only) {
    const std::string clip30 = MakeNumberedFlight(30), clip60 = MakeNumberedFlight(60);
    // As an encoder sends it that hands each slice on as soon as it is done.
    const std::string sliced = MakeNumberedFlight(30, 15);
    std::puts(
        "| 1080p H.264, 8 Mbit/s                     | Median delay | Processor time a picture | Pictures shown | Peak "
        "memory |"
        " Private memory |\n"
        "|-------------------------------------------|-------------:|-------------------------:|---------------:|------"
        "------:|"
        "---------------:|");
    std::optional<Figures> peer, engine, four;
    const auto row = [&](const char* name, const std::function<Figures()>& measure, std::optional<Figures>* kept = {}) {
        if (std::string_view(name).find(only) == std::string_view::npos) return;
        const Figures figures = PrintRow(name, measure());
        if (kept) *kept = figures;
    };
    row(
        "GStreamer, UDP, 30 fps", [&] { return MeasurePeer(clip30); }, &peer);
    row(
        "Engine, UDP, 30 fps", [&] { return MeasureEngine(clip30, 1); }, &engine);
    row("GStreamer, UDP, 60 fps", [&] { return MeasurePeer(clip60); });
    row("Engine, UDP, 60 fps", [&] { return MeasureEngine(clip60, 1); });
    row(
        "Engine, 4 players, UDP, 30 fps", [&] { return MeasureEngine(clip30, 4); }, &four);
    for (const auto& [relay, name] : {std::pair{Relay::RtspOverTcp, "TCP"}, {Relay::RtspOverUdp, "UDP"}}) {
        for (const auto& [sets, which] :
             {std::pair{Sets::InDescription, "sets in SDP"}, {Sets::WithKeyFrames, "sets with key frames"}}) {
            for (const bool gstreamer : {true, false}) {
                const std::string title =
                    std::string(gstreamer ? "GStreamer" : "Engine") + ", RTSP/" + name + ", " + which;
                row(title.c_str(), [&] { return MeasureRelayed(relay, gstreamer, sliced, sets); });
            }
        }
    }
    row("GStreamer, RTMP, 30 fps", [&] { return MeasureRelayed(Relay::Rtmp, true, clip30); });
    row("Engine, RTMP, 30 fps", [&] { return MeasureRelayed(Relay::Rtmp, false, clip30); });
    if (!peer || !engine || !four) return;
    std::printf(
        "\nEngine against GStreamer: delay %.2f x, processor time %.2f x, private memory %.2f x (4 players"
        " against 4 receivers: %.2f x)\n",
        engine->delay_ms / peer->delay_ms, engine->processor_ms / peer->processor_ms,
        engine->private_mb / peer->private_mb, four->private_mb / (4 * peer->private_mb));
}

}  // namespace
}  // namespace ZEL::Bench

/// An argument chooses the rows whose names contain it: "RTSP" for those of RTSP.
int main(int argc, char** argv) {
    ZEL::Bench::Run(argc > 1 ? argv[1] : "");
    ZEL::Test::LeaveSandbox();
}
