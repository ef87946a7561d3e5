#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>

#include "companions/zu_mk_api/program_stream.h"

namespace ZEL::Mk {

/// The way to one receiver. Used only on the thread that runs its `io_context`.
class RtpSender : public std::enable_shared_from_this<RtpSender> {
public:
    using Result = std::function<void(uint16_t local_port, const std::error_code& error)>;
    using UdpSocket = std::shared_ptr<asio::ip::udp::socket>;

    /// Over UDP it sends from `udp`, which the receivers of a source share, so that the port can be named beforehand.
    RtpSender(asio::io_context& context, uint32_t ssrc, UdpSocket udp, bool tcp, Result on_result);

    void Connect(const std::string& address, uint16_t port);
    void Send(const Pack& pack);
    /// Drops what is unsent. Nothing is reported afterwards.
    void Close();

private:
    void _OnConnected(const std::error_code& error);
    void _WriteNext();
    void _OnWritten(const std::error_code& error);
    void _Fail(const std::error_code& error);

    const bool _OverTcp;
    const Result _OnResult;
    asio::ip::tcp::socket _Tcp;
    const UdpSocket _Udp;
    asio::ip::udp::endpoint _Receiver;
    RtpPacker _Packer;
    std::deque<Bytes> _Unsent;
    uint16_t _LocalPort = 0;
    bool _Connected = false;
    bool _Closed = false;
    bool _AwaitingKey = true;
};

}  // namespace ZEL::Mk
