#include "dirododiz/pipeline/zel_recording.h"

#include <filesystem>

#include <zel/config.h>

namespace ZEL {

Recording::Recording() : _Root(Config::GetOutPath()), _Name(ClaimRecordingName(_Root)) {}

Recording::~Recording() {
    if (_Track(VideoChannel::Major).recorder || _Track(VideoChannel::Sub).recorder) return;
    std::error_code ignored;
    std::filesystem::remove(_Root + "/video/" + _Name, ignored);
}

void Recording::Describe(VideoChannel channel, const Recorder::Stream& stream) {
    const AVCodecContext& context = *stream.codec_context;
    std::vector<uint8_t> extradata(context.extradata, context.extradata + context.extradata_size);

    std::lock_guard lock(_Mutex);
    Track& track = _Track(channel);
    if (!track.recorder) {
        const char* tag = channel == VideoChannel::Major ? "hd" : "sd";
        track.recorder = std::make_unique<Recorder>(
            Recorder::InitParameter{.root = _Root, .name = _Name, .tag = tag, .first_part = _Part, .stream = stream});
        track.part = _Part;
    } else if (track.codec != context.codec_id || track.extradata != extradata) {
        if (track.part == _Part) ++_Part;
        track.part = _Part;
        track.recorder->NewSegment(_Part, stream);
    }
    track.codec = context.codec_id;
    track.extradata = std::move(extradata);
}

void Recording::PushPacket(VideoChannel channel, const Packet& packet) {
    std::lock_guard lock(_Mutex);
    Track& track = _Track(channel);
    if (!track.recorder) return;
    if (track.part != _Part && packet.IsKey()) {
        track.part = _Part;
        track.recorder->NewSegment(_Part);
    }
    track.recorder->PushPacket(packet);
}

void Recording::NewPart() {
    std::lock_guard lock(_Mutex);
    ++_Part;
}

}  // namespace ZEL
