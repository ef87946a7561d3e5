#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace ZEL::Test {

/// A WebRTC media server with Chromium as its media end. It is ready when its constructor returns.
///
/// It plays numbered pictures of 640 x 360 on every stream (none on "mute", fifty on "pausing"), and decodes whatever
/// is pushed to it. On "clock-15" the pictures come 15 a second, on "clock-varying" 5 and 30 in turn, and on these each
/// is numbered with the hundredths of a second since the first. For the streams with other replies, see
/// programs/webrtc_server.py.
class WebRtcServer {
public:
    /// `options` are those of the program.
    explicit WebRtcServer(int port = 8000, const std::string& options = "");

    std::string Url(const std::string& stream) const;
    std::string SignallingUrl(const std::string& stream, const std::string& type) const;

    /// The numbers of the pictures that Chromium has decoded from a pushed stream.
    std::vector<int> Pictures(const std::string& stream) const;
    /// What it has received on that stream's data channel.
    std::vector<std::string> Texts(const std::string& stream) const;

    /// Vanishes without a word to its peers.
    void Kill() { _Process.Signal(SIGKILL); }

private:
    std::vector<std::string> _Reported(const std::string& prefix) const;

    const std::string _Authority;
    Process _Process;
};

}  // namespace ZEL::Test
