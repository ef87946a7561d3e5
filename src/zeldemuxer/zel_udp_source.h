#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zeldemuxer/zel_arrival_clock.h"
#include "zeldemuxer/zel_pes_end_marker.h"
#include "zeldemuxer/zel_transport_tables.h"
#include "zeldemuxer/zel_udp_receiver.h"

namespace ZEL::Demuxer {

/// The datagrams of a "udp://" URL as a byte stream for FFmpeg, see `UdpReceiver` for how they are received. It
/// remembers when each one came, so that packets which FFmpeg has held back still get their true time, and marks where
/// the pictures of MPEG-TS end, so that FFmpeg holds them back no longer than that. One thread at a time uses it.
class UdpSource {
public:
    /// A multicast group is received from the adapter with this index only; what else the URL's host names is told by
    /// `Platform::ScopeOf`. Reads wait until a datagram comes or `stop` is set. Throws when the URL is refused or the
    /// socket cannot be opened, also when another socket has its unicast port.
    UdpSource(const std::string& url, unsigned adapter_index, Event& stop);

    /// Ends, as if the stream ended there, where the sender begins another kind of stream: MPEG-TS after other bytes,
    /// or MPEG-TS whose tables give a stream another type.
    AVIOContext* Context() const { return _Context.get(); }

    /// Whether `Context` has ended at another kind of stream.
    bool HasNewProgram() const { return _NewProgram; }

    /// For another reading of the stream: a new `Context`, whose first byte is the first that the old one did not give.
    void Restart();

    /// Waits for bytes to read and tells whether they look like MPEG-TS. They remain to be read. Throws
    /// `std::system_error` once the socket has failed, see `UdpReceiver::Take`.
    bool CarriesTransportStream();

    /// Whether its socket has failed, and its reads end with that error once all that came before it has been read.
    bool HasFailed() const { return _Receiver->HasFailed(); }

    /// When the byte at this position came; for an unknown position, the latest byte. Forgets all earlier ones.
    ArrivalTime ArrivalOf(int64_t position);

private:
    struct Arrival {
        int64_t position;  ///< Of the datagram's first byte.
        ArrivalTime time;
    };

    static std::unique_ptr<UdpReceiver> _Open(const std::string& url, unsigned adapter_index);
    void _MakeContext();
    int _Read(std::span<uint8_t> target);
    int _AwaitBytes();
    /// Where a datagram becomes the bytes to read.
    void _Accept(UdpReceiver::Datagram datagram);

    const std::string _Url;  ///< Masked, for the log.
    Event& _Stop;
    std::unique_ptr<UdpReceiver> _Receiver;

    std::vector<uint8_t> _Datagram;
    std::span<const uint8_t> _Unread;
    int64_t _Received = 0;
    std::deque<Arrival> _Arrivals;
    TransportTables _Tables;
    TransportFraming _Framing;
    bool _NoiseLogged = false;
    PesEndMarker _Ends;
    std::optional<bool> _TransportStream;  ///< What `Context` reads; unknown until it is asked.
    bool _NewProgram = false;
    CustomIoContext _Context;
};

}  // namespace ZEL::Demuxer
