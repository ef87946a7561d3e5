#include "dirododiz/playback/zel_playback_decoder.h"

namespace ZEL {

std::unique_ptr<PlaybackDecoder> PlaybackDecoder::open(const AVStream& stream, Options options) {
    CodecContext codec(Allocated(avcodec_alloc_context3(nullptr)));
    if (avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) return nullptr;
    codec->pkt_timebase = stream.time_base;
    const AVCodec* implementation = avcodec_find_decoder(stream.codecpar->codec_id);
    Dictionary settings{{"threads", "auto"}};
    if (!implementation || avcodec_open2(codec.get(), implementation, settings.Address()) < 0) return nullptr;
    return std::unique_ptr<PlaybackDecoder>(new PlaybackDecoder(std::move(codec), std::move(options)));
}

PlaybackDecoder::PlaybackDecoder(CodecContext codec, Options options)
    : _Codec(std::move(codec)),
      _Options(std::move(options)),
      _Packets(_Codec->pkt_timebase),
      _Frames(_Options.queued_frames) {}

void PlaybackDecoder::run() {
    while (const auto entry = _Packets.get()) {
        if (_Packets.count() == 0) _Options.on_empty();
        switch (entry->kind) {
            case QueuedPacket::Kind::Flush:
                _restart(entry->serial, entry->from);
                break;
            case QueuedPacket::Kind::Data:
                _decodeFrames(entry->packet.Get());
                break;
            case QueuedPacket::Kind::End:
                _finish();
                break;
        }
    }
}

void PlaybackDecoder::abort() {
    _Packets.abort();
    _Frames.abort();
}

void PlaybackDecoder::_restart(int serial, double from) {
    avcodec_flush_buffers(_Codec.get());
    _Pairing.Clear();
    _Serial = serial;
    _From = _NextPts = from;
    _LastSkipped.reset();
}

/// A packet that cannot be decoded is passed over; the codec has logged why. Null drains the codec.
void PlaybackDecoder::_decodeFrames(const AVPacket* packet) {
    if (packet && _isVideo()) _noteMetadata(*packet);
    avcodec_send_packet(_Codec.get(), packet);
    while (_Packets.serial() == _Serial) {
        Frame frame = Frame::Allocate();
        const int result = avcodec_receive_frame(_Codec.get(), frame.Get());
        // While draining, a damaged picture may have sound ones behind it. FFmpeg itself ends an endless run of errors.
        if (result == AVERROR_INVALIDDATA && !packet) continue;
        if (result < 0) return;

        // In a recording stamped on arrival, the best guess at a reordered picture's time is another packet's stamp.
        const int64_t own_stamp = std::exchange(frame->pts, frame->best_effort_timestamp);
        const auto paired = _Pairing.Match(own_stamp == AV_NOPTS_VALUE ? frame->pts : own_stamp);
        if (paired) frame.SetMetadata(paired->metadata);
        const FrameTime time = _timeOf(*frame.Get());
        _NextPts = time.pts + time.duration;
        _deliver({std::move(frame), time});
    }
}

void PlaybackDecoder::_noteMetadata(const AVPacket& packet) {
    SharedBuffer metadata = Decoder::ExtractMetadata(
        packet, _Codec->codec_id,
        "func:decodeFrame() - zu_video_sei_data_parse faile, error description: codec id != H264 OR HEVC\n");
    if (metadata) _Pairing.Add(packet.pts, std::move(metadata));
}

void PlaybackDecoder::_finish() {
    _decodeFrames(nullptr);
    // A seek to the very end still shows the last picture.
    if (_LastSkipped) _Frames.push(*std::exchange(_LastSkipped, std::nullopt));
    _Frames.push({.time = {.serial = _Serial}});
}

FrameTime PlaybackDecoder::_timeOf(const AVFrame& frame) const {
    return {.serial = _Serial,
            .pts = frame.pts == AV_NOPTS_VALUE ? _NextPts : frame.pts * av_q2d(_Codec->pkt_timebase),
            .duration = frame.sample_rate > 0 ? static_cast<double>(frame.nb_samples) / frame.sample_rate
                                              : _Options.picture_duration};
}

void PlaybackDecoder::_deliver(QueuedFrame decoded) {
    // What a seek passes over is still in force at its target.
    if (_LastSkipped && !decoded.frame.Metadata()) decoded.frame.SetMetadata(_LastSkipped->frame.Metadata());
    if (_From && decoded.time.isOverAt(*_From)) {
        _LastSkipped = std::move(decoded);
        return;
    }
    // In a dropout the picture before it is on show. Going on to the next one would undo every short seek backward.
    if (_LastSkipped && _isVideo() && !decoded.time.hasBegunAt(*_From)) _Frames.push(std::move(*_LastSkipped));
    _From.reset();
    _LastSkipped.reset();
    if (_Options.is_late && _Packets.count() > 0 && _Options.is_late(decoded.time)) return;
    _Frames.push(std::move(decoded));
}

}  // namespace ZEL
