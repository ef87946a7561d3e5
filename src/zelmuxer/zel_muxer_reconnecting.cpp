/*
 * Calls go to the current muxer, which a thread replaces after a failure if the output is remote.
 * The failing muxer's callback raises `_Outages` and wakes that thread, which closes it and
 * retries until a successor opens. Packets get through only while the count is zero. `Stop` and
 * `Close` end the thread first, so the muxer they then act on has no successor.
 */
#include "zelmuxer/zel_muxer_reconnecting.h"

#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_outage_log.h"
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
    _Beginning.With([](Beginning& beginning) { beginning.Restart(); });
    _Muxer.Set(CreateInstance(_Parameter, _Url));
    // Set after the first opening, which therefore still obeys the caller's own token; later
    // attempts end with `_EndReconnecting`.
    _Parameter.cancel = _Cancel.get_token();
    if (IsRemoteUrl(_Url)) _Thread.Set(Thread("zel-reconnect", [this] { _ReconnectThread(); }));
}

// These three ask under the lock: a copy taken in one of the muxer's callbacks might end as its last owner.
bool ReconnectingMuxer::CanPush() {
    return _Muxer.With([](const auto& muxer) { return muxer->CanPush(); });
}

int64_t ReconnectingMuxer::GetPosition() {
    // A new muxer may start lower, so the larger value keeps the position from stepping back.
    return _Muxer.With([this](const auto& muxer) { return std::max(muxer->GetPosition(), _LastPosition.load()); });
}

int ReconnectingMuxer::GetCurrentFramerate() {
    return _Muxer.With([](const auto& muxer) { return muxer->GetCurrentFramerate(); });
}

void ReconnectingMuxer::PushPacket(Packet packet) {
    if (!packet) return;
    if (Packet admitted = _Outages == 0 ? _Admitted(packet) : Packet()) {
        _Muxer.Get()->PushPacket(std::move(admitted));
    } else if (!_Parameter.live) {
        // At 50 frames a second this holds the caller 20000 microseconds for a dropped packet, or
        // less once the muxer is ending.
        _Ending.WaitFor(std::chrono::microseconds(av_rescale_q(1, av_inv_q(_Parameter.FrameRate()), kMicroseconds)));
    }
}

Packet ReconnectingMuxer::_Admitted(const Packet& packet) {
    return _Beginning.With([&](Beginning& beginning) -> Packet {
        if (!beginning.gate.Passes(packet)) return {};
        if (!std::exchange(beginning.first, false)) return packet;
        return WithParameterSets(packet, *_Parameter.stream);
    });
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
        // Reset before the work, so that a successor failing during `_Reopen` causes another
        // round.
        _Wake.Reset();
        _Reopen();
    }
}

void ReconnectingMuxer::_Reopen() {
    if (_Ending.IsSet()) return;
    _Muxer.Get()->Close();
    _LastPosition = GetPosition();

    OutageLog log(_Url, OutageLog::Clock::now());
    for (bool first = true; !_Ending.WaitFor(kRetryInterval); first = false) {
        try {
            // The failure that caused the outage has been logged; every attempt would say the same again.
            const QuietLog quiet;
            _Muxer.Set(CreateInstance(_Parameter, _Url));
        } catch (...) {
            if (_Ending.IsSet()) return;
            ReportCurrentException([&](ErrorCode code, const std::string& reason) {
                if (const auto line = log.Failed(OutageLog::Clock::now(), reason)) LogError("%s", line->c_str());
                if (first && _Events.reopen_failed) _Events.reopen_failed(code, reason);
            });
            continue;
        }
        // Shut before the count falls, or a packet could slip through the still open gate and
        // begin the output between key frames.
        _Beginning.With([](Beginning& beginning) { beginning.Restart(); });
        // Not cleared: if the successor has already failed, the count went from 1 to 2 and stays
        // at 1, which keeps packets out until the next round.
        --_Outages;
        LogInfo("%s", log.Back().c_str());
        if (_Events.reopened) _Events.reopened();
        return;
    }
}

void ReconnectingMuxer::_EndReconnecting() {
    // Set before the wake, so that the woken thread sees it and leaves its loop.
    _Ending.Set();
    _Wake.Set();
    _Cancel.request_stop();
    _Thread.With([](Thread& thread) { thread.Join(); });
}

}  // namespace ZEL::Muxer
