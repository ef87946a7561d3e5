#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "zeldemuxer/zel_demuxer_live.h"
#include "zeldemuxer/zel_picture_splitter.h"
#include "zeldemuxer/zel_stall_watchdog.h"
#include "zeldemuxer/zel_udp_source.h"

namespace ZEL::Demuxer {

/// Reads a UDP or RTMP input, and the RTSP video that `VDemuxerRtsp` does not take, with FFmpeg on a thread of its own,
/// and watches it for stalls.
class VDemuxerNetwork final : public VDemuxerLive {
public:
    VDemuxerNetwork(std::string url, InitParameter parameter);
    ~VDemuxerNetwork() override { Stop(); }

    void Initialize() override;
    void Stop() override;
    std::chrono::milliseconds SilentFor() const override { return _Watchdog.SilentFor(); }

private:
    /// Everything that exists only while the input is open.
    struct Session {
        std::optional<UdpSource> udp;
        InputContext input;
        int video_index = -1;
        std::vector<Packet> read_ahead;
        std::optional<PictureSplitter> splitter;
        std::optional<ArrivalStamper> stamper;
        bool owes_parameter_sets = false;
        bool after_gap = false;  ///< The next picture follows a stall, or the demuxer that this one replaces.
        std::optional<ArrivalTime> last_arrival;  ///< UDP: of the latest picture.

        /// Keeps only the socket, for another reading of its stream.
        void Restart();
    };

    /// UDP has no connection to fail, only a stream that may begin with anything: each failure is followed at once by
    /// another attempt on the same socket, until the stream can be decoded. `on_failure` hears of the first.
    void _OpenDecodable(Session& session, const StatusSink& on_failure);
    void _Open(Session& session);
    void _Examine(Session& session);
    void _FollowNewProgram(Session& session);
    bool _ShouldGiveUp();

    void _ReadThread(Session& session);
    int _ReadUntilFailure(Session& session);
    void _OnRead(Session& session, const Packet& packet);
    void _OnPicture(Session& session, Packet packet);
    void _FollowParameterSets(const AVPacket& packet);
    void _ReportStop(StopReason reason, const std::string& text) const;

    const std::string _Url;
    const ProtocolClass _Protocol;
    const InitParameter _Parameter;
    /// One time line for all readings of the stream.
    const std::shared_ptr<ArrivalClock> _Clock;
    Event _StopRequested;
    StallWatchdog _Watchdog;
    std::atomic<bool> _Dead = false;

    std::mutex _Lifecycle;  ///< Held by `Initialize` and `Stop` throughout, but for a report of a failure.
    std::unique_ptr<Session> _Session;
    Thread _Reader;
};

}  // namespace ZEL::Demuxer
