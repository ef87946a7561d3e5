#include "dirododiz/gb28181/zel_gb28181_output.h"

namespace ZEL {

void Gb28181Output::SetUp(const Source& source) {
    if (_State.Get().closed) return;
    const bool initialized = _Device.Initialize(this, source) == 0;
    // A `Close` between the test above and `Initialize` has released nothing yet: give the device back here.
    if (_State.Get().closed) return _Device.Release(this);
    _State.With([&](State& state) { state.source = source; });
    if (_OnResult) {
        _OnResult(initialized ? ErrorCode::Ok : ErrorCode::Unknown,
                  initialized ? "send rtp open success" : "send rtp open fail");
    }
    _RegisterIfReady();
}

void Gb28181Output::SetParameters(Gb28181Parameters parameters) {
    _State.With([&](State& state) { state.parameters = std::move(parameters); });
}

void Gb28181Output::Switch(bool on, StatusSink on_event) {
    _State.With([&](State& state) {
        state.on = on;
        state.on_event = on_event;
    });
    if (on) {
        _RegisterIfReady();
    } else {
        _Device.Unregister(this, std::move(on_event));
    }
}

void Gb28181Output::Close() {
    _State.With([](State& state) { state.closed = true; });
    _Device.Release(this);
}

void Gb28181Output::_RegisterIfReady() {
    const State state = _State.Get();
    if (!state.on || !state.source || state.closed) return;
    if (_Device.Register(this, *state.source, state.parameters, state.on_event)) {
        // The host may have switched off while the source's thread was on its way here.
        if (State now = _State.Get(); !now.on) _Device.Unregister(this, std::move(now.on_event));
    } else if (state.on_event) {
        state.on_event(ErrorCode::GbNotRegistered,
                       "registration failed: the stream is not H.264, or another player is registered");
    }
}

}  // namespace ZEL
