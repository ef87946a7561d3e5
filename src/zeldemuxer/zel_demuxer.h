#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_thread.h"
#include "zeldemuxer/zel_bit_rate_meter.h"
#include "zeldemuxer/zel_input_url.h"
#include "zeldemuxer/zel_sender_stamp.h"

namespace ZEL {

/// Why reading ended.
enum class StopReason : int32_t { ManualStop = 1, Error = 2, EndOfFile = 3 };

namespace Demuxer {

class ArrivalClock;

/// What is known of an input's video stream. The defaults are the answers while no input is open.
struct StreamParameters {
    int64_t start_time = -1;  ///< Microseconds; -1 when the container states none.
    int64_t duration = -1;    ///< Whole seconds; -1 when the container states none.
    /// Bits per second: what has arrived over the last seconds once that is known, until then what the container
    /// states.
    int64_t bit_rate = -1;
    bool bit_rate_measured = false;  ///< Whether `bit_rate` is what has arrived.
    int width = -1;
    int height = -1;
    AVRational time_base{0, 0};
    AVRational frame_rate{0, 0};
    SharedCodecParameters codec;
    /// The link brings every byte that was sent, as TCP does, so that no picture has parts to conceal.
    bool loses_nothing = false;
};

/// A new, unopened context for the stream's decoder, with the threads that it decodes on; null when the stream's codec
/// is not known.
CodecContext MakeCodecContext(const StreamParameters& stream);

/// Reads the video packets of one input, once: a demuxer that has stopped is replaced, not restarted.
/// Any thread may call it, but its own events must neither stop nor destroy it.
class VDemuxer {
public:
    struct InitParameter {
        int64_t start_position = -1;  ///< Files: percent of the duration, 1 to 100; else the beginning.
        int64_t end_position = -1;    ///< Files: percent of the duration, above the start; else the end.
        std::function<void()> on_stall;
        std::function<void()> on_resume;
        /// Live input: once, on the demuxer's thread. Files: from every read that meets the end.
        std::function<void(StopReason, const std::string&)> on_stop;
        RtspTransport rtsp_transport = RtspTransport::Tcp;
        unsigned adapter_index = 0;           ///< Multicast: the system's number of the adapter to receive on.
        std::shared_ptr<ArrivalClock> clock;  ///< UDP: a time base shared with other demuxers; else its own.
        /// It takes over from another demuxer, so its first packet brings the consumer's decoder the parameter sets,
        /// and it gives up on a server that does not answer.
        bool is_replacement = false;
        /// UDP: the first attempt to open that has failed, unless this is a replacement. Until the stream can be
        /// decoded, `Initialize` tries again at once on the same socket, or on a new one when that has failed, without
        /// another report. Runs on the thread that calls `Initialize`, which it may stop.
        StatusSink on_open_failure;
    };

    /// What `Initialize` throws when the input holds what the reader made for its URL does not read, as RTSP video
    /// other than H.264 and HEVC. The reader of `CreateGeneral` may read it. Not an error, so not an `Exception`,
    /// which logs itself as one.
    class NotTaken : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// The implementation for this URL. Nothing is opened yet. Throws for an empty or malformed URL.
    static std::shared_ptr<VDemuxer> CreateInstance(const std::string& url, InitParameter parameter);
    /// FFmpeg's reader, of a file or a network input: what `CreateInstance` makes for every URL but RTSP and WebRTC,
    /// and for RTSP what the reader of its own has not taken.
    static std::shared_ptr<VDemuxer> CreateGeneral(const std::string& url, InitParameter parameter);
    virtual ~VDemuxer() = default;

    /// Opens the input and blocks until its parameters are known. Throws on failure and when it is stopped; UDP only
    /// when its socket cannot be opened.
    virtual void Initialize() = 0;

    /// Cuts a running `Initialize` or read short, waits for it to leave, and closes the input. May be repeated.
    virtual void Stop() = 0;

    /// Live input queues its packets only while the output is enabled, which at first it is not. Enable it before
    /// `Initialize` to keep the packets that are read while the input is examined. Disabling drops what is queued.
    virtual void EnableOutput() {}
    virtual void DisableOutput() {}

    /// The oldest packet not yet taken, or an empty one. Live input with its output enabled waits up to `timeout`.
    virtual Packet GetLatestPacket(std::chrono::milliseconds timeout) = 0;

    /// Gives the consumer up to `timeout` to take what is queued.
    virtual void WaitUntilTaken(std::chrono::milliseconds /*timeout*/) {}

    /// What the consumer still needs of a demuxer whose output another takes over.
    struct Handover {
        std::deque<Packet> untaken;
        std::optional<SenderStamp> last;  ///< Of the last picture queued, when it came with one.
        std::optional<int64_t> last_pts;  ///< The same when it was stamped on arrival.
    };

    /// Disables the output, but returns what is queued instead of dropping it.
    virtual Handover HandOver() {
        DisableOutput();
        return {};
    }

    /// Enables the output, beginning with what the other demuxer had queued. With `same_stream`, the pictures that
    /// this one received after the last of them follow, and none that the other one gave comes twice.
    virtual void TakeOver(Handover /*handover*/, bool /*same_stream*/) { EnableOutput(); }

    /// Multicast MPEG-TS: the pictures of the last moments, whatever the output.
    virtual std::vector<ReceivedPicture> RecentPictures() const { return {}; }

    /// The time since the input's last packet; zero for an input that is not watched for stalls.
    virtual std::chrono::milliseconds SilentFor() const { return {}; }

    /// The defaults until `Initialize` has succeeded; they stay valid after `Stop`.
    StreamParameters GetParameters() const;

    /// A new, unopened context for the stream's decoder; null until `Initialize` has succeeded.
    CodecContext GetAVCodecContext() const { return MakeCodecContext(GetParameters()); }

protected:
    void _SetParameters(StreamParameters parameters) { _Parameters.Set(std::move(parameters)); }
    /// Counts a packet that has come, with its time stamps in the stream's time base, towards the bit rate.
    void _Measure(const AVPacket& packet);

private:
    Guarded<StreamParameters> _Parameters;
    Guarded<BitRateMeter> _BitRate;
};

}  // namespace Demuxer
}  // namespace ZEL
