#pragma once

#include <atomic>
#include <chrono>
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

/// Makes up the time stamps of a stream that has none: 0 during its first second, and then steps of 30 or 50 frames a
/// second, whichever the number of packets in the last second suggests.
class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr AVRational kTimeBase{1, 1000};
    static constexpr AVRational kFirstFrameRate{30, 1};

    int64_t Stamp(Clock::time_point now);

private:
    std::optional<Clock::time_point> _Reference;
    int _Count = 0;
    double _FrameDuration = 0;
    double _Elapsed = 0;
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
    const Owned<zu_rtc_reciever, zu_rtc_reciever_destroy> _Receiver;

    std::mutex _Lifecycle;                       ///< Held by `Open` and `Close`.
    std::optional<Clock::time_point> _Deadline;  ///< Until the first data has come.
    CustomIoContext _Io;
    InputContext _Input;
    Thread _Reader;
};

}  // namespace ZEL::Demuxer
