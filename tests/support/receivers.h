#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/clip.h"
#include "support/process.h"

namespace ZEL::Test {

/// The far end of a pushed stream: another program that takes one publisher and keeps what it sends in a file of the
/// working folder. It listens when the constructor returns.
class Receiver {
public:
    enum class Protocol { Udp, Rtsp, Rtmp };

    explicit Receiver(Protocol protocol, int port = 7000);

    /// Where to push to.
    std::string Url() const;

    /// What has arrived since the last `Start`. While the stream runs, the last picture may be incomplete.
    std::vector<ClipPicture> Pictures() const { return ReadClip(File()); }
    [[nodiscard]] bool WaitForPictures(size_t count) const;
    /// Once the publisher has ended: waits until all that it sent is in the file, and returns that.
    std::vector<ClipPicture> Finish();
    /// MPEG-TS.
    std::string File() const;

    /// Kills it, which drops the connection.
    void Stop() { _Process.reset(); }
    /// Listens again, with a new file.
    void Start();
    /// Makes it read nothing with its connection open, and lets it go on.
    void Freeze() { _Process->Signal(SIGSTOP); }
    void Thaw() { _Process->Signal(SIGCONT); }

private:
    std::string _Command() const;

    const Protocol _Protocol;
    const int _Port;
    int _Run = 0;
    std::optional<Process> _Process;
};

/// "Udp", "Rtsp" or "Rtmp", for the names of test cases.
std::string ToString(Receiver::Protocol protocol);

}  // namespace ZEL::Test
