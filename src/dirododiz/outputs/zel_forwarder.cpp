#include "dirododiz/outputs/zel_forwarder.h"

#include <utility>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"
#include "zelmuxer/zel_muxer_reconnecting.h"

namespace ZEL {

namespace {

constexpr std::chrono::milliseconds kStreamPoll{20};

}  // namespace

Forwarder::Forwarder(InitParameter parameter) : _Parameter(std::move(parameter)), _Packets(/*live=*/true) {
    _Thread.Start(_Parameter.major ? "zel-forward-hd" : "zel-forward-sd",
                  [this](const std::stop_token& abort) { _ForwardThread(abort); });
}

void Forwarder::Finish() {
    _Finishing.Set();
    _Released.Set();
    _Packets.Finish();
}

void Forwarder::_ForwardThread(const std::stop_token& abort) {
    const ScopeExit refuse_packets([this] { _Packets.Discard(); });
    _Released.Wait();
    const std::optional<Demuxer::StreamParameters> stream = _WaitForStream();
    if (!stream) return;

    if (_Parameter.reencode) {
        _Reencode(*stream, *_Parameter.reencode, abort);
    } else if (!_Parameter.major && stream->codec->codec_id != AV_CODEC_ID_H264) {
        _Reencode(*stream, {.width = stream->width, .height = stream->height}, abort);
    } else if (_Parameter.forwards_packets) {
        _ForwardPackets(*stream, abort);
    }
}

std::optional<Demuxer::StreamParameters> Forwarder::_WaitForStream() {
    if (_Finishing.IsSet()) return std::nullopt;
    if (_Parameter.route.in_url.empty()) {
        _OnOpenFailed(ErrorCode::InvalidParamError, "DirectForwardingPipeline: this output has no input");
        return std::nullopt;
    }
    do {
        Demuxer::StreamParameters stream = _Parameter.route.stream();
        if (stream.codec) return stream;
    } while (!_Finishing.WaitFor(kStreamPoll));
    return std::nullopt;
}

void Forwarder::_ForwardPackets(const Demuxer::StreamParameters& stream, const std::stop_token& abort) {
    const std::string& url = _Parameter.route.out_url;
    const StatusSink open_failed = [this](ErrorCode code, const std::string& text) { _OnOpenFailed(code, text); };
    std::optional<Muxer::ReconnectingMuxer> muxer;
    try {
        muxer.emplace(
            Muxer::VMuxer::InitParameter{.stream = stream.codec,
                                         .frame_rate = stream.frame_rate,
                                         .time_base = stream.time_base,
                                         .live = true,
                                         .cancel = abort,
                                         .error_callback = _WriteFailureSink()},
            url, Muxer::ReconnectingMuxer::Events{.reopened = [this] { _OnOpened(); }, .reopen_failed = open_failed});
    } catch (...) {
        if (!abort.stop_requested()) ReportCurrentException(open_failed);
        return;
    }
    const CloseOnAbort close_on_abort(abort, url, *muxer);
    _OnOpened();
    while (Packet packet = _Packets.Pop()) muxer->PushPacket(std::move(packet));
    muxer->Stop();
}

void Forwarder::_Reencode(const Demuxer::StreamParameters& stream, const ReencodeTarget& target,
                          const std::stop_token& abort) {
    try {
        Reencoder reencoder({.major = _Parameter.major,
                             .network_input = _Parameter.network_input,
                             .device_index = _Parameter.device_index,
                             .stream = stream,
                             .stream_now = _Parameter.route.stream,
                             .target = target,
                             .url = _Parameter.route.out_url,
                             .error_callback = _WriteFailureSink(),
                             .abort = abort});
        _Parameter.status_callback(ErrorCode::Ok, "Ok");
        reencoder.Run(_Packets);
    } catch (...) {
        if (!abort.stop_requested()) ReportCurrentException(_Parameter.status_callback, kStdExceptionPrefix);
    }
}

void Forwarder::_OnOpened() const {
    Print("--------------------------No exception, %s creat success!\n", _MuxerName());
    if (_Parameter.route.callback) _Parameter.route.callback(ErrorCode::Ok, "Ok");
}

void Forwarder::_OnOpenFailed(ErrorCode code, const std::string& text) const {
    Print("--------------------------Catch %s, %s creat faile!\n",
          code == ErrorCode::Unknown ? "exception" : "Exception", _MuxerName());
    if (_Parameter.route.callback) _Parameter.route.callback(code, text);
}

StatusSink Forwarder::_WriteFailureSink() const {
    // Of a remote major output the host hears only whether it has come back.
    const bool quiet = _Parameter.major && IsRemoteUrl(_Parameter.route.out_url);
    return quiet ? StatusSink() : _Parameter.route.callback;
}

const char* Forwarder::_MuxerName() const {
    return _Parameter.major ? "_MajorVMuxerPtr" : "_SubVMuxerPtr";
}

}  // namespace ZEL
