#include "dirododiz/zel_recorder_single.h"

#include <algorithm>

#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

constexpr AVRational kTransportTimeBase{1, 90000};
/// A step of the stamps beyond this is a new start of the source's clock, not jitter.
constexpr int64_t kClockStep = kTransportTimeBase.den / 2;

}  // namespace

void RecordingClock::Stamp(AVPacket& packet) {
    const int64_t expected = _LastDts ? *_LastDts + _PictureTime : 0;
    if (packet.dts == AV_NOPTS_VALUE) packet.dts = packet.pts == AV_NOPTS_VALUE ? expected - _Offset : packet.pts;
    if (packet.pts == AV_NOPTS_VALUE) packet.pts = packet.dts;

    if (_LastDts) {
        const int64_t step = packet.dts + _Offset - *_LastDts;
        if (step < -kClockStep) _Offset = expected - packet.dts;
        if (step > 0 && step < kClockStep) _PictureTime = step;
    }
    // Jitter is squeezed in without moving the offset, which would stretch the recording a little each time.
    packet.dts = _LastDts ? std::max(packet.dts + _Offset, *_LastDts + 1) : packet.dts;
    packet.pts = std::max(packet.pts + _Offset, packet.dts);
    _LastDts = packet.dts;
}

RecorderSingle::RecorderSingle(const std::string& path, const AVCodecParameters& codec, AVRational time_base)
    : _TimeBase(IsPositive(time_base) ? time_base : kTransportTimeBase) {
    const auto check = [](int result, const char* failure) {
        if (result >= 0) return;
        throw Exception(Format("Recorder: %s, error description: %s", failure, AvErrorText(result).c_str()),
                        ErrorCode::AVFormatError, ZEL_HERE);
    };
    const std::string url = "file:" + path;

    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, "mpegts", url.c_str()),
          "Alloc output foramt  context failed");
    _Output.reset(output);
    output->flush_packets = 1;

    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream) throw Exception("Recorder: AVForamt new stream failed.", ErrorCode::AVFormatError, ZEL_HERE);
    stream->time_base = kTransportTimeBase;
    check(avcodec_parameters_copy(stream->codecpar, &codec), "parameters from context failed");

    check(avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE), "avio open failed");
    _File.reset(output->pb);
    check(avformat_write_header(output, nullptr), "Write Header Failed");
}

RecorderSingle::~RecorderSingle() {
    av_write_trailer(_Output.get());
}

void RecorderSingle::Write(const Packet& packet) {
    // A part begins with a key frame that a decoder can begin with, also where the stream's parameter sets came once
    // at its start, or in its description alone, as over RTSP. The transport stream's writer does so for H.264 and
    // HEVC, not for MPEG-4.
    const Packet own = (_KeyWritten ? packet : WithParameterSets(packet, *_Output->streams[0]->codecpar)).Clone();
    _KeyWritten |= packet.IsKey();
    own->stream_index = 0;
    av_packet_rescale_ts(own.Get(), _TimeBase, kTransportTimeBase);
    _Clock.Stamp(*own.Get());

    const int result = av_write_frame(_Output.get(), own.Get());
    if (result >= 0) return;
    // FFmpeg would go on refusing to write after the disk has room again.
    _File->error = 0;
    const std::string failure = "Recorder: Write packet failed, error description: " + AvErrorText(result);
    if (result != AVERROR(EINVAL)) throw Exception(failure, ErrorCode::AVFormatError, ZEL_HERE);
    LogError("%s", failure.c_str());
}

}  // namespace ZEL
