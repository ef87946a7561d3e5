#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/network/multicast_socket.h"
#include "platform/network/unicast_socket.h"
#include "zelcommon/zel_thread.h"
#include "zeldemuxer/zel_arrival_clock.h"
#include "zeldemuxer/zel_input_url.h"

namespace ZEL::Demuxer {

/// The socket of a "udp://" URL, drained on a thread of its own, `zel-udp-read`, into memory of ours as soon as a
/// datagram comes: the system's buffer is small for a key frame that an encoder sends at once, and the thread that
/// takes the datagrams stops for as long as FFmpeg examines the stream. The log has the buffer asked for and granted,
/// the first datagram from each sender that the URL's scope refuses (of the first 32 senders), at most once a minute
/// the datagrams lost, and the failure that ends the thread.
class UdpReceiver {
public:
    struct Datagram {
        std::vector<uint8_t> bytes;
        ArrivalTime time;  ///< When it was taken from the socket.
    };

    /// What the queue holds unless the URL says otherwise: as much as FFmpeg's own reader held, a second and more of a
    /// 20 Mbit/s stream with its largest key frames.
    static constexpr size_t kQueueBytes = 28672 * 188;
    /// The datagram of seven transport packets that nearly every sender sends. The queue's limit is the memory that it
    /// holds in datagrams of this size, whose bytes are the limit that the URL gives; smaller ones cost more of it for
    /// each byte, so that a flood of tiny ones cannot hold millions.
    static constexpr size_t kUsualDatagramSize = 7 * 188;

    /// The memory that a queued datagram of this size holds: its bytes as the heap gives them out, and its entry.
    static size_t CostOf(size_t size);

    /// A multicast group is received from the adapter with this index only. Throws `std::system_error` when the
    /// socket cannot be opened, also when another socket has its unicast port, and as `SplitUrl` does for a unicast
    /// "localaddr" that is not an address of this machine.
    UdpReceiver(const std::string& url, const UdpEndpoint& endpoint, unsigned adapter_index);
    /// Stops the thread and joins it.
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    /// The oldest datagram that is still queued, after a wait of up to `timeout`; none when nothing came meanwhile.
    /// Once the queue is empty and the reading thread has ended on a failure, throws that as a `std::system_error`.
    /// For one thread at a time.
    std::optional<Datagram> Take(std::chrono::milliseconds timeout);

    /// Whether the reading thread has ended on a failure, which it has logged: an exception, or a socket that has
    /// failed at every attempt for a second. Nothing more will come.
    bool HasFailed() const;

private:
    using Socket = std::variant<Platform::MulticastSocket, Platform::UnicastSocket>;

    static Socket _Open(const UdpEndpoint& endpoint, unsigned adapter_index, int buffer_size);
    void _Run();
    void _Receive();
    void _Fail(const std::system_error& failure);
    /// Empties `datagrams` into the queue.
    void _Push(std::vector<Datagram>& datagrams);
    void _NoteArrival(const Platform::DatagramArrival& arrival);
    /// Logs the datagrams lost, if there are any and the last such line is old enough.
    void _NoteLosses();

    const std::string _Url;    ///< Masked, for the log.
    const std::string _Scope;  ///< What the URL names, for the log.
    const size_t _Capacity;    ///< Of the queue, as `CostOf` counts.
    Socket _Socket;

    mutable std::mutex _Mutex;
    std::condition_variable _Arrived;
    std::deque<Datagram> _Queue;
    size_t _QueuedCost = 0;
    bool _Stopping = false;
    std::optional<std::system_error> _Failure;

    // The reading thread's alone.
    uint32_t _SystemDropped = 0;
    uint32_t _Overrun = 0;
    uint32_t _LoggedSystem = 0, _LoggedOverrun = 0;
    std::optional<std::chrono::steady_clock::time_point> _LastLossLine;
    std::set<uint32_t> _RefusedSenders;

    Thread _Thread;
};

}  // namespace ZEL::Demuxer
