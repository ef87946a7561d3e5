#include "dirododiz/zel_player_outputs.h"

#include <atomic>
#include <cinttypes>
#include <mutex>
#include <optional>
#include <utility>

#include "dirododiz/outputs/zel_push_output.h"
#include "dirododiz/zel_direct_forwarding_pipeline.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_queue.h"

namespace ZEL {

namespace {

constexpr std::chrono::milliseconds kSourcePoll{20};
/// The rates at which streams that state none are forwarded, besides a live major stream's `kDefaultFrameRate`.
constexpr AVRational kUsualSubRate{25, 1};
constexpr AVRational kUsualFileRate{30, 1};

/// Whether this thread is inside a report of a forwarding pipeline, and so cannot wait for that pipeline's end.
thread_local bool reporting_forwarding = false;

StatusSink MarkedAsReport(StatusSink sink) {
    if (!sink) return {};
    return [host = std::move(sink)](ErrorCode code, const std::string& text) {
        reporting_forwarding = true;
        const ScopeExit unmark([] { reporting_forwarding = false; });
        host(code, text);
    };
}

Demuxer::StreamParameters WithRate(Demuxer::StreamParameters stream, AVRational usual_rate) {
    if (!IsPositive(stream.frame_rate)) stream.frame_rate = usual_rate;
    return stream;
}

struct ForwardingSettings {
    std::string major_url;
    std::string sub_url;
    uint32_t frame_rate = 0;
    int width = 0;
    int height = 0;
};

Exception StoppedBeforeOpening() {
    return Exception("The push was stopped before it had opened", ErrorCode::InvalidObject, ZEL_HERE);
}

}  // namespace

struct PlayerOutputs::Private {
    using Task = std::function<void(const std::stop_token& abort)>;
    using Forwarding = std::shared_ptr<DirectForwardingPipeline>;

    void TaskThread(const std::stop_token& abort);
    void OpenPush(const PushRequest& request, uint64_t claim, const std::stop_token& abort);
    /// Hands the push over from one claim to the next, when `from` still holds it.
    bool Claim(uint64_t from, uint64_t to) { return push_claim.compare_exchange_strong(from, to); }
    OutputSource WaitForSource();
    Forwarding CreateForwarding(bool reencode, int64_t major_bit_rate, const ForwardingSinks& sinks);
    void ReplaceForwarding(const Forwarding& next);

    std::function<OutputSource()> describe;
    Event closed;

    std::atomic<uint32_t> push_frame_rate = 0;
    /// The push that is opening or running, numbered from 1; 0 for none. Taken by `StartPush`, so that a second one
    /// is refused at once instead of being dropped unseen when its turn comes.
    std::atomic<uint64_t> push_claim = 0;
    std::atomic<uint64_t> last_push = 0;
    std::atomic<int> stops_waiting = 0;
    /// Held by a start from its claim until its task is queued, and by a stop from its look at the claim until its
    /// task is queued, so that the tasks run in the order in which those were decided: a stop's task after the opening
    /// of the push that it found, and before that of any push that was claimed after it looked. Otherwise a stop could
    /// release a claim whose push had yet to be queued, and be done before that push had even been told of its end.
    std::mutex queueing;
    std::optional<PushOutput> push;  ///< The task thread's own.

    Guarded<ForwardingSettings> forwarding_settings;
    Guarded<Forwarding> forwarding;

    BlockingQueue<Task> tasks;
    OutputThread task_thread;
};

PlayerOutputs::PlayerOutputs(std::function<OutputSource()> describe) : _Private(std::make_unique<Private>()) {
    _Private->describe = std::move(describe);
    _Private->task_thread.Start("zel-outputs", [this](const std::stop_token& abort) { _Private->TaskThread(abort); });
}

PlayerOutputs::~PlayerOutputs() {
    Close();
}

void PlayerOutputs::Close() {
    const OutputThread::Deadline deadline = OutputThread::PartingDeadline();
    _Private->closed.Set();
    // Whoever replaces the forwarding from now on sees the flag, and whoever did before has queued their task.
    const Private::Forwarding forwarding = _Private->forwarding.Exchange(nullptr);
    _Private->tasks.Close();
    if (forwarding) forwarding->Stop();
    _Private->task_thread.Join(deadline);
}

void PlayerOutputs::SetPushFrameRate(uint32_t frames_per_second) {
    _Private->push_frame_rate = frames_per_second;
}

bool PlayerOutputs::StartPush(const char* url, int64_t bit_rate, StatusSink on_status, StatusSink on_error) {
    if (!url) return false;
    const std::lock_guard lock(_Private->queueing);
    const uint64_t claim = ++_Private->last_push;
    if (!_Private->Claim(0, claim)) return false;
    const PushRequest request{
        .url = url, .bit_rate = bit_rate, .on_status = std::move(on_status), .on_error = std::move(on_error)};
    const bool queued = _Private->tasks.Push(
        [this, request, claim](const std::stop_token& abort) { _Private->OpenPush(request, claim, abort); });
    if (!queued) _Private->Claim(claim, 0);
    return queued;
}

void PlayerOutputs::StopPush(std::function<void()> done) {
    const std::lock_guard lock(_Private->queueing);
    ++_Private->stops_waiting;
    // It ends the push that was asked for before it, and leaves alone one that is asked for after it.
    const uint64_t ends = _Private->push_claim;
    _Private->tasks.Push([this, ends, announce = std::move(done)](const std::stop_token&) {
        --_Private->stops_waiting;
        _Private->push.reset();
        _Private->Claim(ends, 0);
        if (announce) announce();
    });
}

void PlayerOutputs::SetForwardingUrls(std::string major, std::string sub) {
    _Private->forwarding_settings.With([&](ForwardingSettings& settings) {
        settings.major_url = std::move(major);
        settings.sub_url = std::move(sub);
    });
}

void PlayerOutputs::SetForwardingFrameRate(uint32_t frames_per_second) {
    _Private->forwarding_settings.With([&](ForwardingSettings& settings) { settings.frame_rate = frames_per_second; });
}

void PlayerOutputs::SetTargetResolution(int64_t width, int64_t height) {
    _Private->forwarding_settings.With([&](ForwardingSettings& settings) {
        settings.width = static_cast<int>(width);
        settings.height = static_cast<int>(height);
    });
    Print("now resolution is targetwidth = %" PRId64 ", targetheight = %" PRId64
          "!----------------------------------\n",
          width, height);
}

void PlayerOutputs::DirectForwardingSwitch(bool on, bool reencode, int64_t major_bit_rate,
                                           const ForwardingSinks& sinks) {
    if (_Private->closed.IsSet()) return;
    try {
        _Private->ReplaceForwarding(on ? _Private->CreateForwarding(reencode, major_bit_rate, sinks) : nullptr);
    } catch (...) {
        ReportCurrentException(sinks.status);
    }
}

void PlayerOutputs::PushMajorPacket(const Packet& packet) {
    _Private->forwarding.With([&](const Private::Forwarding& pipeline) {
        if (pipeline) pipeline->PushPacket(packet);
    });
}

void PlayerOutputs::PushSubPacket(const Packet& packet) {
    _Private->forwarding.With([&](const Private::Forwarding& pipeline) {
        if (pipeline) pipeline->PushSubPacket(packet);
    });
}

void PlayerOutputs::Private::TaskThread(const std::stop_token& abort) {
    while (const std::optional<Task> task = tasks.Pop()) {
        try {
            (*task)(abort);
        } catch (...) {
            LogCurrentException("PlayerOutputs: task");
        }
    }
    push.reset();
}

void PlayerOutputs::Private::OpenPush(const PushRequest& request, uint64_t claim, const std::stop_token& abort) {
    if (closed.IsSet()) return;
    try {
        const OutputSource source = WaitForSource();
        push.emplace(source, request, push_frame_rate, abort, [this] { return describe().major; });
    } catch (...) {
        // Before the report, so that the host may start another push from inside it.
        Claim(claim, 0);
        ReportCurrentException(request.on_status);
        return;
    }
    if (request.on_status) request.on_status(ErrorCode::Ok, "Ok");
}

OutputSource PlayerOutputs::Private::WaitForSource() {
    // Tasks run in order, so a stop that is waiting now was asked for after this start. Opening an encoder only to
    // close it again is what made a storm of starts and stops run on for minutes.
    while (stops_waiting == 0) {
        OutputSource source = describe();
        if (source.pool && !source.pool->Handles().empty() && IsPositive(source.major.time_base)) return source;
        if (closed.WaitFor(kSourcePoll)) break;
    }
    throw StoppedBeforeOpening();
}

PlayerOutputs::Private::Forwarding PlayerOutputs::Private::CreateForwarding(bool reencode, int64_t major_bit_rate,
                                                                            const ForwardingSinks& sinks) {
    const OutputSource source = describe();
    const ForwardingSettings settings = forwarding_settings.Get();
    const bool live = source.kind == OutputSource::Kind::Live;
    const auto major = [this, live] { return WithRate(describe().major, live ? kDefaultFrameRate : kUsualFileRate); };
    const auto sub = [this] { return WithRate(describe().sub, kUsualSubRate); };

    DirectForwardingPipeline::InitParameter parameter{.device_index = source.device_index,
                                                      .major = {.in_url = source.major_url,
                                                                .out_url = settings.major_url,
                                                                .stream = major,
                                                                .callback = MarkedAsReport(sinks.major)},
                                                      .sub = {.in_url = source.sub_url,
                                                              .out_url = settings.sub_url,
                                                              .stream = sub,
                                                              .callback = MarkedAsReport(sinks.sub)},
                                                      .status_callback = MarkedAsReport(sinks.status)};
    if (reencode && live) {
        parameter.reencode_major =
            ReencodeTarget{.width = settings.width,
                           .height = settings.height,
                           .bit_rate = major_bit_rate,
                           .max_frame_rate = settings.frame_rate >= 1 ? settings.frame_rate : kDefaultFrameRate.num};
    }
    return std::make_shared<DirectForwardingPipeline>(parameter);
}

void PlayerOutputs::Private::ReplaceForwarding(const Forwarding& next) {
    // The new outputs open only when the old ones are closed, since they may well be the same files or streams.
    const auto hand_over = [next](const Forwarding& previous) {
        if (previous) previous->Stop();
        if (next) next->Start();
    };
    std::optional<Forwarding> to_stop_here;
    forwarding.With([&](Forwarding& current) {
        if (closed.IsSet()) return;
        Forwarding previous = std::exchange(current, next);
        if (reporting_forwarding) {
            tasks.Push([hand_over, old = std::move(previous)](const std::stop_token&) { hand_over(old); });
        } else {
            to_stop_here = std::move(previous);
        }
    });
    if (to_stop_here) hand_over(*to_stop_here);
}

}  // namespace ZEL
