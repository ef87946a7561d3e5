#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL::Demuxer {

class InputSupervisor;

/// Opens one video input, keeps it open, and hands its packets to one consumer.
/// Any thread may call any operation at any time, except that `on_stall` must neither stop nor destroy the manager.
class DemuxerManager {
public:
    struct InitParameter {
        std::string url;
        int64_t start_position = -1;  ///< Files: percent of the duration, 1 to 100; else the beginning.
        int64_t end_position = -1;    ///< Files: percent of the duration, above the start; else the end.
        RtspTransport rtsp_transport = RtspTransport::Tcp;
        std::string local_address;  ///< Multicast: the address of the adapter to begin with.
        /// A UDP, RTSP or RTMP input has been silent for two seconds. Runs on a timer's thread, with no lock held,
        /// and never once `Stop` has returned.
        std::function<void()> on_stall;
        /// UDP unicast: the first attempt to open that has failed; `Start` goes on trying until the stream can be
        /// decoded. Multicast input reports none. Runs on the thread of `Start`, with no lock held, and may stop the
        /// manager.
        StatusSink on_open_failure;
    };

    static constexpr std::chrono::milliseconds kPacketWait{3};

    /// Opens nothing yet. Throws `InvalidParamError` for a malformed "udp://" URL, and for a group's "localaddr" that
    /// is not an address of this machine.
    static std::shared_ptr<DemuxerManager> CreateInstance(InitParameter parameter);
    explicit DemuxerManager(InitParameter parameter);
    ~DemuxerManager();

    /// Call once. Blocks until the input is open, which on a silent source is until `Stop`. Throws when the input
    /// cannot be opened, which for UDP means that its socket cannot; returns quietly, with nothing open, when the
    /// manager is or has been stopped.
    void Start();

    /// Ends all reading, and a `Start` or `GetLatestPacket` in progress, promptly. May be repeated.
    void Stop();

    /// The next video packet, beginning with those that were read while the input was examined; empty when there is
    /// none. Live input returns the moment that one arrives and otherwise after at most `timeout`, so a consumer
    /// needs no sleep of its own. A file is read on this thread, for as long as that takes.
    /// Time stamps may step back when an RTSP or RTMP input has been re-opened.
    Packet GetLatestPacket(std::chrono::milliseconds timeout = kPacketWait);

    /// Multicast only: receives from the adapter with this address from now on, provided that it delivers.
    void SwitchAdapter(const std::string& address);

    ProtocolClass GetProtocolClass() const { return _Protocol; }
    /// Whether a file has been read to its end. Never true for live input.
    bool IsEndOfInput() const { return _EndOfInput; }

    /// A new, unopened context for the stream's decoder, with `pkt_timebase` set. Null while no input is open, which
    /// includes the time that a re-open takes.
    CodecContext GetAVCodecContext() const;

    /// All figures of one moment. While no input is open they are -1 or 0/0.
    StreamParameters GetParameters() const;
    int64_t GetStartTime() const { return GetParameters().start_time; }
    int64_t GetDuration() const { return GetParameters().duration; }
    int64_t GetBitrate() const { return GetParameters().bit_rate; }
    int GetWidth() const { return GetParameters().width; }
    int GetHeight() const { return GetParameters().height; }
    AVRational GetTimeBase() const { return GetParameters().time_base; }
    AVRational GetFrameRate() const { return GetParameters().frame_rate; }

private:
    const ProtocolClass _Protocol;
    std::atomic<bool> _EndOfInput = false;
    Event _Stopped;
    std::unique_ptr<InputSupervisor> _Input;
};

}  // namespace ZEL::Demuxer
