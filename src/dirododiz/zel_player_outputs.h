#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dirododiz/outputs/zel_output_source.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_media.h"

namespace ZEL {

/// The two ways in which a player passes its video on: the push output, which encodes the composed picture, and direct
/// forwarding of the received packets. Any thread may call any operation, and so may the callbacks, except `Close`.
class PlayerOutputs {
public:
    /// The host's three listeners to forwarding.
    struct ForwardingSinks {
        StatusSink major;   ///< The major output is open ("Ok"), or cannot be opened.
        StatusSink sub;     ///< The same for the sub output, and its failures to write.
        StatusSink status;  ///< A refused switch, and the result of setting up a re-encode.
    };

    /// `describe` is called from various threads, never before the first output is started and never after `Close`.
    explicit PlayerOutputs(std::function<OutputSource()> describe);
    ~PlayerOutputs();

    /// Ends both outputs, calls the `done` of every `StopPush` so far, and makes all later operations do nothing. The
    /// player calls it first when it is destroyed; its threads may go on pushing packets until they have ended.
    void Close();

    /// 0 for no limit. Applies at once to a running push.
    void SetPushFrameRate(uint32_t frames_per_second);
    /// Returns at once. The output opens as soon as the source is open, and `on_status` gets "Ok" or the reason why it
    /// did not. False, with nothing done, for a null URL and while another push is opening or runs, even one that has
    /// failed since, until its `StopPush` has been served. A push that a later `StopPush` was asked for before it
    /// opened is not opened. `bit_rate` below 1 means the
    /// input's.
    bool StartPush(const char* url, int64_t bit_rate, StatusSink on_status, StatusSink on_error);
    /// Returns at once; `done`, which may be empty, is called when the output is closed, or when there was none. It
    /// ends the push that is opening or runs as it is called, and none that is started after it.
    void StopPush(std::function<void()> done);

    /// These three apply from the next time that forwarding is switched on.
    void SetForwardingUrls(std::string major, std::string sub);
    void SetForwardingFrameRate(uint32_t frames_per_second);
    void SetTargetResolution(int64_t width, int64_t height);

    /// Switching on replaces the forwarding that runs, unless it is refused. Playback never re-encodes.
    void DirectForwardingSwitch(bool on, bool reencode, int64_t major_bit_rate, const ForwardingSinks& sinks);

    /// For every packet that the player reads. They never wait for an output and never change the packet.
    void PushMajorPacket(const Packet& packet);
    void PushSubPacket(const Packet& packet);

private:
    struct Private;
    std::unique_ptr<Private> _Private;
};

}  // namespace ZEL
