#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <zel/types.h>

namespace ZEL {

/// One serialised `GroundControl` message, and how often to send it.
struct GroundCommand {
    std::string bytes;
    uint8_t repeat = 1;
};

enum class VideoChannel { Major, Sub };

/// Makes the camera follow what is at this point of the channel's picture.
GroundCommand TargetLockCommand(VideoChannel channel, uint32_t x, uint32_t y);
GroundCommand ViewAngleCommand(ZELViewAngleControlType type);
GroundCommand GimbalPoseCommand(int32_t percent_x, int32_t percent_y);

/// Sends commands as datagrams to port 8192 of the process that drives the camera.
class GroundControlNetwork {
public:
    /// Throws `std::system_error` when the text is not an IP address or no socket can be opened.
    explicit GroundControlNetwork(const std::string& address);
    /// Commands already handed over are still sent.
    ~GroundControlNetwork();

    /// Copies the bytes and sends them `repeat` times. Never blocks; safe from any thread; failures are only logged.
    void SendBytes(const void* data, size_t size, uint8_t repeat);
    void Send(const GroundCommand& command) { SendBytes(command.bytes.data(), command.bytes.size(), command.repeat); }

private:
    class GroundControlNetworkImpl;
    std::unique_ptr<GroundControlNetworkImpl> _Impl;
};

}  // namespace ZEL
