/// The steps of opening an input with FFmpeg. Each throws an `Exception` that says what went wrong.
#pragma once

#include <string>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL::Demuxer {

/// Makes FFmpeg's blocking calls return once the event is set. The event must outlive whatever is given this.
AVIOInterruptCB InterruptOn(Event& stop);

void ThrowIfInterrupted(const Event& stop);

/// What a stream is taken to carry while the container states nothing, in bits per second.
constexpr int64_t kDefaultBitRate = 5'000'000;

[[noreturn]] void ThrowOpenFailure(const std::string& url, int error);
[[noreturn]] void ThrowOpenFailure(const std::string& url, const std::string& reason);

/// Gives the packet the stream's parameter sets as side data, for a decoder that was made before they were known.
void AttachParameterSets(AVPacket& packet, const AVCodecParameters& codec);

/// With `source`, the bytes come from there and the URL is only a name. Without `format`, that is guessed.
InputContext OpenInput(const std::string& url, Dictionary options = {}, AVIOInterruptCB interrupt = {},
                       AVIOContext* source = nullptr, const AVInputFormat* format = nullptr);

/// Reads ahead until the streams are known. The packets read are kept for `av_read_frame`.
void FindStreamInfo(AVFormatContext& input);

/// The best video stream that there is a decoder for.
AVStream& FindVideoStream(AVFormatContext& input);

StreamParameters DescribeStream(const AVFormatContext& input, const AVStream& stream);

/// Whether this failure of `av_read_frame` means that nothing more will come.
bool IsEndOfInput(const AVFormatContext& input, int error);

}  // namespace ZEL::Demuxer
