#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "dirododiz/outputs/zel_output_thread.h"
#include "dirododiz/zel_decode_render_pipeline.h"
#include "dirododiz/zel_encode_out_pipeline.h"

namespace ZEL {

/// Decodes one source, draws the flight display into it and encodes the result into one output. The output opens when
/// the source has; from then on a worker moves every composed picture across.
///
/// Any thread may call any operation. So may the callbacks, except that they must neither stop nor destroy it.
class TranscodePipeline {
public:
    /// Every callback may be empty.
    struct InitParameter {
        /// The pipeline sets its frame-output mode and its handles callback. Its status callback also hears of an
        /// output that cannot be opened.
        DecodeRenderPipeline::InitParameter source;
        std::function<void(int64_t)> position_callback;
        std::function<void(int)> frame_rate_callback;
        StatusSink error2_callback;               ///< Failures of encoding and writing.
        std::function<void()> finished_callback;  ///< Once, when an output that was open is complete.
    };
    struct InitParameterInternalIO : InitParameter {
        std::string output_url;
        int64_t bit_rate = 0;  ///< Below 1 for the major input's: see `SourceBitRate`.
    };
    struct InitParameterCustomIO : InitParameter {
        std::string output_format;
        Muxer::VMuxer::ByteSink sink;
    };

    /// Each starts the work, or throws `InvalidParamError`.
    explicit TranscodePipeline(const InitParameterInternalIO& parameter);
    explicit TranscodePipeline(const InitParameterCustomIO& parameter);
    ~TranscodePipeline() { Stop(); }

    /// Returns promptly, in every state, when the output is closed. No callback follows.
    void Stop();
    void Pause(bool pause);

    DecodeRenderPipeline& DecodeRender() const { return *_DecodeRender; }
    int64_t GetDuration() const { return _Duration; }
    int64_t GetPosition() const;
    int GetCurrentFramerate() const;

private:
    void _ParameterCheck() const;
    void _InitializeDecodeRenderPipeline(FrameOutputMode mode);
    void _OnSharedHandles(const std::vector<uint64_t>& handles);
    EncodeOutPipeline::InitParameter _OutputParameter(const std::vector<uint64_t>& handles) const;
    std::shared_ptr<EncodeOutPipeline> _InitializeEncodeOutPipeline(
        const EncodeOutPipeline::InitParameter& parameter) const;
    void _TranscodeThread(const EncodeOutPipeline::InitParameter& parameter, const std::stop_token& abort);
    void _WaitWhilePaused();

    const InitParameter _Parameter;
    const std::string _OutputUrl;  ///< Empty for a byte sink.
    const int64_t _BitRate = 0;
    const Muxer::VMuxer::ByteSink _Sink;
    bool _Live = false;

    std::stop_source _Stopping;
    Event _Resumed;
    std::atomic<int64_t> _Duration = -1;
    std::shared_ptr<DecodeRenderPipeline> _DecodeRender;
    Guarded<std::shared_ptr<EncodeOutPipeline>> _Output;
    OutputThread _Worker;
};

}  // namespace ZEL
