#include "dirododiz/outputs/zel_push_output.h"

#include <utility>

#include "dirododiz/outputs/zel_output_encoding.h"

namespace ZEL {

namespace {

constexpr int64_t kPlaybackBitRate = 5'000'000;

EncodeOutPipeline::InitParameter WithCallbacks(EncodeOutPipeline::InitParameter parameter, const PushRequest& request,
                                               const std::stop_token& abort) {
    parameter.error_callback = request.on_error;
    parameter.cancel = abort;
    return parameter;
}

}  // namespace

EncodeOutPipeline::InitParameter PushParameter(const OutputSource& source, int64_t bit_rate, uint32_t max_frame_rate,
                                               std::function<Demuxer::StreamParameters()> major_now) {
    const Demuxer::StreamParameters& stream = source.major;
    EncodeOutPipeline::InitParameter parameter =
        ComposedParameter(source.device_index, source.pool->Handles(), stream, bit_rate);
    parameter.frame_rate = OutputFrameRate(max_frame_rate, stream.frame_rate);
    parameter.live = true;
    if (source.kind == OutputSource::Kind::Playback) {
        parameter.width = stream.width;
        parameter.height = stream.height;
        parameter.bit_rate = kPlaybackBitRate;
    } else if (major_now) {
        parameter.later_bit_rate = MeasuredSourceBitRate(bit_rate, stream, std::move(major_now));
    }
    return parameter;
}

PushOutput::PushOutput(const OutputSource& source, const PushRequest& request,
                       const std::atomic<uint32_t>& max_frame_rate, const std::stop_token& abort,
                       std::function<Demuxer::StreamParameters()> major_now)
    : PushOutput(source, request, max_frame_rate,
                 WithCallbacks(PushParameter(source, request.bit_rate, max_frame_rate, std::move(major_now)), request,
                               abort)) {}

PushOutput::PushOutput(const OutputSource& source, const PushRequest& request,
                       const std::atomic<uint32_t>& max_frame_rate, const EncodeOutPipeline::InitParameter& parameter)
    : _Pool(source.pool),
      _StreamRate(source.major.frame_rate),
      _MaxFrameRate(max_frame_rate),
      _OnError(request.on_error),
      _Output(parameter, request.url),
      _CloseOnAbort(parameter.cancel, request.url, _Output),
      _Feed(*_Pool, _Output, parameter) {
    _Pool->SetActive(true);
    _Thread = Thread("zel-push", [this] { _PushThread(); });
}

PushOutput::~PushOutput() {
    _Running = false;
    _Thread.Join();
    _Output.Stop();
}

void PushOutput::_PushThread() {
    // A pool that nobody empties would stop the picture in the window.
    const ScopeExit switch_off([this] { _Pool->SetActive(false); });
    const auto move_one = [this] {
        const uint32_t limit = _MaxFrameRate;
        return _Feed.MoveOne(IsLimiting(limit, _StreamRate) ? limit : 0);
    };
    try {
        while (_Running && !_Output.HasFailed()) move_one();
        // What was composed before the stop belongs to the output.
        for (int left = TexturePool::kSize; left > 0 && move_one(); --left) {
        }
    } catch (...) {
        ReportCurrentException(_OnError);
    }
}

}  // namespace ZEL
