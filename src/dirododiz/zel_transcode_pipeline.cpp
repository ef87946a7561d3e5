/*
 * Runs one transcode from source to output. Construction checks the parameters and starts decoding
 * and rendering; the render side then calls back with its shared picture handles, and at that
 * point the output is opened and the worker started. The worker moves pictures from the render
 * pool to the output until the input has ended and the pool is drained, or until the output fails.
 * Other threads stop, pause and query meanwhile, so the output sits behind a guard and one stop
 * source reaches the pause wait and the output alike.
 */
#include "dirododiz/zel_transcode_pipeline.h"

#include <utility>

#include "dirododiz/outputs/zel_output_encoding.h"
#include "dirododiz/outputs/zel_picture_feed.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"

namespace ZEL {

namespace {

// A paused worker looks for a stop request at this interval.
constexpr std::chrono::milliseconds kPausePoll{10};

}  // namespace

TranscodePipeline::TranscodePipeline(const InitParameterInternalIO& parameter)
    : _Parameter(parameter), _OutputUrl(parameter.output_url), _BitRate(parameter.bit_rate) {
    _ParameterCheck();
    if (_OutputUrl.empty()) throw Exception("The output URL cannot be empty", ErrorCode::InvalidParamError, ZEL_HERE);
    // Only a network output selects the mode that also displays; a file path is just encoded.
    _InitializeDecodeRenderPipeline(IsNetworkUrl(_OutputUrl) ? FrameOutputMode::EncodeAndDisplay
                                                             : FrameOutputMode::Encode);
}

TranscodePipeline::TranscodePipeline(const InitParameterCustomIO& parameter)
    : _Parameter(parameter), _Sink(parameter.sink) {
    _ParameterCheck();
    if (parameter.output_format.empty()) {
        throw Exception("The output format cannot be empty", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    _InitializeDecodeRenderPipeline(FrameOutputMode::Encode);
}

void TranscodePipeline::Stop() {
    // Comes first because it ends a pause and, as the output's cancel token, an opening still in
    // progress.
    _Stopping.request_stop();
    // The render thread starts the worker, so it has to be gone before the worker can be joined.
    _DecodeRender->Stop();
    _Worker.Join();
    // From here on the position and frame rate getters return 0 again, as they did before the
    // output opened.
    _Output.Set(nullptr);
}

// Holds back the worker alone, which looks at the event between two moves; the decoding side is
// not told.
void TranscodePipeline::Pause(bool pause) {
    if (pause) {
        _Resumed.Reset();
    } else {
        _Resumed.Set();
    }
}

int64_t TranscodePipeline::GetPosition() const {
    return _Output.With([](const auto& output) { return output ? output->GetPosition() : 0; });
}

int TranscodePipeline::GetCurrentFramerate() const {
    return _Output.With([](const auto& output) { return output ? output->GetCurrentFramerate() : 0; });
}

void TranscodePipeline::_ParameterCheck() const {
    if (_Parameter.source.major_url.empty() && _Parameter.source.sub_url.empty()) {
        throw Exception("Two input sources cannot be empty at the same time", ErrorCode::InvalidParamError, ZEL_HERE);
    }
}

void TranscodePipeline::_InitializeDecodeRenderPipeline(FrameOutputMode mode) {
    DecodeRenderPipeline::InitParameter source = _Parameter.source;
    source.frame_output_mode = mode;
    source.on_shared_handles = [this](const std::vector<uint64_t>& handles) { _OnSharedHandles(handles); };
    // Settled before the start, because the render thread may call _OnSharedHandles at once, and
    // that call reads _Live and starts a worker that waits on _Resumed.
    _Live = source.IsLive();
    _Resumed.Set();
    _DecodeRender = DecodeRenderPipeline::CreateInstance(std::move(source));
    _DecodeRender->Start();
}

void TranscodePipeline::_OnSharedHandles(const std::vector<uint64_t>& handles) {
    _Duration = _DecodeRender->MajorParameters().duration;
    const EncodeOutPipeline::InitParameter parameter = _OutputParameter(handles);
    try {
        _Output.Set(_InitializeEncodeOutPipeline(parameter));
    } catch (const std::exception& error) {
        // A stop cancels the opening through the token, so its failure is expected: it is not
        // reported, and no worker starts.
        if (_Stopping.stop_requested()) return;
        Print("_InitializeEncodeOutPipeline: %s\n", error.what());
        throw;
    }
    // The output is stored before this, since the worker fetches it first. The parameter is
    // captured by value because it is a local of this call.
    _Worker.Start("zel-transcode",
                  [this, parameter](const std::stop_token& abort) { _TranscodeThread(parameter, abort); });
}

EncodeOutPipeline::InitParameter TranscodePipeline::_OutputParameter(const std::vector<uint64_t>& handles) const {
    const Demuxer::StreamParameters stream = _DecodeRender->MajorParameters();
    EncodeOutPipeline::InitParameter parameter =
        ComposedParameter(_Parameter.source.device_index, handles, stream, _BitRate);
    // A file states its rate truly.
    if (_Live) {
        // The callback fetches the parameters anew, whereas the stream passed beside it is a
        // snapshot from the opening.
        parameter.later_bit_rate =
            MeasuredSourceBitRate(_BitRate, stream, [this] { return _DecodeRender->MajorParameters(); });
    }
    parameter.start_time = stream.start_time;
    parameter.live = _Live;
    parameter.cancel = _Stopping.get_token();
    parameter.position_callback = _Parameter.position_callback;
    parameter.frame_rate_callback = _Parameter.frame_rate_callback;
    parameter.error_callback = _Parameter.error2_callback;
    return parameter;
}

std::shared_ptr<EncodeOutPipeline> TranscodePipeline::_InitializeEncodeOutPipeline(
    const EncodeOutPipeline::InitParameter& parameter) const {
    // An empty URL can only mean a byte sink, because the other constructor rejects it.
    if (!_OutputUrl.empty()) return std::make_shared<EncodeOutPipeline>(parameter, _OutputUrl);
    return std::make_shared<EncodeOutPipeline>(EncodeOutPipeline::InitParameterCustomIO{parameter, _Sink});
}

void TranscodePipeline::_TranscodeThread(const EncodeOutPipeline::InitParameter& parameter,
                                         const std::stop_token& abort) {
    const std::shared_ptr<EncodeOutPipeline> output = _Output.Get();
    const CloseOnAbort close_on_abort(abort, _OutputUrl, *output);
    PictureFeed feed(*_DecodeRender->Pool(), *output, parameter);
    while (!output->HasFailed()) {
        _WaitWhilePaused();
        // Asked first, because the last pictures may be queued between an empty pool and this question.
        const bool ended = _DecodeRender->HasRenderEnded();
        try {
            // An empty pool ends the loop only if rendering had ended before the attempt. If it
            // ends in between, the next pass sees that and drains what is left.
            if (!feed.MoveOne() && ended) break;
        } catch (...) {
            ReportCurrentException(_Parameter.error2_callback);
        }
    }
    // Nobody would take the pictures of a source that went on after its output failed.
    if (output->HasFailed()) _DecodeRender->Stop();
    output->Stop();
    if (_Parameter.finished_callback) _Parameter.finished_callback();
}

// Without the look at the stop request, joining a paused worker would hang.
void TranscodePipeline::_WaitWhilePaused() {
    while (!_Resumed.WaitFor(kPausePoll) && !_Stopping.stop_requested()) {
    }
}

}  // namespace ZEL
