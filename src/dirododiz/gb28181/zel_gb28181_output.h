#pragma once

#include <optional>

#include "dirododiz/gb28181/zel_gb28181_send_rtp_pipeline.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

/// One live player's side of the GB/T 28181 device. Any thread may call it.
class Gb28181Output {
public:
    using Source = Gb28181SendRtpPipeline::InitParameter;

    explicit Gb28181Output(StatusSink on_result) : _OnResult(std::move(on_result)) {}
    ~Gb28181Output() { Close(); }

    /// For when the input is open. Reports a failure when the device is another player's or cannot carry this stream.
    void SetUp(const Source& source);
    void PushPacket(const Packet& packet) { _Device.PushPacket(this, packet); }

    /// They count from the next switching on.
    void SetParameters(Gb28181Parameters parameters);
    /// Switched on before `SetUp`, it registers then.
    void Switch(bool on, StatusSink on_event);

    /// Gives the device up for good: no event comes afterwards, and `SetUp` does nothing.
    void Close();

private:
    struct State {
        std::optional<Source> source;
        Gb28181Parameters parameters;
        bool on = false;
        bool closed = false;
        StatusSink on_event;
    };

    void _RegisterIfReady();

    const StatusSink _OnResult;
    Gb28181SendRtpPipeline& _Device = Gb28181SendRtpPipeline::GetInstance();
    Guarded<State> _State;
};

}  // namespace ZEL
