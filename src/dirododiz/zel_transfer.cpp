/*
 * Copies packets from one or two inputs to their outputs, each stream on a thread of its own. A
 * thread opens its input, then its output, and moves packets until the input ends, the output
 * fails for good or a stop is requested. The threads share the stop source and a running count, by
 * which the last one to leave reports the end. Inputs and outputs are published through guards, so
 * the getters can be asked before either exists.
 */
#include "dirododiz/zel_transfer.h"

#include <utility>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"
#include "zelmuxer/zel_muxer_reconnecting.h"

namespace ZEL {

namespace {

// The longest wait for a packet before the loop looks again at the stop request, the failure flag
// and the end of the input.
constexpr std::chrono::milliseconds kPacketWait{100};

bool IsLive(const Demuxer::DemuxerManager& input) {
    return input.GetProtocolClass() != Demuxer::ProtocolClass::File;
}

}  // namespace

Transfer::Transfer(InitParameterInternalIO parameter) : _Parameter(std::move(parameter)) {
    if (_Parameter.major_url.empty() && _Parameter.sub_url.empty()) {
        throw Exception("both major_url and sub_url was empty", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    LogInfo("DecodeRenderPipeline: check url complete");

    const bool has_sub = !_Parameter.sub_url.empty();
    // Set in full before a thread starts. If it were counted up thread by thread, a first one that
    // failed at once could reach zero and pass for the last.
    _Running = has_sub ? 2 : 1;
    _Major.thread.Start("zel-copy-hd", [this](const std::stop_token& abort) { _StreamThread(_Major, abort); });
    if (has_sub) _Sub.thread.Start("zel-copy-sd", [this](const std::stop_token& abort) { _StreamThread(_Sub, abort); });
}

void Transfer::Stop() {
    // One deadline for both joins, so that two slow threads do not add up their waits.
    const OutputThread::Deadline deadline = OutputThread::PartingDeadline();
    _Stopping.request_stop();
    _Major.thread.Join(deadline);
    _Sub.thread.Join(deadline);
    _Major.output.Set(nullptr);
}

int64_t Transfer::GetDuration() const {
    if (_Parameter.major_url.empty()) return 0;
    // Not opened yet gives -1, in contrast to the 0 for no major input at all.
    const auto input = _Major.input.Get();
    return input ? input->GetDuration() : -1;
}

int64_t Transfer::GetPosition() const {
    return _Major.output.With([](const auto& output) { return output ? output->GetPosition() : 0; });
}

int Transfer::GetCurrentFramerate() const {
    return _Major.output.With([](const auto& output) { return output ? output->GetCurrentFramerate() : 0; });
}

void Transfer::_StreamThread(Stream& stream, const std::stop_token& abort) {
    try {
        _Copy(stream, abort);
    } catch (...) {
        // Failures after a stop request are its consequence and are not reported. Catching here
        // also makes sure that the count below is reached.
        if (!_Stopping.stop_requested()) ReportCurrentException(_Parameter.error_callback, kStdExceptionPrefix);
    }
    Print("%s exit\n", stream.major ? "MajorThread" : "SubThread");
    // Decrement and test are one atomic step, so exactly one thread sees zero.
    const bool last = --_Running == 0;
    // An output stays set after its copy has ended, which is how this tells that one was opened.
    if (last && (_Major.output.Get() || _Sub.output.Get()) && _Parameter.end_callback) _Parameter.end_callback();
}

void Transfer::_Copy(Stream& stream, const std::stop_token& abort) {
    const auto input =
        Demuxer::DemuxerManager::CreateInstance({.url = stream.major ? _Parameter.major_url : _Parameter.sub_url,
                                                 .start_position = _Parameter.start_position,
                                                 .end_position = _Parameter.end_position});
    // Registered before the start, so that a stop can reach an input that is still starting.
    const std::stop_callback stop_input(_Stopping.get_token(), [&] { input->Stop(); });
    input->Start();
    if (_Stopping.stop_requested()) return;
    stream.input.Set(input);

    // Live packets would pile up in an input that nobody reads any more.
    const ScopeExit stop_live_input([&] {
        if (IsLive(*input)) input->Stop();
    });
    const std::shared_ptr<Muxer::VMuxer> output = _OpenOutput(stream, *input, abort);
    const CloseOnAbort close_on_abort(abort, _OutputUrl(stream), *output);
    // Runs before the two guards above are released, in reverse order of declaration. An abort can
    // therefore still close an output that blocks while it completes, and a live input is stopped
    // last.
    const ScopeExit complete([&] { output->Stop(); });
    stream.output.Set(output);
    if (stream.major && _Parameter.error_callback) _Parameter.error_callback(ErrorCode::Ok, "");

    while (!_Stopping.stop_requested() && !stream.failed) {
        if (Packet packet = input->GetLatestPacket(kPacketWait)) {
            output->PushPacket(std::move(packet));
        } else if (input->IsEndOfInput()) {
            break;
        }
    }
}

std::shared_ptr<Muxer::VMuxer> Transfer::_OpenOutput(Stream& stream, const Demuxer::DemuxerManager& input,
                                                     const std::stop_token& abort) const {
    const Demuxer::StreamParameters source = input.GetParameters();
    const auto on_error = [this, &stream](ErrorCode code, const std::string& text) {
        // A remote output is left to the reconnecting muxer, so its errors do not end the copy; an
        // error of a local one does.
        stream.failed = !IsRemoteUrl(_OutputUrl(stream));
        if (_Parameter.error2_callback) _Parameter.error2_callback(code, text);
    };
    const Muxer::VMuxer::InitParameter parameter{
        .stream = source.codec,
        .frame_rate = source.frame_rate,
        .time_base = source.time_base,
        .start_time = source.start_time,
        .live = IsLive(input),
        .cancel = abort,
        .position_callback = stream.major ? _Parameter.position_callback : nullptr,
        .frame_rate_callback = stream.major ? _Parameter.frame_rate_callback : nullptr,
        .error_callback = on_error};
    return std::make_shared<Muxer::ReconnectingMuxer>(parameter, _OutputUrl(stream));
}

const std::string& Transfer::_OutputUrl(const Stream& stream) const {
    return stream.major ? _Parameter.major_output_url : _Parameter.sub_output_url;
}

}  // namespace ZEL
