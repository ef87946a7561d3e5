#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "zelcommon/zel_thread.h"
#include "zelmuxer/zel_muxer_video.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL::Muxer {

/// The muxer of any URL or file, replaced by a new one whenever a remote output fails: it tries every 50 ms until the
/// peer is back. A file is never opened again, since that would empty it.
///
/// Each output that it opens begins at a key frame, which for H.264 with start codes carries the parameter sets, so
/// that its first picture can be decoded. The record's error callback hears of each failure of an open output. Packets
/// are dropped during an outage and up to the next key frame; a source that is not live is held to its frame rate
/// meanwhile, so that it does not race to its end. The log has the failure, then see `OutageLog`.
class ReconnectingMuxer final : public VMuxer {
public:
    /// Called on the reconnecting thread, where they must not stop or close the muxer; each may be empty.
    struct Events {
        std::function<void()> reopened;
        StatusSink reopen_failed;  ///< For the first failed attempt of an outage only.
    };

    /// Opens the output as `VMuxer::CreateInstance` does, and throws when this first attempt fails.
    ReconnectingMuxer(const InitParameter& parameter, std::string url, Events events = {});
    ~ReconnectingMuxer() override { Close(); }

    bool CanPush() override;
    void PushPacket(Packet packet) override;
    int64_t GetPosition() override;
    int GetCurrentFramerate() override;
    void Flush() override { _Muxer.Get()->Flush(); }
    void Stop() override;
    void Close() override;

private:
    void _OnFailure(ErrorCode code, const std::string& text);
    void _ReconnectThread();
    void _Reopen();
    void _EndReconnecting();

    const std::string _Url;
    const Events _Events;
    const StatusSink _ErrorCallback;
    InitParameter _Parameter;

    std::stop_source _Cancel;
    Event _Ending;
    Event _Wake;
    std::atomic<int> _Outages = 0;           ///< Failures that no new muxer has answered yet.
    std::atomic<int64_t> _LastPosition = 0;  ///< Of the muxers that have failed.
    /// Before the first packet of each output that is opened.
    struct Beginning {
        KeyFrameGate gate;
        bool first = true;  ///< The next packet that passes is the first.

        void Restart() {
            gate.Shut();
            first = true;
        }
    };
    /// What is written: nothing up to a key frame, and that with what it needs.
    Packet _Admitted(const Packet& packet);

    Guarded<Beginning> _Beginning;
    Guarded<std::shared_ptr<VMuxer>> _Muxer;  ///< Never null: a failed muxer stays until it has a successor.
    Guarded<Thread> _Thread;
};

}  // namespace ZEL::Muxer
