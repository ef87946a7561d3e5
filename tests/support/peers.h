/// The far ends of the engine's network inputs and outputs. Each is ready when its constructor returns, throws when
/// it cannot start, and is gone with its object. None needs a test framework.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace ZEL::Test {

/// Sends the video of a clip as MPEG-TS over UDP in real time, as an aircraft does. Each picture leaves whole at its
/// time, and time stamps run on from one loop to the next.
class UdpSender {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 5000;
        std::vector<std::string> adapters;  ///< Multicast: the names of the adapters to send from, each all of it.
        bool loop = true;
        bool paused = false;  ///< Waits for `Resume` before the first picture.
        int first = 0;        ///< The place in the clip of the first picture that leaves.
        /// Called on the sender's thread just before a picture leaves, with its place in the clip.
        std::function<void(int number)> on_send;
        /// The rate of the link that each picture leaves over at once, as an encoder's network adapter sends it; 0
        /// for as fast as the loopback takes it.
        int64_t link_bits_per_second = 0;
        /// Each picture's payload states its length, as some encoders do, instead of ending with the packet.
        bool stated_lengths = false;
        /// Changes the transport packets of a picture, given with its place in the clip, before they leave in
        /// datagrams of seven.
        std::function<void(std::vector<uint8_t>& packets, int number)> reshape;
        /// Pauses half-way through the pictures with these places in the clip, as a radio link does: the first half
        /// of the picture's packets leaves, and the rest after so long. The pictures after it leave so much later.
        std::map<int, std::chrono::milliseconds> pauses;
        /// An RTMP URL to publish the pictures at instead, as FLV.
        std::string publish;
    };

    explicit UdpSender(const std::string& clip, int port = 5000);
    UdpSender(const std::string& clip, Options options);
    ~UdpSender();

    std::string Url() const;

    /// An outage. No picture leaves once `Pause` has returned, and `Resume` goes on with the next one.
    void Pause();
    void Resume();

    /// Pictures sent so far, over all loops.
    int Sent() const;
    /// Whether a sender that does not loop has sent its last picture.
    bool Finished() const;

private:
    class Stream;
    std::unique_ptr<Stream> _Stream;
};

/// Random datagrams, as a jammed or hostile link sends them.
struct Flood {
    /// The size of each, cut one after another from the noise, which is sent over and over; 0 for every size that a
    /// link carries, each from a random place in it.
    size_t datagram_size = 0;
    size_t noise_size = size_t{4} << 20;
};

/// Sends such datagrams to a port on this machine, from a process of its own, at about this rate, and returns when it
/// has done so for this long.
void FloodUdp(int port, std::chrono::milliseconds duration, int64_t bits_per_second, const Flood& flood = {});

/// Random datagrams to port 5000, from a process of its own, for as long as this lives: what a radio link gives before
/// its stream begins.
class UdpNoise {
public:
    /// A multicast group is sent to from the adapter with this name.
    explicit UdpNoise(const std::string& host = "127.0.0.1", const std::string& adapter = "");

private:
    Process _Process;
};

/// A server in a process of its own.
class Server {
public:
    /// Kills it, which drops every connection.
    void Stop();
    /// Starts it again, and returns once it listens.
    void Start();
    /// Makes it silent with its connections open, and lets it go on.
    void Freeze();
    void Thaw();

protected:
    Server(int port, std::string command);

    const int _Port;

private:
    std::string _Command;
    std::optional<Process> _Process;
};

/// Plays a clip of H.264, HEVC or MPEG-4 in an endless loop, in real time, over TCP or UDP.
/// Each `Start` reads the file anew.
class RtspServer : public Server {
public:
    struct Options {
        int port = 8554;
        /// Without it, the server serves the MPEG-TS that comes to the UDP port of its own number, of the clip's codec.
        bool camera = true;
        /// The payloader sends the parameter sets again in front of every key frame, not only in the description.
        bool sets_with_key_frames = false;
        /// "user:password", which a client must then give; the password may hold '@' and ':'.
        std::string credentials;
        /// Refuses the second description that any client asks for with 503, as a server that is still closing a
        /// session does.
        bool busy_once = false;
    };

    explicit RtspServer(const std::string& clip, int port = 8554, bool camera = true);
    RtspServer(const std::string& clip, const Options& options);
    std::string Url() const;
};

/// Another RTSP server, which relays what FFmpeg sends it: a clip of H.264 in an endless loop, in real time. It gives
/// no base for the controls of its description, and carries RTP over UDP only. A client joins the loop wherever it is.
/// Each `Start` reads the clip anew.
class RelayedRtspServer : public Server {
public:
    explicit RelayedRtspServer(const std::string& clip, int port = 8554);
    std::string Url() const;
};

/// The same at the far end of a cable, in a network namespace of its own. The transport "udp_multicast" needs that,
/// because the server and its client both bind the group's ports.
class RemoteRtspServer {
public:
    explicit RemoteRtspServer(const std::string& clip);
    std::string Url() const;

private:
    Process _Process;
};

/// Relays RTMP streams from whoever publishes them to whoever plays them.
class RtmpServer : public Server {
public:
    /// With an H.264 clip, the server itself publishes that at `Url()` in an endless loop. Each `Start` reads it anew.
    explicit RtmpServer(const std::string& clip = "", int port = 1935);
    std::string Url(const std::string& stream = "clip") const;
};

/// FFmpeg itself, listening for one RTMP player, to whom it plays a clip in an endless loop, in real time, all of it
/// even when it does not begin with a key frame. Each `Start` reads the file anew.
class RtmpListener : public Server {
public:
    explicit RtmpListener(const std::string& clip, int port = 1935);
    std::string Url() const;
};

/// Serves the files of the working folder, with byte ranges.
class HttpServer : public Server {
public:
    explicit HttpServer(int port = 8080);
    std::string Url(const std::string& file) const;
};

/// Accepts TCP connections and never answers.
class SilentServer : public Server {
public:
    explicit SilentServer(int port);
};

/// A wired network adapter in this network namespace, up and with a carrier. A `UdpSender` at its `FarEnd`
/// reaches the multicast receivers on this adapter and no others.
class NetworkLink {
public:
    NetworkLink(std::string name, std::string address);
    ~NetworkLink();

    const std::string& Name() const { return _Name; }
    const std::string& Address() const { return _Address; }
    std::string FarEnd() const { return _Name + "-far"; }
    /// Pulls or plugs the cable.
    void SetCarrier(bool carrier);
    /// Takes the adapter itself down or brings it up again, with its address.
    void SetUp(bool up);

private:
    void _WaitForState(bool up) const;

    std::string _Name;
    std::string _Address;
};

}  // namespace ZEL::Test
