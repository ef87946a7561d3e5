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

    void StartSending(const char* address, const char* port, int ssrc, bool tcp);
    /// Does nothing when nothing is sent.
    void StopSending();

private:
    void _SendThread();
    void _Send(const Packet& packet);

    static void _OnMediaRegist(void* self, const mk_media* source, int registered);
    static void _Print(void* user, uint16_t local_port, int status, const char* text);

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
