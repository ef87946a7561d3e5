#include "zelmuxer/zel_muxer_reconnecting.h"

#include "zelcommon/zel_url.h"

namespace ZEL::Muxer {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{50};

}  // namespace

ReconnectingMuxer::ReconnectingMuxer(const InitParameter& parameter, std::string url, Events events)
    : _Url(std::move(url)),
      _Events(std::move(events)),
      _ErrorCallback(parameter.error_callback),
      _Parameter(parameter) {
    _Parameter.error_callback = [this](ErrorCode code, const std::string& text) { _OnFailure(code, text); };
    _Muxer.Set(CreateInstance(_Parameter, _Url));
    _Parameter.cancel = _Cancel.get_token();
    if (IsRemoteUrl(_Url)) _Thread.Set(Thread("zel-reconnect", [this] { _ReconnectThread(); }));
}

// These three ask under the lock: a copy taken in one of the muxer's callbacks might end as its last owner.
bool ReconnectingMuxer::CanPush() {
    return _Muxer.With([](const auto& muxer) { return muxer->CanPush(); });
}

int64_t ReconnectingMuxer::GetPosition() {
    return _Muxer.With([this](const auto& muxer) { return std::max(muxer->GetPosition(), _LastPosition.load()); });
}

int ReconnectingMuxer::GetCurrentFramerate() {
    return _Muxer.With([](const auto& muxer) { return muxer->GetCurrentFramerate(); });
}

void ReconnectingMuxer::PushPacket(Packet packet) {
    if (!packet) return;
    if (_Outages == 0 && _Gate.With([&](KeyFrameGate& gate) { return gate.Passes(packet); })) {
        _Muxer.Get()->PushPacket(std::move(packet));
    } else if (!_Parameter.live) {
        _Ending.WaitFor(std::chrono::microseconds(av_rescale_q(1, av_inv_q(_Parameter.FrameRate()), kMicroseconds)));
    }
}

void ReconnectingMuxer::Stop() {
    _EndReconnecting();
    _Muxer.Get()->Stop();
}

void ReconnectingMuxer::Close() {
    _EndReconnecting();
    _Muxer.Get()->Close();
}

void ReconnectingMuxer::_OnFailure(ErrorCode code, const std::string& text) {
    if (IsRemoteUrl(_Url)) ++_Outages;
    // Only afterwards, so that the owner hears of the failure before it hears of the recovery.
    const ScopeExit wake([this] { _Wake.Set(); });
    if (_ErrorCallback) _ErrorCallback(code, text);
}

void ReconnectingMuxer::_ReconnectThread() {
    while (!_Ending.IsSet()) {
        _Wake.Wait();
        _Wake.Reset();
        _Reopen();
    }
}

void ReconnectingMuxer::_Reopen() {
    if (_Ending.IsSet()) return;
    _Muxer.Get()->Close();
    _LastPosition = GetPosition();

    for (bool first = true; !_Ending.WaitFor(kRetryInterval); first = false) {
        try {
            _Muxer.Set(CreateInstance(_Parameter, _Url));
        } catch (...) {
            if (first && !_Ending.IsSet()) ReportCurrentException(_Events.reopen_failed);
            continue;
        }
        _Gate.With([](KeyFrameGate& gate) { gate.Shut(); });
        --_Outages;
        if (_Events.reopened) _Events.reopened();
        return;
    }
}

void ReconnectingMuxer::_EndReconnecting() {
    _Ending.Set();
    _Wake.Set();
    _Cancel.request_stop();
    _Thread.With([](Thread& thread) { thread.Join(); });
}

}  // namespace ZEL::Muxer
