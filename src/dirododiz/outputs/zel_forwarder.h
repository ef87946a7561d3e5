#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "dirododiz/outputs/zel_output_thread.h"
#include "dirododiz/outputs/zel_reencoder.h"

namespace ZEL {

/// Where one stream of a player comes from and goes to.
struct ForwardingRoute {
    std::string in_url;
    std::string out_url;  ///< Empty leaves the stream out.
    /// Asked on the forwarding thread until the input is open.
    std::function<Demuxer::StreamParameters()> stream;
    /// For unchanged packets, "Ok" whenever the output has opened, and once why it does not. Also a file's failure to
    /// write, and for the sub stream any output's.
    StatusSink callback;
};

/// The queue and the thread of one forwarded stream.
class Forwarder {
public:
    struct InitParameter {
        bool major = false;
        bool network_input = false;
        bool forwards_packets = true;  ///< False drops a stream that is not re-encoded.
        int device_index = 0;
        ForwardingRoute route;
        std::optional<ReencodeTarget> reencode;  ///< Without one, only a sub stream that is not H.264 is re-encoded.
        StatusSink status_callback;              ///< The result of setting up a re-encode; must be set.
    };

    explicit Forwarder(InitParameter parameter);
    ~Forwarder() { Finish(); }

    /// Lets the output open. Any thread may call it; after `Finish` it does nothing.
    void Start() { _Released.Set(); }
    void Push(const Packet& packet) { _Packets.Push(packet); }
    /// Tells the thread to write what is queued and to end.
    void Finish();
    void Join(OutputThread::Deadline deadline) { _Thread.Join(deadline); }

private:
    void _ForwardThread(const std::stop_token& abort);
    std::optional<Demuxer::StreamParameters> _WaitForStream();
    void _ForwardPackets(const Demuxer::StreamParameters& stream, const std::stop_token& abort);
    void _Reencode(const Demuxer::StreamParameters& stream, const ReencodeTarget& target, const std::stop_token& abort);
    void _OnOpened() const;
    void _OnOpenFailed(ErrorCode code, const std::string& text) const;
    StatusSink _WriteFailureSink() const;
    const char* _MuxerName() const;

    const InitParameter _Parameter;
    Muxer::PacketQueue _Packets;
    Event _Released;
    Event _Finishing;
    OutputThread _Thread;
};

}  // namespace ZEL
