/*
 * Builds the camera's control messages and sends them as UDP datagrams. The command functions fill
 * in a protobuf message and pair its bytes with a repeat count; `SendBytes` copies such bytes into
 * a task for one I/O thread, which alone uses the socket once it runs. Callers therefore need no
 * lock and do not wait for the network.
 */
#include "dirododiz/zel_ground_control.h"

#include <ZELGroundControl.pb.h>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {
namespace {

constexpr uint16_t kPort = 8192;

GroundControl Message(GroundControl::CommandType type) {
    GroundControl message;
    message.set__commandtype(type);
    // Every command starts with the view angle at stop; only `ViewAngleCommand` replaces it.
    message.set__viewanglecontroltype(GroundControl::ViewAngleStop);
    return message;
}

/// A stop is sent four times, because the camera moves on for ever when it is lost.
GroundCommand Serialise(const GroundControl& message, bool is_stop) {
    return {message.SerializeAsString(), static_cast<uint8_t>(is_stop ? 4 : 1)};
}

}  // namespace

GroundCommand TargetLockCommand(VideoChannel channel, uint32_t x, uint32_t y) {
    GroundControl message = Message(GroundControl::LockTarget);
    // For the major channel the field keeps its protobuf default.
    if (channel == VideoChannel::Sub) message.set__videochanneltype(GroundControl::VideoChannelTypeSD);
    message.set__trackingcenterx(x);
    message.set__trackingcentery(y);
    return Serialise(message, false);
}

GroundCommand ViewAngleCommand(ZELViewAngleControlType type) {
    GroundControl message = Message(GroundControl::ViewAngleControl);
    const bool is_stop = type == ZELViewAngleControlType::Stop;
    if (!is_stop) {
        // Whatever is neither `Stop` nor `Sub` is sent as `ViewAngleAdd`.
        message.set__viewanglecontroltype(type == ZELViewAngleControlType::Sub ? GroundControl::ViewAngleSub
                                                                               : GroundControl::ViewAngleAdd);
    }
    return Serialise(message, is_stop);
}

GroundCommand GimbalPoseCommand(int32_t percent_x, int32_t percent_y) {
    GroundControl message = Message(GroundControl::GimbalPoseControl);
    message.set__gimbalposepercentx(percent_x);
    message.set__gimbalposepercenty(percent_y);
    // Only a pose of 0, 0 counts as a stop and goes out four times; 10, 0 goes out once.
    return Serialise(message, percent_x == 0 && percent_y == 0);
}

class GroundControlNetwork::GroundControlNetworkImpl {
public:
    explicit GroundControlNetworkImpl(const std::string& address)
        : _Destination(asio::ip::make_address(address), kPort), _Socket(_Context, _Destination.protocol()) {
        // Started in the body, when context, work guard and socket all exist, because `run` uses
        // them at once.
        _IoThread = Thread("zel-commands", [this] { _Context.run(); });
    }

    // Without the guard `run` returns as soon as the queued sends are done. The thread is declared
    // last and so destroyed first, while the socket is still there for those sends.
    ~GroundControlNetworkImpl() { _Work.reset(); }

    void SendBytes(std::string datagram, uint8_t repeat) {
        asio::post(_Context, [this, datagram = std::move(datagram), repeat] {
            for (int i = 0; i < repeat; ++i) {
                std::error_code error;
                // The overload with an error code does not throw for a failed send, so one lost
                // datagram neither ends the I/O thread nor skips the remaining repeats.
                _Socket.send_to(asio::buffer(datagram), _Destination, 0, error);
                if (error) LogError("GroundControlNetworkImpl::SendBytes Exception: %s", error.message().c_str());
            }
        });
    }

private:
    asio::io_context _Context;
    // Keeps `run` from returning while no command is queued.
    asio::executor_work_guard<asio::io_context::executor_type> _Work{_Context.get_executor()};
    const asio::ip::udp::endpoint _Destination;
    asio::ip::udp::socket _Socket;
    Thread _IoThread;
};

GroundControlNetwork::GroundControlNetwork(const std::string& address)
    : _Impl(std::make_unique<GroundControlNetworkImpl>(address)) {}

GroundControlNetwork::~GroundControlNetwork() = default;

void GroundControlNetwork::SendBytes(const void* data, size_t size, uint8_t repeat) {
    // The length goes along because serialised messages may contain zero bytes.
    _Impl->SendBytes({static_cast<const char*>(data), size}, repeat);
}

}  // namespace ZEL
