#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "companions/zu_webrtc/zu_webrtc.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_thread.h"

namespace ZEL::Demuxer {

/// Times the packets that the raw H.264 demuxer cuts from the received byte stream, by the RTP time stamps of the
/// pictures that they came in. A packet belongs to the picture whose bytes it ends with, so that a picture cut in two,
/// or two in one packet, cannot shift the times of those that follow. One thread receives and another stamps.
class PictureTimes {
public:
    static constexpr AVRational kTimeBase{1, 1000};
    /// What the stream is said to have. Only the pacing of the decoder reads it; the time stamps do not depend on it.
    static constexpr AVRational kFrameRate{30, 1};

    /// A picture of `size` bytes, its closing delimiter included, has been received. `rtp_time` counts at 90 kHz.
    void Receive(int size, uint32_t rtp_time);

    /// The time of the next packet, `size` bytes long, from the first packet's on, in `kTimeBase`. A packet whose
    /// picture has not been received takes the time of the one before.
    int64_t Stamp(int size);

private:
    struct Picture {
        uint64_t end;  ///< Where its delimiter begins in the byte stream.
        uint32_t rtp_time;
    };

    Guarded<std::deque<Picture>> _Received;
    uint64_t _ReceivedBytes = 0;  ///< Of the receiving thread.

    // Of the stamping thread.
    uint64_t _ReadBytes = 0;
    std::optional<uint32_t> _LastRtpTime;
    int64_t _Ticks = 0;  ///< From the first packet, at 90 kHz, across the wraps of the 32-bit time.
};

/// Pulls an H.264 stream from a media server over WebRTC, once, and cuts it into packets from its first key frame on.
class DemuxerRtc {
public:
    /// Both sinks are called on the read thread and must not close the source. `on_stop` comes once, with FFmpeg's
    /// code for the end of the reading.
    DemuxerRtc(PacketSink on_packet, std::function<void(int)> on_stop);
    ~DemuxerRtc() { Close(); }

    /// Connects, waits up to `timeout` for the first data, and returns what the stream is. Throws
    /// `std::invalid_argument` for a malformed URL and `RtcError` for any other failure.
    SharedCodecParameters Open(const std::string& url, std::chrono::milliseconds timeout);

    /// From any thread: cuts a running `Open` short, waits for it to leave, and ends the reading. May be repeated.
    void Close();

private:
    using Clock = std::chrono::steady_clock;

    void _OpenInput(const std::string& url);
    AVStream& _FindVideo();
    void _ThrowIfInterrupted() const;

    static void _OnPacket(const uint8_t* data, int size, uint32_t timestamp, int key, void* self);
    static void _OnConnectStateChanged(int state, void* self);
    int _ReadPacket(uint8_t* buffer, int size);
    int _ReadUntilEnd(const AVStream& video);

    const PacketSink _PacketSink;
    const std::function<void(int)> _StopSink;
    std::atomic<bool> _StopRequested = false;
    BlockingQueue<std::vector<uint8_t>> _Blocks;  ///< Closed when the stream has ended.
    PictureTimes _Times;
    const Owned<zu_rtc_reciever, zu_rtc_reciever_destroy> _Receiver;

    std::mutex _Lifecycle;                       ///< Held by `Open` and `Close`.
    std::optional<Clock::time_point> _Deadline;  ///< Until the first data has come.
    CustomIoContext _Io;
    InputContext _Input;
    Thread _Reader;
};

}  // namespace ZEL::Demuxer
