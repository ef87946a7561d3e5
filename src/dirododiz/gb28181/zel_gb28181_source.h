#pragma once

#include <memory>
#include <string>

#include "companions/zu_mk_api/zu_mk_api.h"
#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

/// The media half of the GB/T 28181 device: feeds a live stream to a media source from a thread of its own, and has
/// that sent to one receiver at a time. One thread at a time calls it.
class Gb28181Source {
public:
    using Media = Owned<mk_media, mk_media_release>;

    /// Null, with the reason in the log, when it cannot be made.
    static std::unique_ptr<Gb28181Source> Create(const char* vhost, const char* app, const std::string& stream,
                                                 const AVCodecParameters* codec, AVRational time_base);
    Gb28181Source(Media media, const AVCodecParameters& codec, AVRational time_base);
    ~Gb28181Source();

    void PushPacket(const Packet& packet);

    /// `on_result` hears, on the network thread, that the way is open or that sending has failed for good. It may be
    /// called after the source is gone, and so its user value is not the source but the SSRC (`SsrcOf`).
    void StartSending(const char* address, const char* port, int ssrc, bool tcp, on_mk_media_send_rtp_result on_result);
    static uint32_t SsrcOf(void* user) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user)); }
    /// Does nothing when nothing is sent.
    void StopSending();
    /// The local port of RTP over UDP; 0 when there is none.
    uint16_t RtpPort() const { return mk_media_get_rtp_port(_Media.get()); }

private:
    void _SendThread();
    void _Send(const Packet& packet);

    static void _OnMediaRegist(void* self, const mk_media* source, int registered);

    const AVRational _TimeBase;
    AnnexBConverter _Converter;
    int64_t _LastDts = 0;

    bool _Registered = false;
    std::string _Ssrc;  ///< Of the stream being sent; empty when there is none.
    const Media _Media;
    BlockingQueue<Packet> _Packets;
    Thread _Thread;
};

}  // namespace ZEL
