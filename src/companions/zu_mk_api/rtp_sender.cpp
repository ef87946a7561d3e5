/*
 * Sends packs as RTP packets to one receiver over TCP or UDP, through a queue whose front packet
 * is the one being written. Connect leads to _OnConnected, which reports the local port and starts
 * writing; _OnWritten then removes the front packet and starts the next. Packs sent before that
 * wait in the queue. The handlers hold a shared pointer to the sender, so a shared_ptr must own it
 * before Connect. No lock guards the state, so calls and handlers must not overlap.
 */
#include "companions/zu_mk_api/rtp_sender.h"

#include <asio/write.hpp>

namespace ZEL::Mk {
namespace {

constexpr size_t kMaxUnsentPackets = 1500;  // About 2 MB: some seconds of video.

}  // namespace

RtpSender::RtpSender(asio::io_context& context, uint32_t ssrc, UdpSocket udp, bool tcp, Result on_result)
    : _OverTcp(tcp), _OnResult(std::move(on_result)), _Tcp(context), _Udp(std::move(udp)), _Packer(ssrc, tcp) {}

void RtpSender::Connect(const std::string& address, uint16_t port) {
    std::error_code error;
    const auto host = asio::ip::make_address(address, error);
    if (!error && !_OverTcp && !_Udp) error = asio::error::bad_descriptor;
    if (error) return _Fail(error);

    if (_OverTcp) {
        _Tcp.async_connect({host, port},
                           [self = shared_from_this()](const std::error_code& result) { self->_OnConnected(result); });
    } else {
        _Receiver = {host, port};
        // Over UDP the result callback runs before Connect returns.
        _OnConnected({});
    }
}

void RtpSender::Send(const Pack& pack) {
    if (_Closed) return;
    // Checked before Split, so a pack is queued whole or skipped whole, and skipped packs use up
    // no sequence numbers. Sending resumes with a key pack that finds the queue at or below the
    // limit.
    if (_Unsent.size() > kMaxUnsentPackets) {
        _AwaitingKey = true;
    } else if (pack.key) {
        _AwaitingKey = false;
    }
    if (_AwaitingKey) return;

    // Must be read before the packets are queued: a queue that already holds some is carried on by
    // _OnWritten.
    const bool idle = _Connected && _Unsent.empty();
    for (Bytes& packet : _Packer.Split(pack)) _Unsent.push_back(std::move(packet));
    if (idle) _WriteNext();
}

void RtpSender::Close() {
    _Closed = true;
    std::error_code ignored;
    _Tcp.close(ignored);
}

void RtpSender::_OnConnected(const std::error_code& error) {
    if (_Closed) return;
    if (error) return _Fail(error);

    std::error_code ignored;
    if (_OverTcp) _Tcp.set_option(asio::ip::tcp::no_delay(true), ignored);
    _LocalPort = _OverTcp ? _Tcp.local_endpoint(ignored).port() : _Udp->local_endpoint(ignored).port();
    _Connected = true;
    _OnResult(_LocalPort, {});
    _WriteNext();
}

void RtpSender::_WriteNext() {
    if (_Unsent.empty()) return;
    auto done = [self = shared_from_this()](const std::error_code& error, size_t) { self->_OnWritten(error); };
    if (_OverTcp) {
        // The buffer refers to the packet's bytes without copying them, so the packet stays in the
        // queue until the write has ended.
        asio::async_write(_Tcp, asio::buffer(_Unsent.front()), done);
    } else {
        _Udp->async_send_to(asio::buffer(_Unsent.front()), _Receiver, done);
    }
}

void RtpSender::_OnWritten(const std::error_code& error) {
    if (_Closed) return;
    // A datagram may fail because the receiver is not there yet, or the link is down for now.
    if (error && _OverTcp) return _Fail(error);
    _Unsent.pop_front();
    _WriteNext();
}

void RtpSender::_Fail(const std::error_code& error) {
    Close();
    _OnResult(_LocalPort, error);
}

}  // namespace ZEL::Mk
