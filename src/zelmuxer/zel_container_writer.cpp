/*
 * Writes one video stream into a file, a network address or a caller's own `AVIOContext`. The
 * constructor does all the setup in order: context, stream, then output and header. `WritePacket`
 * shifts and rescales the stamps of each packet, and `Finish` or the destructor writes the trailer
 * and closes. FFmpeg calls that may block go through `_Limited`, which sets a deadline that
 * `_Interrupt` checks from inside FFmpeg. Time-outs and aborts are kept as flags and override the
 * call's own result.
 */
#include "zelmuxer/zel_container_writer.h"

#include <algorithm>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"

namespace ZEL::Muxer {
namespace {

constexpr std::chrono::milliseconds kPeerTimeout{5000};
/// Seven transport packets: many receivers cannot join one that is split between datagrams.
constexpr int kDatagramSize = 7 * 188;

std::string Failure(const char* what, int error) {
    return Format("VMuxer: %s, error description: %s", what, AvErrorText(error).c_str());
}

/// Empty when FFmpeg is to choose by the name.
std::string FormatFor(std::string_view url) {
    if (url.starts_with("rtmp://")) return "flv";
    if (url.starts_with("udp://")) return "mpegts";
    if (url.starts_with("rtsp://")) return "rtsp";
    return "";
}

bool CanHold(const AVOutputFormat& format, AVCodecID codec) {
    // MPEG-TS has no list to ask, and writes any other video as private data that no receiver can play.
    constexpr AVCodecID kTransportCodecs[] = {
        AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,  AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4,
        AV_CODEC_ID_VC1,  AV_CODEC_ID_DIRAC, AV_CODEC_ID_CAVS,       AV_CODEC_ID_AVS2,       AV_CODEC_ID_AVS3};
    if (std::string_view(format.name) == "mpegts") return std::ranges::count(kTransportCodecs, codec) > 0;
    return avformat_query_codec(&format, codec, FF_COMPLIANCE_NORMAL) != 0;
}

}  // namespace

ContainerWriter::ContainerWriter(const VMuxer::InitParameter& parameter, std::string url,
                                 std::shared_ptr<AVIOContext> custom_io)
    : _Url(std::move(url)), _TimeBase(parameter.TimeBase()), _CustomIo(std::move(custom_io)) {
    // Lives only as long as the constructor, so the token cancels the opening and not later
    // writes. If a stop was requested beforehand, the callback runs right here.
    const std::stop_callback on_cancel(parameter.cancel, [this] { Abort(); });
    _InitOutputContext();
    _AddStream(parameter);
    _Open();
}

ContainerWriter::~ContainerWriter() {
    // Comes before closing, so that the trailer does not wait for a peer that no longer answers.
    Abort();
    _Close();
}

// Gives each call its own time limit. The limit works only where `_Interrupt` is installed, which
// is for remote addresses. `_TimedOut` is not cleared here, so after one time-out later calls
// report `ETIMEDOUT` as well.
template <typename Call>
int ContainerWriter::_Limited(Call call) {
    _Deadline = Clock::now() + kPeerTimeout;
    const int result = call();
    // FFmpeg's RTSP output swallows the failure of an interrupted write.
    if (_TimedOut) return AVERROR(ETIMEDOUT);
    return _Aborted ? AVERROR_EXIT : result;
}

// FFmpeg polls this while it blocks, and a nonzero answer breaks the operation off. The earlier of
// the call's deadline and the one set by `Hurry` counts.
int ContainerWriter::_Interrupt(void* self) {
    auto& writer = *static_cast<ContainerWriter*>(self);
    if (Clock::now() > std::min(writer._Deadline, writer._LastDeadline.load())) writer._TimedOut = true;
    return writer._Aborted || writer._TimedOut;
}

void ContainerWriter::WritePacket(const Packet& packet, Stamps stamps) {
    // The first packet's pts becomes time zero. From a start of 9000 in 1/90000, a pts of 12600 is
    // written as 40 in milliseconds.
    if (!_Base) _Base = stamps.pts;
    const AVStream& stream = *_Context->streams[0];
    const auto rescale = [&](int64_t time) {
        return av_rescale_q(av_sat_sub64(time, *_Base), _TimeBase, stream.time_base);
    };

    // The stamps are changed on a clone, because `av_interleaved_write_frame` takes over the
    // reference it is given.
    const Packet copy = packet.Clone();
    copy->dts = rescale(stamps.dts);
    // A coarser time base can make neighbours equal.
    if (_LastDts) copy->dts = std::max(copy->dts, av_sat_add64(*_LastDts, 1));
    _LastDts = copy->dts;
    // Raising the dts may lift it above the pts, which muxers reject. If two packets both land on
    // dts 40, the second gets 41, and its pts is raised to at least 41.
    copy->pts = std::max(rescale(stamps.pts), copy->dts);
    // One frame's length: at 25 frames per second and a time base of 1/1000, this is 40.
    copy->duration = av_rescale_q(1, av_inv_q(stream.avg_frame_rate), stream.time_base);
    copy->stream_index = 0;
    copy->pos = -1;

    const int result = _Limited([&] { return av_interleaved_write_frame(_Context.get(), copy.Get()); });
    if (result >= 0 || _Aborted) return;
    const std::string text = Failure("Write packet failed", result);
    // An invalid argument costs only this packet and is logged; other errors end the writing with
    // an exception.
    if (result != AVERROR(EINVAL)) throw Exception(text, ErrorCode::AVFormatError, ZEL_HERE);
    LogError("%s", text.c_str());
}

void ContainerWriter::Finish() {
    if (const int result = _Close(); result < 0 && !_Aborted) {
        throw Exception(Failure("Write trailer failed", result), ErrorCode::AVFormatError, ZEL_HERE);
    }
}

void ContainerWriter::Hurry() {
    // The deadline can only move closer. A call at second 10 sets 15, and another at second 12
    // leaves it there.
    _LastDeadline = std::min(_LastDeadline.load(), Clock::now() + kPeerTimeout);
}

void ContainerWriter::_InitOutputContext() {
    // A caller's own output has no name to go by, so it always gets MPEG-TS.
    const std::string format = _CustomIo ? "mpegts" : FormatFor(_Url);
    AVFormatContext* context = nullptr;
    const int result =
        avformat_alloc_output_context2(&context, nullptr, format.empty() ? nullptr : format.c_str(), _Url.c_str());
    if (result < 0) {
        throw Exception(Failure("Alloc output foramt  context failed", result) + ", out format name: " + format +
                            ", out filename: " + _Url,
                        ErrorCode::AVFormatError, ZEL_HERE);
    }
    _Context.reset(context);
    // Has to be in place before `_Open`, which passes it to `avio_open2`.
    if (IsRemoteUrl(_Url)) _Context->interrupt_callback = {_Interrupt, this};
    // `_Open` then opens nothing and `_Io` stays empty, so `_Close` leaves the caller's context
    // open.
    if (_CustomIo) {
        _Context->pb = _CustomIo.get();
        _Context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
}

void ContainerWriter::_AddStream(const VMuxer::InitParameter& parameter) {
    if (!parameter.stream) throw Exception("VMuxer: No stream parameters", ErrorCode::InvalidParamError, ZEL_HERE);
    const AVCodecID codec = parameter.stream->codec_id;
    if (!CanHold(*_Context->oformat, codec)) {
        throw Exception(Format("VMuxer: %s can not be written as %s", avcodec_get_name(codec), _Context->oformat->name),
                        ErrorCode::Unsupported, ZEL_HERE);
    }

    AVStream* stream = avformat_new_stream(_Context.get(), nullptr);
    if (!stream) throw Exception("VMuxer: AVForamt new stream failed.", ErrorCode::AVFormatError, ZEL_HERE);
    if (const int result = avcodec_parameters_copy(stream->codecpar, parameter.stream.get()); result < 0) {
        throw Exception(Failure("parameters from context failed", result), ErrorCode::AVFormatError, ZEL_HERE);
    }
    stream->codecpar->codec_tag = 0;  // It belongs to the container that the stream came from.
    stream->sample_aspect_ratio = stream->codecpar->sample_aspect_ratio;
    stream->avg_frame_rate = parameter.FrameRate();
    // Only a proposal: writing the header may replace it, for example with milliseconds for FLV.
    // `WritePacket` therefore reads the stream's time base afresh.
    stream->time_base = av_inv_q(parameter.FrameRate());
}

void ContainerWriter::_Open() {
    // Formats with `AVFMT_NOFILE`, such as RTSP, make their own connection while the header is
    // written.
    if (!_CustomIo && !(_Context->oformat->flags & AVFMT_NOFILE)) {
        Dictionary options;
        if (_Url.starts_with("udp://")) options.Set("pkt_size", std::to_string(kDatagramSize));
        const int result = _Limited([&] {
            return avio_open2(&_Context->pb, _Url.c_str(), AVIO_FLAG_WRITE, &_Context->interrupt_callback,
                              options.Address());
        });
        // Taken over before the result is checked, because `_Limited` can report a time-out or
        // abort although the output was opened.
        _Io.reset(_Context->pb);
        if (result < 0) throw Exception(Failure("avio open failed", result), ErrorCode::AVFormatError, ZEL_HERE);
    }

    Dictionary options;
    if (_Url.starts_with("rtsp://")) {
        options.Set("rtsp_transport", "tcp");
        LogInfo("VMuxerInternalIO: rtsp use tcp transport.");
    }
    const int result = _Limited([&] {
        const int written = avformat_write_header(_Context.get(), options.Address());
        // Uses FFmpeg's own result: if the header was written but `_Limited` reports an abort, the
        // trailer is still due.
        _NeedsTrailer = written >= 0;
        return written;
    });
    if (result < 0) {
        // The destructor does not run for a constructor that throws, so the closing has to happen
        // here.
        _Close();
        throw Exception(Failure("Write Header Failed", result), ErrorCode::AVFormatError, ZEL_HERE);
    }
}

// Can be called again: the trailer flag is cleared on first use and the pointers are empty
// afterwards, so the destructor finds nothing left to do after `Finish`.
int ContainerWriter::_Close() {
    return _Limited([this] {
        // Some formats give up their connections and buffers only here, so it is due after a failed write too.
        const int trailer = std::exchange(_NeedsTrailer, false) ? av_write_trailer(_Context.get()) : 0;
        _Context.reset();
        // The output is closed after the trailer has been written through it. `release` gives up
        // ownership because `avio_close` frees the context itself. A trailer failure takes
        // precedence over a closing failure.
        const int closed = avio_close(_Io.release());
        return trailer < 0 ? trailer : closed;
    });
}

}  // namespace ZEL::Muxer
