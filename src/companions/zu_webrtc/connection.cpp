/*
 * Opens a WebRTC pipeline, watches over it and takes it down. `Open` builds the pipeline, trades
 * its offer for the server's answer, waits for the connection, checks the peer's certificate and
 * then starts the watchdog thread, which reports the state. GStreamer's threads record progress,
 * datagrams and the end under `_Mutex`; `_Changed` wakes whoever waits for progress or the end.
 * `_Lifecycle` is the outer lock: `_Mutex` may be taken while it is held.
 */
#include "companions/zu_webrtc/connection.h"

#include <algorithm>

#include "companions/shield.h"
#include "companions/zu_webrtc/failure.h"
#include "companions/zu_webrtc/negotiation.h"
#include "companions/zu_webrtc/signalling.h"
#include "companions/zu_webrtc/zu_webrtc.h"
#include "platform/network/loopback.h"
#include "platform/system/process.h"

namespace ZEL::Rtc {
namespace {

// Applies to each wait of `_Await` by itself, so gathering and connecting may take 20 s together.
constexpr std::chrono::seconds kStepTimeout{10};
/// Left to itself, ICE takes about a minute to miss a peer. One that lives sends RTCP every few seconds.
constexpr std::chrono::seconds kSilenceLimit{15};

void ConfigureIce(GstElement* webrtc) {
    const Object<GObject> ice(GetProperty<GObject*>(webrtc, "ice-agent"));
    const Object<GObject> agent(GetProperty<GObject*>(ice.get(), "agent"));
    g_object_set(agent.get(), "upnp", false, nullptr);
    // The agent passes the loopback over, even when there is nothing else.
    gboolean added = false;
    if (Platform::HasOnlyLoopback()) g_signal_emit_by_name(ice.get(), "add-local-ip-address", "127.0.0.1", &added);
}

/// A text for which the peer has left no room waits for ever, and the pipeline cannot stop until it is let go.
void AbandonTexts(GstElement* webrtc) {
    // The flush makes a waiting push return, and `true` goes on to the next pad.
    const auto flush = [](GstElement*, GstPad* pad, void*) -> gboolean {
        gst_pad_send_event(pad, gst_event_new_flush_start());
        return true;
    };
    for (const auto& encoder : FindElements(webrtc, "sctpenc")) {
        gst_element_foreach_sink_pad(encoder.get(), flush, nullptr);
    }
}

}  // namespace

int Connection::Open(const char* url) noexcept {
    const std::lock_guard lock(_Lifecycle);
    if (_Pipeline) return EISCONN;
    try {
        // A stop request is never withdrawn, so after `Close` every further `Open` ends here with
        // `ECANCELED`.
        if (_Closing.stop_requested()) throw Failure::Cancelled();
        _Build();
        _Connect(url);
        return 0;
    } catch (const std::exception& error) {
        // Copying the text may itself run out of memory. The code is returned all the same.
        Shield([&] { _Error = error.what(); });
        _Dismantle();
        const auto* const failure = dynamic_cast<const Failure*>(&error);
        return failure ? failure->code : ENOMEM;
    }
}

void Connection::Close() noexcept {
    // Requested before the lock is taken: `Open` holds `_Lifecycle` throughout, and the request is
    // what cuts its waits short.
    _Closing.request_stop();
    const std::lock_guard lock(_Lifecycle);
    // Waits for a state callback that is still running, so none comes after `Close` has returned.
    if (_Watchdog.joinable()) _Watchdog.join();
    _Dismantle();
}

GstElement* Connection::_Element(const char* name) const {
    // The reference that the lookup adds is dropped at once. The pointer stays good because the
    // bin holds its own.
    return Object<GstElement>(gst_bin_get_by_name(GST_BIN(_Pipeline.get()), name)).get();
}

// `Close` waits until `use` returns. `use` must not call `Open` or `Close`, as the lock is not
// recursive.
int Connection::_WhileOpen(const std::function<int()>& use) noexcept {
    const std::lock_guard lock(_Lifecycle);
    return _Pipeline ? Shield(ENOMEM, use) : ENOTCONN;
}

// `deliver` runs with the lock that all connections share, so it has to be brief and must not call
// `_ExpectReply`.
void Connection::_UnlessDismantled(const std::function<void()>& deliver) {
    const std::lock_guard lock(_Mutex);
    if (!_Dismantled) deliver();
}

void Connection::_ExpectReply() {
    const std::lock_guard lock(_Mutex);
    // Keeps the earliest unanswered sending: after sendings at 2 s and 5 s, silence counts from 2
    // s. `kNotWaiting` is the largest time, so the first sending replaces it.
    _WaitingSince = std::min(_WaitingSince, Clock::now());
}

void Connection::_Build() {
    StartGstreamer();
    GlibError error;
    GstElement* const made =
        gst_parse_launch_full(_Describe().c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, error.Address());
    if (!made) throw Failure(ENOPKG, "GStreamer cannot build the pipeline: " + error.Text());
    // The parser returns a floating reference, which is turned into one that `_Pipeline` owns.
    _Pipeline.reset(GST_ELEMENT(gst_object_ref_sink(made)));

    const Object<GstBus> bus(gst_element_get_bus(made));
    // Called on the thread that posts the message, so no main loop is needed.
    gst_bus_set_sync_handler(bus.get(), _OnMessage, this, nullptr);
    GstElement* const webrtc = _Element("webrtc");
    ConfigureIce(webrtc);
    g_signal_connect(webrtc, "notify::ice-gathering-state", G_CALLBACK(_OnStateChanged), this);
    g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(_OnStateChanged), this);

    if (gst_element_set_state(made, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        throw Failure(EIO, "GStreamer cannot start the pipeline");
    }
    _Prepare(webrtc);
}

void Connection::_Connect(const std::string& url) {
    GstElement* const webrtc = _Element("webrtc");
    BeginOffer(webrtc);
    // The offer is read only after gathering has finished, so that its text holds the local
    // candidates. None are sent later.
    _Await(_Gathered, "no local address is found");
    AcceptAnswer(webrtc, ExchangeOffer(url, GetOffer(webrtc), _Closing.get_token()));
    _Await(_Connected, "the server has answered, but its media port cannot be reached");
    // Comes before `_OnConnected`, so the derived class does not start with a peer whose
    // certificate differs from the one announced.
    CheckPeerCertificate(webrtc);
    _OnConnected(webrtc);

    const auto on_datagram = [](GstPad*, GstPadProbeInfo*, void* self) {
        static_cast<Connection*>(self)->_OnHeard();
        return GST_PAD_PROBE_OK;
    };
    for (const auto& source : FindElements(webrtc, "nicesrc")) {
        const Object<GstPad> pad(gst_element_get_static_pad(source.get(), "src"));
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, on_datagram, this, nullptr);
    }
    // Sets the starting point: a peer that always sends is timed from now, even if no datagram
    // ever comes.
    _OnHeard();
    // The last step, since `_Dismantle`, which cleans up after a failed `Open`, does not join the
    // thread.
    _Watchdog = std::thread([this] {
        Platform::PrepareThread("zel-rtc-watch");
        Shield([&] { _Watch(); });
    });
}

// `flag` must be a member guarded by `_Mutex`, as it is read again at each wake-up. An end that is
// already recorded wins over a flag that is set.
void Connection::_Await(const bool& flag, const char* timeout_text) {
    std::unique_lock lock(_Mutex);
    _Changed.wait_for(lock, _Closing.get_token(), kStepTimeout, [&] { return flag || _EndState != 0; });
    if (_Closing.stop_requested()) throw Failure::Cancelled();
    if (_EndState != 0) throw Failure(ECONNABORTED, _EndReason);
    if (!flag) throw Failure(ETIMEDOUT, timeout_text);
}

void Connection::_OnHeard() {
    const std::lock_guard lock(_Mutex);
    _WaitingSince = _Peer == Peer::AlwaysSends ? Clock::now() : kNotWaiting;
}

void Connection::_Watch() {
    if (_OnState) _OnState(ZU_RTC_STATE_CONNECTED);
    // The minimum keeps `kNotWaiting` from overflowing when the limit is added. While no reply is
    // due, the deadline is thus always 15 s ahead.
    const auto deadline = [&] { return std::min(_WaitingSince, Clock::now()) + kSilenceLimit; };

    std::unique_lock lock(_Mutex);
    while (_EndState == 0 && Clock::now() < deadline()) {
        // A datagram does not wake this wait; the loop works the deadline out anew instead.
        // Waiting since 100 s, it wakes at 115 s, and if the peer was heard at 108 s it goes on
        // until 123 s.
        _Changed.wait_until(lock, _Closing.get_token(), deadline(), [&] { return _EndState != 0; });
        // An end that `Close` brings about is not reported.
        if (_Closing.stop_requested()) return;
    }
    if (_EndState == 0) {
        _EndState = ZU_RTC_STATE_DISCONNECTED;
        _EndReason = "the peer has been silent for " + std::to_string(kSilenceLimit.count()) + " s";
    }
    const int state = _EndState;
    // Before the report: its listener may ask why at once.
    _Error = _EndReason;
    lock.unlock();
    if (_OnState) _OnState(state);
}

// Needs `_Lifecycle`. Blocked texts go first, or the state change would not finish. The handlers
// hold a bare `this` and are removed before the pipeline is released.
void Connection::_Dismantle() {
    if (!_Pipeline) return;
    Shield([&] { AbandonTexts(_Element("webrtc")); });
    gst_element_set_state(_Pipeline.get(), GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(_Element("webrtc"), this);
    const Object<GstBus> bus(gst_element_get_bus(_Pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    _Pipeline.reset();

    // Not taken sooner: the state change waits for the pipeline's threads, and these may need
    // `_Mutex` to finish.
    const std::lock_guard lock(_Mutex);
    _Dismantled = true;
}

void Connection::_OnStateChanged(GstElement* webrtc, GParamSpec*, Connection* self) {
    const auto gathering = GetProperty<GstWebRTCICEGatheringState>(webrtc, "ice-gathering-state");
    const auto state = GetProperty<GstWebRTCPeerConnectionState>(webrtc, "connection-state");
    // `_End` takes `_Mutex` itself, so it has to be called before the lock below.
    Shield([&] {
        if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
            self->_End(ZU_RTC_STATE_FAILED, "the connection has failed");
        }
        if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED) self->_End(ZU_RTC_STATE_CLOSED, "the peer has closed");
    });

    const std::lock_guard lock(self->_Mutex);
    // Once set, the flags stay set, so `_Await` does not miss a state that has already passed.
    self->_Gathered |= gathering == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    self->_Connected |= state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED;
    self->_Changed.notify_all();
}

GstBusSyncReply Connection::_OnMessage(GstBus*, GstMessage* message, void* self) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GlibError error;
        gst_message_parse_error(message, error.Address(), nullptr);
        Shield([&] { static_cast<Connection*>(self)->_End(ZU_RTC_STATE_FAILED, error.Text()); });
    }
    // With `GST_BUS_DROP` the handler has to release the message. Nothing reads the bus, so queued
    // messages would only pile up.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void Connection::_End(int state, const std::string& reason) {
    const std::lock_guard lock(_Mutex);
    // The first end is kept: a close that follows a failure does not replace its reason.
    if (_EndState != 0) return;
    // Set before the reason, so that the end counts even if copying the text fails. Waiters see
    // neither until the lock is released.
    _EndState = state;
    _Changed.notify_all();
    _EndReason = reason;
}

}  // namespace ZEL::Rtc
