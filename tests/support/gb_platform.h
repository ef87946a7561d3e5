/// A GB/T 28181 platform: sipp for its signalling, GStreamer for its media.
#pragma once

#include <string>
#include <vector>

#include "support/clip.h"
#include "support/process.h"

namespace ZEL::Test {

constexpr char kGbDeviceId[] = "34020000001320000001";
constexpr char kGbPlatformId[] = "34020000002000000001";
constexpr char kGbPassword[] = "s3cret:word";
constexpr char kGbPlatformPort[] = "5060";
constexpr char kGbDevicePort[] = "5062";

/// Checks the digest of each registration, and accepts every other request. Ready when its constructor returns.
class GbRegistrar {
public:
    /// `expires` is the lifetime in seconds that it grants.
    explicit GbRegistrar(int expires = 3600, const std::string& scheme = "Digest");

    /// How often `text` occurs in the messages so far, in either direction.
    size_t Count(const std::string& text) const;
    [[nodiscard]] bool WaitFor(const std::string& text, size_t times = 1) const;

private:
    Process _Sipp;
};

/// One call from the platform to the device. Each step throws unless it is answered with `status`, and returns the
/// messages exchanged.
class GbCall {
public:
    struct Caller {
        std::string id = kGbPlatformId;
        std::string address = "127.0.0.1";
    };

    GbCall() : GbCall(Caller{}) {}
    explicit GbCall(Caller caller);

    std::string Query(const std::string& command, int status = 200);
    std::string Invite(const std::string& sdp, int status = 200);
    std::string Bye(int status = 200);

private:
    std::string _Send(const std::string& method, int sequence, const std::string& rest) const;
    std::string _Run(const std::string& steps) const;

    const Caller _Caller;
    const std::string _Id;
    std::string _ToTag;
};

/// Asks for the live stream at 127.0.0.1, with the SSRC 100000001.
std::string GbOffer(int port, bool tcp);

/// Writes the H.264 that it unpacks from RTP into a file. Listens when its constructor returns.
class GbReceiver {
public:
    GbReceiver(int port, bool tcp);

    /// What has arrived so far, less the last picture, which may be incomplete.
    std::vector<ClipPicture> Pictures() const;
    /// Over TCP, it ends when the device closes the connection.
    bool Running() { return _Gstreamer.Running(); }

private:
    const std::string _File;
    Process _Gstreamer;
};

}  // namespace ZEL::Test
