#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "dirododiz/outputs/zel_forwarder.h"

namespace ZEL {

/// Passes the packets that a player reads on to one output for each stream, each from a thread of its own. They go
/// unchanged, or are encoded anew: the major stream on request, and the sub stream when it is not H.264.
/// A remote output that was open and fails is opened again until its peer is back.
class DirectForwardingPipeline {
public:
    struct InitParameter {
        int device_index = 0;
        /// Any value but 0 keeps the adapter that is asked for, and leaves out the streams that would go unchanged.
        uint32_t frame_output_mode = 0;
        ForwardingRoute major;
        ForwardingRoute sub;
        std::optional<ReencodeTarget> reencode_major;
        /// "Ok" when a re-encode is set up, or its failure, after which neither stream is forwarded any more.
        StatusSink status_callback;
    };

    /// Opens nothing yet. Throws `InvalidParamError` when there is no input or no output.
    explicit DirectForwardingPipeline(const InitParameter& parameter);
    ~DirectForwardingPipeline();

    /// Lets the outputs open, in the background. Any thread may call it; after `Stop` it does nothing.
    void Start();
    /// Writes what is queued, as far as a peer takes it promptly, and closes the outputs. No callback follows.
    /// For one caller at a time, and not from a callback.
    void Stop();

    /// They never wait and never change the packet. An output that falls behind loses packets up to a key frame.
    void PushPacket(const Packet& packet);
    void PushSubPacket(const Packet& packet);

private:
    void _OnStatus(ErrorCode code, const std::string& text);

    const StatusSink _StatusCallback;
    std::atomic<bool> _Failed = false;
    std::unique_ptr<Forwarder> _Major;  ///< Null when the stream is left out.
    std::unique_ptr<Forwarder> _Sub;
};

}  // namespace ZEL
