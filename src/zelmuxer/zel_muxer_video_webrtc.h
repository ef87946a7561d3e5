#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <zel/plugin.h>

#include "companions/zu_webrtc/zu_webrtc.h"
#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_metadata.h"
#include "zelcommon/zel_thread.h"
#include "zelmuxer/zel_muxer_video.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL::Muxer {

/// Turns a stream's presentation times into RTP time stamps, which begin at one frame and always rise.
class RtpClock {
public:
    RtpClock(AVRational time_base, AVRational frame_rate);

    /// A time that is missing, or not after the last, goes out one frame after the last.
    uint32_t Stamp(int64_t pts);

private:
    const AVRational _TimeBase;
    const int64_t _Frame;
    std::optional<int64_t> _Base;
    int64_t _Last = 0;
};

/// Publishes H.264 to a media server over WebRTC, without pacing. Each picture is followed on the data channel by the
/// latest flight metadata, as the text that the assembly plugin of type 1 makes of it.
///
/// A lost connection is reported as `AVFormatError`, with the reason in the text.
class VMuxerWebRtc final : public VMuxer {
public:
    /// Throws `std::invalid_argument` for a malformed URL and `RtcError` when there is no connection to be had.
    explicit VMuxerWebRtc(const InitParameterWebRtc& parameter);
    ~VMuxerWebRtc() override { Close(); }

    bool CanPush() override { return _Queue.CanPush(); }
    void PushPacket(Packet packet) override;
    int64_t GetPosition() override { return 0; }
    int GetCurrentFramerate() override;
    void Stop() override;
    void Close() override;

private:
    void _Open(const std::string& url);
    static void _OnConnectStateChanged(int state, void* self);
    void _SenderThread();
    void _Send(const Packet& packet);
    void _UpdateText(const Packet& packet);
    void _SendText();

    const InitParameter _Parameter;
    const std::shared_ptr<MetaDataAssemblyPlugin> _Plugin;

    // The sender thread's own.
    AnnexBConverter _Converter;
    RtpClock _Clock;
    MetadataProcessor _Metadata;
    std::string _Text;
    int _LastRefusal = 0;

    PacketQueue _Queue;
    std::atomic<bool> _Lost = false;
    std::atomic<bool> _Closing = false;
    Event _Ended;
    Owned<zu_rtc_sender, zu_rtc_sender_destroy> _Sender;
    Thread _Thread;
};

}  // namespace ZEL::Muxer
