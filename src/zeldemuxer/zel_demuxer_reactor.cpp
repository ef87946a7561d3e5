#include "zeldemuxer/zel_demuxer_reactor.h"

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_outage_log.h"

namespace ZEL::Demuxer {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{1000};
/// How often FFmpeg's reader is tried on an input that the first reader has declined, before the open fails.
constexpr int kAttemptsAfterDecline = 2;
/// How long the last packets of an input that has ended wait for a consumer that has fallen behind.
constexpr std::chrono::milliseconds kHandOverTime{1000};

void Raise(const std::function<void()>& event) {
    if (event) event();
}

}  // namespace

DemuxerReactor::DemuxerReactor(std::string url, VDemuxer::InitParameter parameter, Events events)
    : _Url(std::move(url)), _Parameter(std::move(parameter)), _Events(std::move(events)) {}

void DemuxerReactor::Open() {
    std::shared_ptr<VDemuxer> demuxer = _Begin(&VDemuxer::CreateInstance);
    if (!demuxer) return;
    try {
        demuxer->Initialize();
    } catch (const VDemuxer::NotTaken& declined) {
        LogInfo("%s", declined.what());
        demuxer = _OpenDeclined();
        if (!demuxer) return;
    }
    _GapWatchdog.Stop();
    {
        std::lock_guard lock(_Mutex);
        _Opened = _OpenedBefore = true;
    }
    Raise(_Events.on_opened);
    Raise(_Events.on_changed);
}

std::shared_ptr<VDemuxer> DemuxerReactor::_Begin(Factory create) {
    std::lock_guard lock(_Mutex);
    if (_Stopped.IsSet()) return nullptr;
    // Before the open, because the new demuxer may end before `Initialize` has returned.
    _Ended.Reset();
    _Demuxer = create(_Url, _Watched());
    if (_Output) _Demuxer->EnableOutput();
    return _Demuxer;
}

std::shared_ptr<VDemuxer> DemuxerReactor::_OpenDeclined() {
    // A server may still be closing the session that the first reader has just left, and refuse the next one for a
    // moment, as GStreamer's server does with 503.
    for (int attempt = 1;; ++attempt) {
        std::shared_ptr<VDemuxer> demuxer = _Begin(&VDemuxer::CreateGeneral);
        if (!demuxer) return nullptr;
        try {
            demuxer->Initialize();
            return demuxer;
        } catch (const Exception& failure) {
            if (attempt == kAttemptsAfterDecline || _Stopped.WaitFor(kRetryInterval)) throw;
            LogInfo("%s; tried again", failure.what());
        }
    }
}

void DemuxerReactor::KeepOpen() {
    _Thread.With([&](Thread& thread) {
        if (!_Stopped.IsSet()) thread = Thread("zel-demux-open", [this] { _Run(); });
    });
}

void DemuxerReactor::Stop() {
    std::shared_ptr<VDemuxer> demuxer;
    {
        std::lock_guard lock(_Mutex);
        _Stopped.Set();
        _Ended.Set();
        demuxer = _Demuxer;
    }
    if (demuxer) demuxer->Stop();
    _Thread.With([](Thread& thread) { thread.Join(); });
    _GapWatchdog.Stop();
}

void DemuxerReactor::SetOutput(bool enabled) {
    std::lock_guard lock(_Mutex);
    _Output = enabled;
    if (_Demuxer) enabled ? _Demuxer->EnableOutput() : _Demuxer->DisableOutput();
}

VDemuxer::Handover DemuxerReactor::HandOver() {
    std::lock_guard lock(_Mutex);
    _Output = false;
    return _Demuxer ? _Demuxer->HandOver() : VDemuxer::Handover{};
}

void DemuxerReactor::TakeOver(VDemuxer::Handover handover, bool same_stream) {
    std::lock_guard lock(_Mutex);
    _Output = true;
    if (_Demuxer) _Demuxer->TakeOver(std::move(handover), same_stream);
}

std::shared_ptr<VDemuxer> DemuxerReactor::Opened() const {
    std::lock_guard lock(_Mutex);
    return _Opened ? _Demuxer : nullptr;
}

void DemuxerReactor::_Run() {
    Outage outage(_Url, OutageLog::kInput);
    while (!_Stopped.IsSet()) {
        try {
            if (!Opened()) {
                outage.Attempt([&] {
                    Raise(_Events.on_attempt);
                    Open();
                });
            }
            _Ended.Wait();
            _Close();
        } catch (...) {
            if (!outage.Ongoing()) LogCurrentException("DemuxerReactor");
            outage.Failed();
            _Stopped.WaitFor(kRetryInterval);
        }
    }
}

void DemuxerReactor::_Close() {
    const auto demuxer = Opened();
    if (!demuxer) return;
    demuxer->WaitUntilTaken(kHandOverTime);
    {
        std::lock_guard lock(_Mutex);
        if (_Stopped.IsSet()) return;
        _Opened = false;
    }
    demuxer->Stop();
    if (!_Stalled.exchange(false)) {
        _GapWatchdog.NotePacket();
        _GapWatchdog.Start(_Parameter.on_stall, {});
    }
    Raise(_Events.on_changed);
}

VDemuxer::InitParameter DemuxerReactor::_Watched() {
    VDemuxer::InitParameter parameter = _Parameter;
    parameter.is_replacement = _OpenedBefore;
    parameter.on_stall = [this] {
        // The owner hears of the stall before anybody can act on it by choosing another input.
        Raise(_Parameter.on_stall);
        _Stalled = true;
        Raise(_Events.on_changed);
    };
    parameter.on_resume = [this] {
        _Stalled = false;
        Raise(_Events.on_changed);
    };
    parameter.on_stop = [this](StopReason reason, const std::string& text) {
        if (_Parameter.on_stop) _Parameter.on_stop(reason, text);
        _Ended.Set();
    };
    return parameter;
}

}  // namespace ZEL::Demuxer
