/*
 * Runs the servers and traffic sources that tests talk to, as child processes started from shell
 * commands. The builders in the anonymous namespace turn a port, and mostly a clip, into a command
 * line; Server runs it and returns from its constructor only once the port listens. The Url
 * methods derive their addresses from the same port. The remote server, the noise and the flood
 * handle a Process themselves, and NetworkLink builds a virtual cable with the ip tool. A server
 * that does not come up makes its constructor throw.
 */
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "support/files.h"
#include "support/peers.h"
#include "support/wait.h"

namespace ZEL::Test {
namespace {

/// Sends to port 5000 of its first argument, from the adapter that the second names, if any.
constexpr char kNoiseScript[] = R"(
import os, socket, struct, sys, time
host, adapter = sys.argv[1:3]
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
if adapter:
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                      struct.pack("4s4si", bytes(4), bytes(4), socket.if_nametoindex(adapter)))
while True:
    for _ in range(20):
        sender.sendto(os.urandom(1316), (host, 5000))
    time.sleep(0.001)
)";

/// Its arguments: the port, the seconds, the bits per second, the size of each datagram (0 for any), the noise's size.
constexpr char kFloodScript[] = R"(
import random, socket, sys, time
port, seconds, rate, size, noise_size = int(sys.argv[1]), float(sys.argv[2]), *map(int, sys.argv[3:6])
largest = 1472  # as much as an Ethernet frame holds
random = random.Random(port)
noise = memoryview(random.randbytes(noise_size))
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
begin, sent, at = time.monotonic(), 0, 0
while (now := time.monotonic()) - begin < seconds:
    while sent < (now - begin) * rate / 8:
        if size:
            at = at if at + size <= noise_size else 0
            datagram, at = noise[at:at + size], at + size
        else:
            start = random.randrange(noise_size - largest)
            datagram = noise[start:start + random.randrange(1, largest + 1)]
        sender.sendto(datagram, ("127.0.0.1", port))
        sent += len(datagram)
    time.sleep(0.001)
)";

std::string Origin(const std::string& scheme, int port) {
    return scheme + "://127.0.0.1:" + std::to_string(port);
}

/// Writes a configuration into the working folder and returns the command that runs nginx, as one process, with it.
std::string Nginx(int port, const std::string& modules, const std::string& service) {
    // The port is in the file names, so several instances can share the folder: port 8080 gives
    // nginx-8080.conf and nginx-8080.pid.
    const std::string name = "nginx-" + std::to_string(port);
    WriteFile(name + ".conf", modules + "daemon off; master_process off; user root; error_log stderr; pid " + name +
                                  ".pid; events {}\n" + service);
    // exec puts nginx in the shell's place, so with master_process off a signal to the child
    // reaches the server itself. The prefix makes relative paths in the configuration start at the
    // working folder.
    return "exec nginx -e stderr -p \"$PWD\" -c " + name + ".conf";
}

std::string RtspCommand(const std::string& clip, const RtspServer::Options& options) {
    // The clip and the credentials stand in single quotes, so neither may contain one. Options
    // left at their defaults add no word: port 8554 without a camera ends in "8554 no-camera".
    return "exec '" RTSP_SERVER "' '" + clip + "' " + std::to_string(options.port) +
           (options.camera ? "" : " no-camera") + (options.sets_with_key_frames ? " sets-with-key-frames" : "") +
           (options.credentials.empty() ? "" : " 'credentials=" + options.credentials + "'") +
           (options.busy_once ? " busy-once" : "");
}

/// Raises one end of the cable to a remote server, and routes multicast over it.
std::string RaiseCableEnd(const std::string& name, const std::string& address) {
    return "ip address add " + address + "/24 dev " + name + " && ip link set " + name +
           " up && ip route add 224.0.0.0/4 dev " + name;
}

std::string RtmpCommand(const std::string& clip, int port) {
    // nginx starts this publisher itself, and it sends the clip back to the same port in an
    // endless loop. The path is made absolute, so it does not depend on the folder that nginx runs
    // it in. With an empty clip it is left out, and the server starts with no stream.
    const std::string publisher = "exec_static ffmpeg -nostdin -v error -re -stream_loop -1 -i " +
                                  (std::filesystem::current_path() / clip).string() + " -an -c copy -f flv " +
                                  Origin("rtmp", port) + "/live/clip;";
    return Nginx(port, "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n",
                 "rtmp { access_log off; server { listen " + std::to_string(port) + "; application live { live on; " +
                     (clip.empty() ? "" : publisher) + " } } }\n");
}

/// The relay takes what is sent to the next port.
std::string RelayedRtspCommand(const std::string& clip, int port) {
    // For port 8600 the relay serves clients on 8600 and takes the stream on 8601. It runs in the
    // background while the loop waits for 8601 to listen, because FFmpeg would fail if it
    // connected sooner. FFmpeg then replaces the shell, so the child counts as running for as long
    // as the publisher does.
    const std::string source = std::to_string(port + 1);
    return "rtsp-server-perl --loglevel 0 --clientport " + std::to_string(port) + " --serverport " + source +
           " & until ss -Hltn 'sport = :" + source + "' | grep -q .; do sleep 0.05; done; " +
           "exec ffmpeg -nostdin -v error -re -stream_loop -1 -i '" + clip + "' -an -c copy -f rtsp " +
           Origin("rtsp", port + 1) + "/clip";
}

std::string RtmpListenerCommand(const std::string& clip, int port) {
    // FFmpeg would otherwise leave out what comes before the first key frame.
    return "exec ffmpeg -nostdin -v error -re -stream_loop -1 -i '" + clip +
           "' -an -c copy -copyinkf -f flv -listen 1 " + Origin("rtmp", port) + "/live/clip";
}

std::string HttpCommand(int port) {
    std::string settings = "access_log off; ";
    // Relative to the prefix, these put nginx's scratch folders into the working folder instead of
    // the places built into nginx, which may not be writable.
    for (const std::string kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        settings += kind + "_temp_path nginx-temp; ";
    }
    return Nginx(port, "", "http { " + settings + "server { listen " + std::to_string(port) + "; root .; } }\n");
}

}  // namespace

Server::Server(int port, std::string command) : _Port(port), _Command(std::move(command)) {
    Start();
}

// Drops the process but keeps the command and the port, so Start can bring the same server back at
// the same address.
void Server::Stop() {
    _Process.reset();
}

void Server::Start() {
    _Process.emplace(_Command);
    // The wait also ends when the child exits, so a bad command fails at once instead of after the
    // full timeout. Running is asked again because the port may be listening on behalf of some
    // other process while this child has already died.
    if (!WaitUntil([&] { return IsTcpPortListening(_Port) || !_Process->Running(); }) || !_Process->Running()) {
        throw std::runtime_error(_Command + "\ndoes not listen:\n" + _Process->Output());
    }
}

// The port stays open while the process is stopped: the kernel still completes connections, but
// nothing answers until Thaw. Neither may be called after Stop, as value() throws when there is no
// process.
void Server::Freeze() {
    _Process.value().Signal(SIGSTOP);
}

void Server::Thaw() {
    _Process.value().Signal(SIGCONT);
}

RtspServer::RtspServer(const std::string& clip, int port, bool camera)
    : RtspServer(clip, {.port = port, .camera = camera}) {}

RtspServer::RtspServer(const std::string& clip, const Options& options)
    : Server(options.port, RtspCommand(clip, options)) {}

std::string RtspServer::Url() const {
    return Origin("rtsp", _Port) + "/clip";
}

// The child makes a network namespace of its own and a veth pair in it, then hands the end named
// camera to the namespace of this process by its pid. The server runs beyond the far end, at
// 10.85.0.2.
RemoteRtspServer::RemoteRtspServer(const std::string& clip)
    : _Process("exec unshare --net bash -c \"ip link set lo up && ip link add far type veth peer name camera netns " +
               std::to_string(getpid()) + " && " + RaiseCableEnd("far", "10.85.0.2") + " && " + RtspCommand(clip, {}) +
               "\"") {
    const auto succeeds = [](const std::string& command) {
        return WaitUntil([&] { return Process(command).Wait() == 0; });
    };
    // The first command is retried until the child has created the camera end. The second is
    // bash's way to open a TCP connection, and succeeds once the server accepts one. Port 8554 is
    // written out here and in Url, so it must match the default in RtspServer::Options.
    if (!succeeds(RaiseCableEnd("camera", "10.85.0.1")) || !succeeds(": </dev/tcp/10.85.0.2/8554")) {
        throw std::runtime_error("the remote RTSP server does not listen:\n" + _Process.Output());
    }
}

std::string RemoteRtspServer::Url() const {
    return "rtsp://10.85.0.2:8554/clip";
}

RelayedRtspServer::RelayedRtspServer(const std::string& clip, int port) : Server(port, RelayedRtspCommand(clip, port)) {
    // The first client would otherwise find nothing to play.
    const std::string probe = "ffprobe -v quiet -show_entries stream=codec_name -of csv=p=0 " + Url() + " || true";
    // A listening port only shows that the relay is up. ffprobe prints a codec name once a stream
    // can be played, and until then the output is empty and the probe is repeated.
    if (!WaitUntil([&] { return !Shell(probe).empty(); })) throw std::runtime_error("the relay has nothing to play");
}

std::string RelayedRtspServer::Url() const {
    return Origin("rtsp", _Port) + "/clip";
}

RtmpServer::RtmpServer(const std::string& clip, int port) : Server(port, RtmpCommand(clip, port)) {}

// The publisher fills only the stream named clip; other names are free for streams that a test
// publishes itself.
std::string RtmpServer::Url(const std::string& stream) const {
    return Origin("rtmp", _Port) + "/live/" + stream;
}

RtmpListener::RtmpListener(const std::string& clip, int port) : Server(port, RtmpListenerCommand(clip, port)) {}

std::string RtmpListener::Url() const {
    return Origin("rtmp", _Port) + "/live/clip";
}

HttpServer::HttpServer(int port) : Server(port, HttpCommand(port)) {}

std::string HttpServer::Url(const std::string& file) const {
    return Origin("http", _Port) + "/" + file;
}

// Listens but never calls accept. The kernel completes the handshake from the backlog, so a client
// connects and then waits for a reply that does not come.
SilentServer::SilentServer(int port)
    : Server(port, "exec python3 -c 'import signal, socket; server = socket.create_server((\"127.0.0.1\", " +
                       std::to_string(port) + ")); signal.pause()'") {}

// The script is passed in single quotes, so it must not contain any. An empty adapter is quoted
// too, since the script unpacks exactly two arguments.
UdpNoise::UdpNoise(const std::string& host, const std::string& adapter)
    : _Process("exec python3 -c '" + std::string(kNoiseScript) + "' " + host + " '" + adapter + "'") {}

// Blocks until the sender is done. At 8,000,000 bits per second the script owes 1000 bytes for
// each millisecond gone by, and after oversleeping it sends the backlog at once. With
// datagram_size 0, noise_size must exceed 1472, or randrange has no range to draw from. The noise
// is seeded with the port, so a port gets the same bytes on each run.
void FloodUdp(int port, std::chrono::milliseconds duration, int64_t bits_per_second, const Flood& flood) {
    Process sender("exec python3 -c '" + std::string(kFloodScript) + "' " + std::to_string(port) + " " +
                   std::to_string(std::chrono::duration<double>(duration).count()) + " " +
                   std::to_string(bits_per_second) + " " + std::to_string(flood.datagram_size) + " " +
                   std::to_string(flood.noise_size));
    if (sender.Wait() != 0) throw std::runtime_error("FloodUdp cannot send:\n" + sender.Output());
}

NetworkLink::NetworkLink(std::string name, std::string address) : _Name(std::move(name)), _Address(std::move(address)) {
    Shell("ip link add " + _Name + " type veth peer name " + FarEnd() + " && ip link set " + _Name + " up");
    if (!_Address.empty()) Shell("ip address add " + _Address + "/24 dev " + _Name);
    // Both ends are in one namespace, so what arrives seems to come from this very machine.
    WriteFile("/proc/sys/net/ipv4/conf/" + _Name + "/accept_local", "1");
    // The kernel applies the larger of the interface's value and the one under all, so both must
    // be 0 to turn the source check off.
    WriteFile("/proc/sys/net/ipv4/conf/" + _Name + "/rp_filter", "0");
    WriteFile("/proc/sys/net/ipv4/conf/all/rp_filter", "0");
    SetCarrier(true);
}

NetworkLink::~NetworkLink() {
    // Deleting one end of a veth pair removes the other as well.
    Process("ip link delete " + _Name).Wait();
}

// Switches the far end, so the near one stays enabled and merely loses its signal, as if the cable
// were pulled. SetUp instead disables the near interface itself. SetUp(true) needs the far end up,
// or the awaited state never comes and it throws.
void NetworkLink::SetCarrier(bool carrier) {
    Shell("ip link set " + FarEnd() + (carrier ? " up" : " down"));
    _WaitForState(carrier);
}

void NetworkLink::SetUp(bool up) {
    Shell("ip link set " + _Name + (up ? " up" : " down"));
    _WaitForState(up);
}

void NetworkLink::_WaitForState(bool up) const {
    // The system takes up to a second to pass a change of the carrier on.
    const auto is_up = [&] { return Shell("ip link show " + _Name).find("state UP") != std::string::npos; };
    if (!WaitUntil([&] { return is_up() == up; })) throw std::runtime_error(_Name + " keeps its state");
}

}  // namespace ZEL::Test
