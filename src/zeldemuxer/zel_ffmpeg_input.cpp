/*
 * Wraps FFmpeg's calls for opening and describing an input, and turns their negative results into
 * exceptions that carry FFmpeg's error text. An input passes from `OpenInput` through
 * `FindStreamInfo` and `FindVideoStream` to `DescribeStream`, each relying on what the one before
 * filled in. Nothing is kept between calls.
 */
#include "zeldemuxer/zel_ffmpeg_input.h"

#include "zelcommon/zel_exception.h"

namespace ZEL::Demuxer {
namespace {

std::string Describe(int error) {
    return ", error description: " + AvErrorText(error);
}

}  // namespace

// The callback holds only the event's address, which FFmpeg hands back as the opaque pointer; a
// nonzero result aborts the blocking call.
AVIOInterruptCB InterruptOn(Event& stop) {
    return {[](void* event) -> int { return static_cast<Event*>(event)->IsSet(); }, &stop};
}

void ThrowIfInterrupted(const Event& stop) {
    if (stop.IsSet()) throw Exception("VDemuxer: interrupt", ErrorCode::AVFormatError, ZEL_HERE);
}

void ThrowOpenFailure(const std::string& url, int error) {
    ThrowOpenFailure(url, AvErrorText(error));
}

void ThrowOpenFailure(const std::string& url, const std::string& reason) {
    throw Exception("VDemuxer: Open file " + url + " failed, error description: " + reason, ErrorCode::AVFormatError,
                    ZEL_HERE);
}

// The bytes are copied into memory that the packet owns. Without parameter sets the packet stays
// as it is.
void AttachParameterSets(AVPacket& packet, const AVCodecParameters& codec) {
    if (codec.extradata_size == 0) return;
    uint8_t* side_data = av_packet_new_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, codec.extradata_size);
    std::copy_n(codec.extradata, codec.extradata_size, Allocated(side_data));
}

InputContext OpenInput(const std::string& url, Dictionary options, AVIOInterruptCB interrupt, AVIOContext* source,
                       const AVInputFormat* format) {
    AVFormatContext* input = avformat_alloc_context();
    if (!input) throw Exception("Alloc avformat context failed", ErrorCode::OutOfMemory, ZEL_HERE);
    input->interrupt_callback = interrupt;
    // A `pb` set before opening makes FFmpeg read from it and leave closing it to the caller; with
    // null, FFmpeg opens the URL itself.
    input->pb = source;
    // On failure this frees the context.
    const int result = avformat_open_input(&input, url.c_str(), format, options.Address());
    if (result < 0) ThrowOpenFailure(url, result);
    return InputContext(input);
}

void FindStreamInfo(AVFormatContext& input) {
    if (const int result = avformat_find_stream_info(&input, nullptr); result < 0) {
        throw Exception("VDemuxer: Cannot find input stream information" + Describe(result), ErrorCode::AVFormatError,
                        ZEL_HERE);
    }
}

AVStream& FindVideoStream(AVFormatContext& input) {
    // FFmpeg passes over streams it has no decoder for only when given a place to return one; the
    // decoder itself is not used.
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0) {
        throw Exception("VDemuxer: Cannot find video stream" + Describe(index), ErrorCode::AVFormatError, ZEL_HERE);
    }
    return *input.streams[index];
}

StreamParameters DescribeStream(const AVFormatContext& input, const AVStream& stream) {
    if (!IsPositive(stream.time_base)) {
        throw Exception("VDemuxer: parse error, timebase num or den is 0", ErrorCode::AVCodecError, ZEL_HERE);
    }
    if (stream.codecpar->width < 1 || stream.codecpar->height < 1) {
        throw Exception("VDemuxer: parse error, width or height is 0", ErrorCode::AVCodecError, ZEL_HERE);
    }
    // -1 stands for unknown. The start time stays in microseconds, while the duration is cut to
    // whole seconds: 12,700,000 becomes 12.
    return {.start_time = input.start_time == AV_NOPTS_VALUE ? -1 : input.start_time,
            .duration = input.duration == AV_NOPTS_VALUE ? -1 : input.duration / AV_TIME_BASE,
            .bit_rate = input.bit_rate > 0 ? input.bit_rate : kDefaultBitRate,
            .width = stream.codecpar->width,
            .height = stream.codecpar->height,
            .time_base = stream.time_base,
            .frame_rate = FrameRateOrDefault(stream.avg_frame_rate),
            .codec = CopyCodecParameters(*stream.codecpar)};
}

// Another error also counts as the end once the byte source is exhausted. `pb` is null for formats
// that do their own input.
bool IsEndOfInput(const AVFormatContext& input, int error) {
    return error == AVERROR_EOF || (input.pb && avio_feof(input.pb));
}

}  // namespace ZEL::Demuxer
