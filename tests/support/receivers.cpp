/*
 * Runs another program that listens on a local port and stores what one publisher sends: a Python
 * script for UDP, ffmpeg for RTSP and RTMP. Starting picks a new file name, launches the program
 * and waits until it can be pushed to. The file is the only path back to the test, which decodes
 * it anew at each look, either while the stream runs or after the program has ended.
 */
#include "support/receivers.h"

#include <filesystem>
#include <stdexcept>

#include "support/wait.h"

namespace ZEL::Test {
namespace {

/// Keeps the datagrams as they are, up to an empty one.
constexpr char kUdpProgram[] = R"(
import socket, sys
file = open(sys.argv[2], "wb", buffering=0)
receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
receiver.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 << 20)
receiver.bind(("127.0.0.1", int(sys.argv[1])))
while file.write(receiver.recv(65536)): pass
)";

// UDP has no end of stream, so an empty datagram marks it: the receiving loop writes 0 bytes and
// stops.
constexpr char kUdpEndProgram[] = R"(
import socket, sys
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b"", ("127.0.0.1", int(sys.argv[1])))
)";

/// FFmpeg loses the time of an RTP stream's first picture and guesses the decoding times, and then would not write
/// them.
constexpr char kRtpStamps[] = R"( -bsf:v 'setts=pts=if(eq(PTS\,NOPTS)\,NEXT_PTS-1\,PTS)+9e5)"
                              R"(:dts=if(eq(PTS\,NOPTS)\,NEXT_PTS-1\,PTS)+8e5')";

// The shell gets the program in single quotes, so it must contain none. What a caller appends,
// such as the file name, follows the port as sys.argv[2].
std::string Python(const char* program, int port) {
    return "exec python3 -S -c '" + std::string(program) + "' " + std::to_string(port);
}

}  // namespace

Receiver::Receiver(Protocol protocol, int port) : _Protocol(protocol), _Port(port) {
    Start();
}

std::string Receiver::Url() const {
    const std::string address = "://127.0.0.1:" + std::to_string(_Port);
    if (_Protocol == Protocol::Udp) return "udp" + address;
    return (_Protocol == Protocol::Rtsp ? "rtsp" : "rtmp") + address + "/live/pushed";
}

bool Receiver::WaitForPictures(size_t count) const {
    return WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Each look decodes the whole file.
        std::error_code missing;
        // For a missing file the size comes back as the largest number, not 0, so the error has to
        // be checked too.
        return std::filesystem::file_size(File(), missing) > 0 && !missing && Pictures().size() >= count;
    });
}

std::vector<ClipPicture> Receiver::Finish() {
    if (_Protocol == Protocol::Udp) Shell(Python(kUdpEndProgram, _Port));
    // Only running out of patience throws; a nonzero exit code is accepted, and the pictures that
    // arrived are still returned.
    if (_Process->Wait() < 0) throw std::runtime_error("The stream did not end:\n" + _Process->Output());
    return Pictures();
}

std::string Receiver::File() const {
    return "received_" + ToString(_Protocol) + "_" + std::to_string(_Port) + "_" + std::to_string(_Run) + ".ts";
}

void Receiver::Start() {
    // Destroying the old process also waits for its end, so its port is free before the next one
    // binds it.
    Stop();
    ++_Run;
    // A file left by an earlier program run could have the same name, and would pass below as a
    // sign of a connection.
    std::filesystem::remove(File());
    _Process.emplace(_Command());
    // A publisher that is waiting takes the one connection at once, and with it the listening socket.
    const auto listens = [&] {
        if (_Protocol == Protocol::Udp) return IsUdpPortBound(_Port);
        return IsTcpPortListening(_Port) || std::filesystem::exists(File());
    };
    if (!WaitUntil(listens)) {
        throw std::runtime_error("The receiver does not listen:\n" + _Process->Output());
    }
}

std::string Receiver::_Command() const {
    if (_Protocol == Protocol::Udp) return Python(kUdpProgram, _Port) + " " + File();
    const std::string input =
        _Protocol == Protocol::Rtsp ? "-rtsp_flags listen -i " + Url() + kRtpStamps : "-listen 1 -i " + Url();
    // Flushing after each packet lets WaitForPictures see pictures while the stream still runs.
    return "exec ffmpeg -nostdin -v warning -analyzeduration 100000 -fpsprobesize 0 " + input +
           " -c copy -flush_packets 1 " + File();
}

std::string ToString(Receiver::Protocol protocol) {
    // In the order of the enumerators, whose values are the indices.
    constexpr const char* kNames[] = {"Udp", "Rtsp", "Rtmp"};
    return kNames[static_cast<size_t>(protocol)];
}

}  // namespace ZEL::Test
