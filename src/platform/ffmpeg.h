/// FFmpeg's headers with C linkage, and its objects as owning types.
#pragma once

#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include "platform/owned.h"

namespace ZEL {

/// FFmpeg may replace the buffer that a custom I/O context was given, so the current one is freed.
inline void FreeCustomIoContext(AVIOContext* context) {
    av_freep(&context->buffer);
    avio_context_free(&context);
}

using BufferRef = Owned<AVBufferRef, av_buffer_unref>;
using CodecContext = Owned<AVCodecContext, avcodec_free_context>;
using CodecParameters = Owned<AVCodecParameters, avcodec_parameters_free>;
using CustomIoContext = Owned<AVIOContext, FreeCustomIoContext>;
using InputContext = Owned<AVFormatContext, avformat_close_input>;
using OpenedIoContext = Owned<AVIOContext, avio_closep>;
/// Does not own its I/O context: declare that before this, so that it is closed afterwards.
using OutputContext = Owned<AVFormatContext, avformat_free_context>;
using OwnedFrame = Owned<AVFrame, av_frame_free>;
using OwnedPacket = Owned<AVPacket, av_packet_free>;
using Scaler = Owned<SwsContext, sws_freeContext>;

/// What the packets of a stream are: codec, size, bit rate and parameter sets.
using SharedCodecParameters = std::shared_ptr<const AVCodecParameters>;

/// `AV_TIME_BASE_Q`, which is not valid C++.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

constexpr bool IsPositive(AVRational value) {
    return value.num > 0 && value.den > 0;
}

/// The rate that is assumed for a stream that states none.
constexpr AVRational kDefaultFrameRate{50, 1};

constexpr AVRational FrameRateOrDefault(AVRational rate) {
    return IsPositive(rate) ? rate : kDefaultFrameRate;
}

/// Passes on the result of an FFmpeg allocator, turning null into `std::bad_alloc`.
template <typename T>
T* Allocated(T* object) {
    if (!object) throw std::bad_alloc();
    return object;
}

/// A copy that outlives the stream or the codec that it came from.
inline std::shared_ptr<AVCodecParameters> CopyCodecParameters(const AVCodecParameters& source) {
    CodecParameters copy(Allocated(avcodec_parameters_alloc()));
    if (avcodec_parameters_copy(copy.get(), &source) < 0) throw std::bad_alloc();
    return copy;
}

inline std::shared_ptr<AVCodecParameters> CopyCodecParameters(const AVCodecContext& source) {
    CodecParameters copy(Allocated(avcodec_parameters_alloc()));
    if (avcodec_parameters_from_context(copy.get(), &source) < 0) throw std::bad_alloc();
    return copy;
}

/// Options for FFmpeg's open calls.
class Dictionary {
public:
    Dictionary(std::initializer_list<std::pair<const char*, std::string>> entries = {}) {
        for (const auto& [key, value] : entries) Set(key, value);
    }
    Dictionary(Dictionary&& other) noexcept : _Entries(std::exchange(other._Entries, nullptr)) {}
    Dictionary& operator=(Dictionary&& other) noexcept {
        std::swap(_Entries, other._Entries);
        return *this;
    }
    ~Dictionary() { av_dict_free(&_Entries); }

    Dictionary Copy() const {
        Dictionary copy;
        av_dict_copy(copy.Address(), _Entries, 0);
        return copy;
    }

    void Set(const char* key, const std::string& value) { av_dict_set(&_Entries, key, value.c_str(), 0); }
    AVDictionary** Address() { return &_Entries; }

private:
    AVDictionary* _Entries = nullptr;
};

}  // namespace ZEL
