#include "dirododiz/gb28181/zel_gb28181_source.h"

#include <cstdlib>

#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

constexpr size_t kQueueLimit = 51;
constexpr AVRational kMilliseconds{1, 1000};

std::nullptr_t Refuse(const char* reason) {
    LogError("Gb28181SendRtpPipeline: %s", reason);
    return nullptr;
}

}  // namespace

std::unique_ptr<Gb28181Source> Gb28181Source::Create(const char* vhost, const char* app, const std::string& stream,
                                                     const AVCodecParameters* codec, AVRational time_base) {
    Media media(mk_media_create(vhost, app, stream.c_str()));
    if (!media) return Refuse("creat mk_media fail, mk_media ptr is null");
    if (!codec || codec->codec_id != AV_CODEC_ID_H264) return Refuse("codec id is error");
    const Owned<mk_track, mk_track_unref> track(mk_track_create(MKCodecH264));
    if (!track) return Refuse("creat mk_track fail, mk_track ptr is null");

    mk_media_init_track(media.get(), track.get());
    mk_media_init_complete(media.get());
    return std::make_unique<Gb28181Source>(std::move(media), *codec, time_base);
}

Gb28181Source::Gb28181Source(Media media, const AVCodecParameters& codec, AVRational time_base)
    : _TimeBase(time_base), _Converter(codec), _Media(std::move(media)) {
    mk_media_set_on_regist(_Media.get(), _OnMediaRegist, this);
    _Thread = Thread("zel-gb-send", [this] { _SendThread(); });
}

Gb28181Source::~Gb28181Source() {
    _Packets.Discard();
}

void Gb28181Source::PushPacket(const Packet& packet) {
    if (packet) _Packets.PushDroppingOldest(packet, kQueueLimit);
}

void Gb28181Source::StartSending(const char* address, const char* port, int ssrc, bool tcp,
                                 on_mk_media_send_rtp_result on_result) {
    if (!_Registered) return LogError("mk_media_source is regist fail, can't send rtp");
    StopSending();
    _Ssrc = std::to_string(ssrc);
    void* const user = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(ssrc)));
    mk_media_start_send_rtp(_Media.get(), address, static_cast<uint16_t>(std::strtol(port, nullptr, 10)), _Ssrc.c_str(),
                            tcp ? MK_TRANSPORT_TCP : MK_TRANSPORT_UDP, on_result, user);
}

void Gb28181Source::StopSending() {
    if (!_Ssrc.empty()) mk_media_stop_send_rtp(_Media.get(), std::exchange(_Ssrc, {}).c_str());
}

void Gb28181Source::_SendThread() {
    while (const auto packet = _Packets.Pop()) {
        if (const Packet picture = _Converter.Convert(*packet)) _Send(picture);
    }
}

void Gb28181Source::_Send(const Packet& packet) {
    // A missing stamp is taken from the other one, or from the packet before.
    const auto milliseconds = [this](int64_t time, int64_t fallback) {
        return time == AV_NOPTS_VALUE ? fallback : av_rescale_q(time, _TimeBase, kMilliseconds);
    };
    _LastDts = milliseconds(packet->dts, milliseconds(packet->pts, _LastDts));
    const Owned<mk_frame, mk_frame_unref> frame(
        mk_frame_create(MKCodecH264, _LastDts, milliseconds(packet->pts, _LastDts), packet->data, packet->size));
    if (!mk_media_input_frame(_Media.get(), frame.get())) LogError("Gb28181SendRtpPipeline: mk_media_input_frame fail");
}

void Gb28181Source::_OnMediaRegist(void* self, const mk_media* source, int registered) {
    if (source) {
        static_cast<Gb28181Source*>(self)->_Registered = true;
    } else {
        LogError("mk_media_source is regist fail");
    }
    if (!registered) LogInfo("mk_media_source is Unregist");
}

}  // namespace ZEL
