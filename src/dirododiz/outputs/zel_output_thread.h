/// How an output ends: it writes all that it holds, unless a peer would keep the host waiting for that.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

#include "zelcommon/zel_thread.h"
#include "zelcommon/zel_url.h"
#include "zelmuxer/zel_muxer_video.h"

namespace ZEL {

/// A thread that feeds an output. The owner tells it to end by its own means and then joins it.
class OutputThread {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    /// Until when an output that is told to end now may go on sending.
    static Deadline PartingDeadline();

    ~OutputThread() { Join(); }

    /// Call once. The body's token is stopped when the owner will wait no longer.
    void Start(const char* name, std::function<void(const std::stop_token& abort)> body);

    /// Waits for the end, and aborts the body at the deadline. For one caller at a time.
    void Join(Deadline deadline = PartingDeadline());

private:
    std::stop_source _Abort;
    Event _Ended;
    Thread _Thread;
};

/// For as long as it lives, an abort closes a muxer or an encode-out pipeline that sends to a peer. A file is spared:
/// it depends on nobody, and should keep its end.
class CloseOnAbort {
public:
    template <typename Output>
    CloseOnAbort(const std::stop_token& abort, std::string_view url, Output& output)
        : _Callback(IsRemoteUrl(url) ? abort : std::stop_token(), [&output] { output.Close(); }) {}

private:
    std::stop_callback<std::function<void()>> _Callback;
};

}  // namespace ZEL
