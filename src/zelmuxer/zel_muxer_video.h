#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_media.h"

namespace ZEL::Muxer {

/// Publishes one video stream, from a thread of its own. It is open from its creation until it is stopped or closed or
/// has failed, and is never opened again (see `ReconnectingMuxer`).
///
/// Every operation may be called from any thread, but none of them may destroy it from one of its own callbacks.
class VMuxer {
public:
    using ByteSink = std::function<void(SharedBuffer&)>;

    struct InitParameter {
        SharedCodecParameters stream;  ///< Required.
        AVRational frame_rate{0, 0};   ///< 50 when it is not positive.
        AVRational time_base{0, 0};    ///< Of the packets' time stamps; they count frames when it is not positive.
        int64_t start_time = 0;        ///< Microseconds, taken off the position; may be `AV_NOPTS_VALUE`.
        /// The source keeps its own time and cannot wait, as a camera or a player does. See `PushPacket`.
        bool live = false;
        /// Cuts the opening short from another thread; creation then throws.
        std::stop_token cancel;

        std::function<void(int64_t)> position_callback;  ///< Whole seconds, when they change.
        std::function<void(int)> frame_rate_callback;    ///< Once a second.
        /// The failure that ended the output: at most once, on the muxer's thread, before `Stop` returns.
        StatusSink error_callback;

        AVRational FrameRate() const { return FrameRateOrDefault(frame_rate); }
        AVRational TimeBase() const { return IsPositive(time_base) ? time_base : av_inv_q(FrameRate()); }
    };
    struct InitParameterInternalIO : InitParameter {
        std::string url;  ///< Or a file name, whose ending chooses the container.
    };
    struct InitParameterWebRtc : InitParameter {
        std::string url;
    };
    struct InitParameterCustomIO : InitParameter {
        ByteSink sink;  ///< Receives MPEG-TS on the muxer's thread; may be empty.
    };

    /// Each opens its output, which a silent peer can delay by 5 s, or throws. A container that cannot hold the codec
    /// gives `Unsupported`.
    static std::shared_ptr<VMuxer> CreateInstance(const InitParameterInternalIO& parameter);
    static std::shared_ptr<VMuxer> CreateInstance(const InitParameterWebRtc& parameter);
    static std::shared_ptr<VMuxer> CreateInstance(const InitParameterCustomIO& parameter);
    /// WebRTC or internal I/O, as the URL says.
    static std::shared_ptr<VMuxer> CreateInstance(const InitParameter& parameter, const std::string& url);

    /// Closes.
    virtual ~VMuxer() = default;

    /// Whether `PushPacket` would return at once.
    virtual bool CanPush() = 0;

    /// Queues one packet, in decoding order, and never changes it. Its time stamps may be missing, repeat or jump, and
    /// its stream index does not matter. Empty packets, and all packets after the end, are ignored.
    ///
    /// When the output falls behind, a live source loses packets up to a key frame and never waits; any other source
    /// waits here until there is room or the output has ended.
    virtual void PushPacket(Packet packet) = 0;

    /// Whole seconds.
    virtual int64_t GetPosition() = 0;
    /// Packets written in the last full second.
    virtual int GetCurrentFramerate() = 0;

    /// Returns when all that is queued has been handed to the output, at the output's pace, or the output has ended.
    /// WebRTC holds nothing back, and returns at once. Not from a callback.
    virtual void Flush() {}

    /// Writes all that is queued and the trailer, and returns when the output is complete or has failed. A peer that
    /// takes nothing for 5 s is a failure, and so is one that needs longer than that for the rest of a live source.
    virtual void Stop() = 0;

    /// Discards what is queued and returns promptly, cutting short a network write and another thread's `PushPacket`
    /// or `Stop`. That is not reported as a failure. A file is completed as by `Stop`.
    virtual void Close() = 0;
};

}  // namespace ZEL::Muxer
