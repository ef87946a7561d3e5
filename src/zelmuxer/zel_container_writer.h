#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "zelmuxer/zel_muxer_timing.h"
#include "zelmuxer/zel_muxer_video.h"

namespace ZEL::Muxer {

/// One FFmpeg output with one video stream. One thread at a time uses it, but any thread may call the last two
/// operations. A call that waits for a remote peer fails after 5 s.
class ContainerWriter {
public:
    /// Opens the URL or file, or with `custom_io` starts MPEG-TS on that, and writes the header. Throws on failure.
    ContainerWriter(const VMuxer::InitParameter& parameter, std::string url, std::shared_ptr<AVIOContext> custom_io);
    ~ContainerWriter();

    /// The first picture written is the output's time 0. Throws when the output has failed.
    void WritePacket(const Packet& packet, Stamps stamps);

    /// Writes the trailer and closes the output. Throws when that fails; the output is closed even so.
    void Finish();

    /// Leaves a remote peer 5 s for all that is still to come.
    void Hurry();
    /// Makes the running call on a remote output fail, and every later one.
    void Abort() { _Aborted = true; }

private:
    using Clock = std::chrono::steady_clock;

    void _InitOutputContext();
    void _AddStream(const VMuxer::InitParameter& parameter);
    void _Open();
    int _Close();

    /// Runs one FFmpeg call under the time limit.
    template <typename Call>
    int _Limited(Call call);
    static int _Interrupt(void* self);

    const std::string _Url;
    const AVRational _TimeBase;

    std::atomic<bool> _Aborted = false;
    std::atomic<Clock::time_point> _LastDeadline = Clock::time_point::max();
    Clock::time_point _Deadline;  ///< Of the running call.
    bool _TimedOut = false;

    const std::shared_ptr<AVIOContext> _CustomIo;
    OpenedIoContext _Io;
    OutputContext _Context;
    bool _NeedsTrailer = false;

    std::optional<int64_t> _Base;
    std::optional<int64_t> _LastDts;  ///< In the container's time base.
};

}  // namespace ZEL::Muxer
