#include "dirododiz/playback/zel_playback_file.h"

#include <algorithm>
#include <cmath>

#include "dirododiz/playback/zel_playback_clock.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL {
namespace {

constexpr double kMaxFrameDuration = 3600.0;
constexpr double kMaxFrameDurationWithBreaks = 10.0;

/// How far before its target a seek looks for a key frame, attempt by attempt.
constexpr double kKeyFrameSearch[] = {0, 1, 3, 10, 30};
/// Bounds the memory of that search in a file without key frames or with senseless time stamps.
constexpr size_t kMaxReadAhead = 8192;
/// Sound kept from before a seek's target, for its decoder to settle on.
constexpr double kSoundLeadIn = 0.5;
/// Keeps a damaged file's times within what 64 bits of microseconds hold.
constexpr double kMaxSeconds = 1e12;

/// FFmpeg takes whatever precedes a colon for a protocol.
std::string toUrl(const std::string& name) {
    const bool has_protocol = name.find("://") != std::string::npos || name.starts_with("file:") ||
                              name.starts_with("rtp:") || name.starts_with("udp:");
    return has_protocol ? name : "file:" + name;
}

std::optional<double> toSeconds(int64_t stamp, AVRational time_base) {
    if (stamp == AV_NOPTS_VALUE) return std::nullopt;
    return static_cast<double>(stamp) * time_base.num / time_base.den;
}

bool isRealtime(const AVFormatContext& context) {
    const std::string_view format = context.iformat->name;
    const std::string_view url = context.url;
    return format == "rtp" || format == "rtsp" || format == "sdp" ||
           (context.pb && (url.starts_with("rtp:") || url.starts_with("udp:")));
}

/// Unlike a live input, a file plays even when its size or rate is not known beforehand.
Demuxer::StreamParameters describeVideo(const AVFormatContext& context, const AVStream& stream) {
    return {.start_time = context.start_time == AV_NOPTS_VALUE ? -1 : context.start_time,
            .bit_rate = context.bit_rate,
            .width = stream.codecpar->width,
            .height = stream.codecpar->height,
            .time_base = stream.time_base,
            .frame_rate = stream.avg_frame_rate,
            .codec = CopyCodecParameters(*stream.codecpar)};
}

AVStream* chooseStream(AVFormatContext& context, AVMediaType type, const AVStream* related) {
    const int index = av_find_best_stream(&context, type, -1, related ? related->index : -1, nullptr, 0);
    if (index < 0) return nullptr;
    context.streams[index]->discard = AVDISCARD_DEFAULT;
    return context.streams[index];
}

}  // namespace

std::unique_ptr<PlaybackFile> PlaybackFile::open(const std::string& name, Event& abort) {
    const std::string shown_name = MaskPasswords(name);
    AVFormatContext* opening = avformat_alloc_context();
    if (!opening) {
        av_log(nullptr, AV_LOG_FATAL, "Could not allocate context.\n");
        return nullptr;
    }
    opening->interrupt_callback = Demuxer::InterruptOn(abort);
    if (avformat_open_input(&opening, toUrl(name).c_str(), nullptr, nullptr) < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Failed to open file '%s'\n", shown_name.c_str());
        return nullptr;
    }
    InputContext context(opening);
    av_format_inject_global_side_data(context.get());
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        av_log(nullptr, AV_LOG_WARNING, "%s: could not find codec parameters\n", shown_name.c_str());
        return nullptr;
    }
    // Probing a short file runs into its end.
    if (context->pb) context->pb->eof_reached = 0;
    return std::unique_ptr<PlaybackFile>(new PlaybackFile(std::move(context), shown_name, abort));
}

PlaybackFile::PlaybackFile(InputContext context, std::string shown_name, const Event& abort)
    : _Context(std::move(context)), _ShownName(std::move(shown_name)), _Abort(abort) {
    for (AVStream* stream : std::span(_Context->streams, _Context->nb_streams)) stream->discard = AVDISCARD_ALL;
    _Video = chooseStream(*_Context, AVMEDIA_TYPE_VIDEO, nullptr);
    _Audio = chooseStream(*_Context, AVMEDIA_TYPE_AUDIO, _Video);

    const auto start_time = toSeconds(_Context->start_time, kMicroseconds);
    _Facts = {
        .start_time = start_time,
        .duration = toSeconds(_Context->duration, kMicroseconds),
        .video_start_time = start_time.value_or(0),
        .max_frame_duration =
            _Context->iformat->flags & AVFMT_TS_DISCONT ? kMaxFrameDurationWithBreaks : kMaxFrameDuration,
        .realtime = isRealtime(*_Context),
    };
    if (!_Video) return;

    _Facts.video_start_time = toSeconds(_Video->start_time, _Video->time_base).value_or(_Facts.video_start_time);
    _Facts.attached_picture = (_Video->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    _Facts.video = describeVideo(*_Context, *_Video);
    if (_Facts.attached_picture) _queueAttachedPicture();
}

void PlaybackFile::discardAudio() {
    if (_Audio) std::exchange(_Audio, nullptr)->discard = AVDISCARD_ALL;
}

Packet PlaybackFile::read() {
    if (_ReadAhead.empty()) return _readFromContainer();
    Packet packet = std::move(_ReadAhead.front());
    _ReadAhead.pop_front();
    return packet;
}

// MPEG-TS has no index: a seek lands on any packet near the time, and what follows cannot be decoded until the next
// key frame. So the search begins earlier and earlier, until it passes a key frame on its way to the target.
bool PlaybackFile::seek(double target) {
    bool moved = false;
    for (const double distance : kKeyFrameSearch) {
        if (!_seekContainer(target - distance)) break;
        moved = true;
        _ReadAhead.clear();
        if (_Facts.attached_picture) _queueAttachedPicture();
        if (!_Video || _Facts.attached_picture) break;
        if (_collectFromKeyFrame(target) || target - distance < _Facts.start_time.value_or(0) - 1) break;
    }
    if (!moved) av_log(nullptr, AV_LOG_ERROR, "%s: error while seeking\n", _ShownName.c_str());
    return moved;
}

void PlaybackFile::setPaused(bool paused) {
    if (std::exchange(_Paused, paused) != paused) (paused ? av_read_pause : av_read_play)(_Context.get());
}

Packet PlaybackFile::_readFromContainer() {
    while (!_Abort.IsSet()) {
        Packet packet = Packet::Allocate();
        const int result = av_read_frame(_Context.get(), packet.Get());
        // A demuxer asks for another try after skipping damage.
        if (result == AVERROR(EAGAIN) && _Context->pb && !_Context->pb->error && !avio_feof(_Context->pb)) continue;
        if (result < 0) break;
        // A decoder would take an empty packet for the end of its stream.
        if (packet->size == 0) continue;
        if (isVideo(packet) ? !_Facts.attached_picture : _Audio && packet->stream_index == _Audio->index) return packet;
    }
    return {};
}

bool PlaybackFile::_seekContainer(double time) {
    // In a bare stream FFmpeg would read to the end in search of a time stamp, fail, and stay there.
    if (_Context->iformat->flags & AVFMT_GENERIC_INDEX && _Video && !_Facts.start_time) return false;
    const int64_t stamp = std::llround(std::clamp(time, -kMaxSeconds, kMaxSeconds) * AV_TIME_BASE);
    // Nothing lies before a time ahead of the first key frame; then what is nearest will do.
    return avformat_seek_file(_Context.get(), -1, INT64_MIN, stamp, stamp, 0) >= 0 ||
           avformat_seek_file(_Context.get(), -1, INT64_MIN, stamp, INT64_MAX, 0) >= 0;
}

/// Reads up to the target, keeping the pictures since the last key frame. False when there was none.
bool PlaybackFile::_collectFromKeyFrame(double target) {
    bool found = false;
    while (_ReadAhead.size() < kMaxReadAhead) {
        const Packet packet = _readFromContainer();
        if (!packet) break;
        if (!isVideo(packet)) {
            const double time = toSeconds(packet->pts, _Audio->time_base).value_or(target);
            if (time >= target - kSoundLeadIn) _ReadAhead.push_back(packet);
            continue;
        }
        const auto decoded = toSeconds(packet->dts, _Video->time_base);
        const double shown = toSeconds(packet->pts, _Video->time_base).value_or(decoded.value_or(target));
        if (packet.IsKey() && shown <= target + FrameTime::kRounding) {
            std::erase_if(_ReadAhead, [&](const Packet& earlier) { return isVideo(earlier); });
            found = true;
        }
        _ReadAhead.push_back(packet);
        if (decoded.value_or(shown) >= target) break;
    }
    return found;
}

void PlaybackFile::_queueAttachedPicture() {
    Packet picture(Allocated(av_packet_clone(&_Video->attached_pic)));
    // It belongs to no time, so that it is shown wherever playing begins.
    picture->pts = picture->dts = AV_NOPTS_VALUE;
    _ReadAhead.push_back(std::move(picture));
}

}  // namespace ZEL
