#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "zelcommon/zel_texture_attributes.h"
#include "zelmuxer/zel_muxer_video.h"

namespace ZEL {

namespace Encoder {
class VEncoder;
}

/// One H.264 encoder joined to one output. Pictures come in as shared textures; encoding and writing each run on a
/// thread of their own. A remote output that fails is opened again until its peer is back.
///
/// One thread at a time pushes pictures. The other operations may be called from any thread but those of its callbacks.
class EncodeOutPipeline {
public:
    struct InitParameter {
        int device_index = 0;
        std::vector<uint64_t> shared_handles;  ///< In pool order. The textures may have any size and format.
        int width = 0;                         ///< Of the output; rounded down to even.
        int height = 0;
        int64_t bit_rate = 0;  ///< Constant quality when it is below 1.
        /// While `bit_rate` stands in for one that is still to be known: asked before each picture until it gives the
        /// rate to go on with, which the encoder then takes where it can (see `VEncoder::SetBitRate`).
        std::function<std::optional<int64_t>()> later_bit_rate;
        int64_t start_time = 0;       ///< Microseconds, taken off the position; may be `AV_NOPTS_VALUE`.
        AVRational frame_rate{0, 0};  ///< 50 when it is not positive.
        AVRational time_base{0, 0};   ///< Of the pictures' time stamps.
        /// The source keeps its own time and cannot wait, as a camera or a player does. See `PushFrame`.
        bool live = false;
        /// Cuts the opening short from another thread; construction then throws.
        std::stop_token cancel;

        std::function<void(int64_t)> position_callback;  ///< Whole seconds, when they change.
        std::function<void(int)> frame_rate_callback;    ///< Once a second.
        /// Each failure of the open output, on the muxer's thread. `HasFailed` tells whether it is final.
        StatusSink error_callback;
    };
    struct InitParameterInternalIO : InitParameter {
        std::string url;  ///< Or a file name.
    };
    struct InitParameterWebRtc : InitParameter {
        std::string url;
    };
    struct InitParameterCustomIO : InitParameter {
        Muxer::VMuxer::ByteSink sink;  ///< Receives MPEG-TS.
    };

    /// Each starts the encoder and opens the output, which a silent peer can delay by 5 s, or throws.
    explicit EncodeOutPipeline(const InitParameterInternalIO& parameter)
        : EncodeOutPipeline(parameter, parameter.url) {}
    explicit EncodeOutPipeline(const InitParameterWebRtc& parameter) : EncodeOutPipeline(parameter, parameter.url) {}
    explicit EncodeOutPipeline(const InitParameterCustomIO& parameter);
    /// WebRTC or internal I/O, as the URL says.
    EncodeOutPipeline(const InitParameter& parameter, const std::string& url);
    /// Stops.
    ~EncodeOutPipeline();

    /// Takes the picture out of its texture, which is free again on return; of the record only the keys change.
    /// When encoder or output fall behind, a live source loses pictures and never waits; any other source waits here.
    /// Asks for the later bit rate first.
    /// May throw when the record names no texture. Does nothing after the end.
    void PushFrame(const std::shared_ptr<TextureAttributes>& frame);

    /// Encodes and writes every picture pushed so far, then the trailer, and returns when the output is complete or
    /// has failed. `VMuxer::Stop` says how long a peer may take.
    void Stop();
    /// Discards what is under way and returns promptly, cutting short another thread's `PushFrame` or `Stop`.
    /// A file is still complete up to the last picture that was encoded.
    void Close();

    /// Whether the output has failed for good, as a file or a byte sink does. Set before the error callback is called.
    bool HasFailed() const { return _Failed; }
    int64_t GetPosition() const { return _Muxer->GetPosition(); }
    int GetCurrentFramerate() const { return _Muxer->GetCurrentFramerate(); }

private:
    void _InitializeEncoder(const InitParameter& parameter);
    void _TakeLaterBitRate();
    Muxer::VMuxer::InitParameter _MuxerParameter(const InitParameter& parameter, bool recovers);

    std::atomic<bool> _Failed = false;
    std::shared_ptr<Encoder::VEncoder> _Encoder;
    std::shared_ptr<Muxer::VMuxer> _Muxer;
    std::function<std::optional<int64_t>()> _LaterBitRate;  ///< The pushing thread's.
};

}  // namespace ZEL
