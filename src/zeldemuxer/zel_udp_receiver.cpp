#include "zeldemuxer/zel_udp_receiver.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <arpa/inet.h>

#include "platform/network/network_adapters.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"

namespace ZEL::Demuxer {
namespace {

constexpr int kSocketBufferSize = 1'024'000;
constexpr size_t kMaxDatagramSize = 65536;
constexpr std::chrono::milliseconds kStopCheckInterval{50};
constexpr std::chrono::minutes kLossLineInterval{1};
/// How long the socket must fail at every attempt, one each `kStopCheckInterval`, before the reading gives it up so
/// that the input opens another: longer than any error that a working socket reports now and then lasts.
constexpr std::chrono::seconds kFailingFor{1};
constexpr size_t kMaxReportedSenders = 32;
/// The heap's own record of each block, and the steps that it gives them out in.
constexpr size_t kHeapHeader = 16;
constexpr size_t kHeapAlignment = 16;

/// Also the groups below 224.0.1.0, which are not failed over between adapters but are groups all the same.
bool IsMulticast(const std::string& host) {
    const auto address = Platform::ParseIpv4(host);
    return address && IN_MULTICAST(*address);
}

std::string Dotted(uint32_t address) {
    const in_addr network{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &network, text, sizeof text);
    return text;
}

std::string ScopeText(const UdpEndpoint& endpoint) {
    std::string text = endpoint.host.empty() ? "any address" : endpoint.host;
    if (!endpoint.local_address.empty()) text += " at " + endpoint.local_address;
    return text + Format(":%u", endpoint.port);
}

/// A run of receipts that have all failed in the same way.
struct FailingReceipt {
    int error = 0;
    std::chrono::steady_clock::time_point since;
    int times = 0;
};

/// Throws once the receipts have failed with the same error for `kFailingFor`. What fails once and then passes, such
/// as a refusal by a peer or a short lack of the system's memory, is only waited out.
void NoteFailure(std::optional<FailingReceipt>& failing, int error) {
    const auto now = std::chrono::steady_clock::now();
    if (!failing || failing->error != error) failing = FailingReceipt{error, now};
    ++failing->times;
    if (now - failing->since < kFailingFor) return;
    throw std::system_error(
        error, std::generic_category(),
        Format("receiving has failed %d times in a row for %lld ms", failing->times,
               static_cast<long long>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(now - failing->since).count())));
}

/// As many datagrams of the usual size as the bytes fill, but at least one of the largest.
size_t CapacityOf(size_t bytes) {
    const size_t usual = (bytes + UdpReceiver::kUsualDatagramSize - 1) / UdpReceiver::kUsualDatagramSize;
    return std::max(usual * UdpReceiver::CostOf(UdpReceiver::kUsualDatagramSize),
                    UdpReceiver::CostOf(kMaxDatagramSize));
}

}  // namespace

UdpReceiver::UdpReceiver(const std::string& url, const UdpEndpoint& endpoint, unsigned adapter_index)
    : _Url(MaskPasswords(url)),
      _Scope(ScopeText(endpoint)),
      _Capacity(CapacityOf(endpoint.queue_bytes.value_or(kQueueBytes))),
      _Socket(_Open(endpoint, adapter_index, endpoint.buffer_size.value_or(kSocketBufferSize))) {
    const int granted = std::visit([](const auto& socket) { return socket.GrantedBuffer(); }, _Socket);
    // The system reports twice what it grants to the datagrams themselves.
    LogInfo("%s: the socket's buffer asked for %d bytes, granted %d (the system's count %d)", _Url.c_str(),
            endpoint.buffer_size.value_or(kSocketBufferSize), granted / 2, granted);
    _Thread = Thread("zel-udp-read", [this] { _Run(); });
}

UdpReceiver::~UdpReceiver() {
    {
        std::lock_guard lock(_Mutex);
        _Stopping = true;
    }
    _Thread.Join();
}

bool UdpReceiver::HasFailed() const {
    std::lock_guard lock(_Mutex);
    return _Failure.has_value();
}

size_t UdpReceiver::CostOf(size_t size) {
    const size_t block = (size + kHeapHeader + kHeapAlignment - 1) / kHeapAlignment * kHeapAlignment;
    return block + sizeof(Datagram);
}

std::optional<UdpReceiver::Datagram> UdpReceiver::Take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_Mutex);
    if (!_Arrived.wait_for(lock, timeout, [&] { return !_Queue.empty() || _Failure; })) return std::nullopt;
    // What was received before the failure is still the stream's.
    if (_Queue.empty()) throw *_Failure;
    Datagram datagram = std::move(_Queue.front());
    _Queue.pop_front();
    _QueuedCost -= CostOf(datagram.bytes.size());
    return datagram;
}

UdpReceiver::Socket UdpReceiver::_Open(const UdpEndpoint& endpoint, unsigned adapter_index, int buffer_size) {
    // FFmpeg's own socket would mix the datagrams of all adapters, and let anybody share its port.
    if (IsMulticast(endpoint.host)) {
        return Socket(std::in_place_type<Platform::MulticastSocket>,
                      Platform::MulticastSocket::Options{endpoint.host, endpoint.port, adapter_index, buffer_size});
    }
    try {
        return Socket(std::in_place_type<Platform::UnicastSocket>,
                      Platform::UnicastSocket::Options{.host = endpoint.host,
                                                       .port = endpoint.port,
                                                       .buffer_size = buffer_size,
                                                       .local_address = endpoint.local_address});
    } catch (const std::system_error& error) {
        // FFmpeg's socket could not be bound to it either.
        if (error.code().value() == EADDRNOTAVAIL && !endpoint.local_address.empty()) {
            RefuseLocalAddress(endpoint.local_address);
        }
        throw;
    }
}

void UdpReceiver::_Run() {
    try {
        _Receive();
        return;
    } catch (const std::system_error& error) {
        _Fail(error);
    } catch (const std::bad_alloc&) {
        _Fail(std::system_error(ENOMEM, std::generic_category(), "out of memory"));
    } catch (const std::exception& error) {
        _Fail(std::system_error(EIO, std::generic_category(), error.what()));
    }
}

void UdpReceiver::_Fail(const std::system_error& failure) {
    LogError("%s: the reading of its socket has ended: %s", _Url.c_str(), failure.what());
    {
        std::lock_guard lock(_Mutex);
        _Failure = failure;
    }
    _Arrived.notify_one();
}

void UdpReceiver::_Receive() {
    std::vector<uint8_t> memory(Platform::DatagramSocket::kMaxBatch * kMaxDatagramSize);
    std::vector<Platform::DatagramSlot> slots(Platform::DatagramSocket::kMaxBatch);
    for (size_t index = 0; index < slots.size(); ++index) {
        slots[index].buffer = std::span(memory).subspan(index * kMaxDatagramSize, kMaxDatagramSize);
    }
    std::vector<Datagram> taken;
    std::optional<FailingReceipt> failing;
    for (;;) {
        {
            std::lock_guard lock(_Mutex);
            if (_Stopping) return;
        }
        const int count = std::visit([&](auto& socket) { return socket.Receive(slots, kStopCheckInterval); }, _Socket);
        if (count < 0) {
            NoteFailure(failing, -count);
            std::this_thread::sleep_for(kStopCheckInterval);
            continue;
        }
        failing.reset();
        const auto now = std::chrono::steady_clock::now();
        for (const Platform::DatagramSlot& slot : std::span(slots).first(count)) {
            _NoteArrival(slot.arrival);
            if (slot.size > 0) taken.push_back({{slot.buffer.begin(), slot.buffer.begin() + slot.size}, now});
        }
        _Push(taken);
        _NoteLosses();
    }
}

void UdpReceiver::_Push(std::vector<Datagram>& datagrams) {
    if (datagrams.empty()) return;
    {
        std::lock_guard lock(_Mutex);
        for (Datagram& datagram : datagrams) {
            _QueuedCost += CostOf(datagram.bytes.size());
            _Queue.push_back(std::move(datagram));
        }
        // A live stream is worth most at its newest.
        while (_QueuedCost > _Capacity) {
            _QueuedCost -= CostOf(_Queue.front().bytes.size());
            _Queue.pop_front();
            ++_Overrun;
        }
    }
    datagrams.clear();
    _Arrived.notify_one();
}

void UdpReceiver::_NoteArrival(const Platform::DatagramArrival& arrival) {
    // A hostile link may send from ever new addresses; the log tells of the first few.
    if (arrival.refused && _RefusedSenders.size() < kMaxReportedSenders &&
        _RefusedSenders.insert(arrival.source).second) {
        LogError("%s: datagrams from %s:%u to %s are not what the URL names (%s), and are dropped", _Url.c_str(),
                 Dotted(arrival.source).c_str(), arrival.source_port, Dotted(arrival.destination).c_str(),
                 _Scope.c_str());
    }
    if (arrival.dropped) _SystemDropped = *arrival.dropped;
}

void UdpReceiver::_NoteLosses() {
    const uint32_t overrun = _Overrun;
    if (_SystemDropped == _LoggedSystem && overrun == _LoggedOverrun) return;
    const auto now = std::chrono::steady_clock::now();
    if (_LastLossLine && now - *_LastLossLine < kLossLineInterval) return;
    LogError(
        "%s: %u datagrams lost since the last report: %u dropped by the system for a full socket buffer, %u by "
        "the reader for a full queue",
        _Url.c_str(), (_SystemDropped - _LoggedSystem) + (overrun - _LoggedOverrun), _SystemDropped - _LoggedSystem,
        overrun - _LoggedOverrun);
    _LoggedSystem = _SystemDropped;
    _LoggedOverrun = overrun;
    _LastLossLine = now;
}

}  // namespace ZEL::Demuxer
