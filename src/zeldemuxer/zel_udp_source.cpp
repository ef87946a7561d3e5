#include "zeldemuxer/zel_udp_source.h"

#include <algorithm>
#include <system_error>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL::Demuxer {
namespace {

constexpr int kMaxDatagramSize = 65536;
constexpr std::chrono::milliseconds kStopCheckInterval{50};
/// More datagrams than the longest examination of an input holds back.
constexpr size_t kMaxArrivals = 100'000;

}  // namespace

UdpSource::UdpSource(const std::string& url, unsigned adapter_index, Event& stop)
    : _Url(MaskPasswords(url)), _Stop(stop), _Receiver(_Open(url, adapter_index)) {
    _MakeContext();
}

void UdpSource::Restart() {
    _MakeContext();
    _TransportStream.reset();
    _NewProgram = false;
    // Positions count from the new context's first byte, which is the first of what is left of the last datagram.
    _Received = static_cast<int64_t>(_Unread.size());
    if (_Arrivals.empty()) return;
    const ArrivalTime last = _Arrivals.back().time;
    _Arrivals.clear();
    if (!_Unread.empty()) _Arrivals.push_back({0, last});
}

bool UdpSource::CarriesTransportStream() {
    if (_AwaitBytes() != 0) return false;
    _TransportStream = HasTransportSync(_Unread);
    return *_TransportStream;
}

ArrivalTime UdpSource::ArrivalOf(int64_t position) {
    if (_Arrivals.empty()) return std::chrono::steady_clock::now();
    if (position < 0) return _Arrivals.back().time;
    while (_Arrivals.size() > 1 && _Arrivals[1].position <= position) _Arrivals.pop_front();
    return _Arrivals.front().time;
}

std::unique_ptr<UdpReceiver> UdpSource::_Open(const std::string& url, unsigned adapter_index) try {
    return std::make_unique<UdpReceiver>(url, SplitUrl(url), adapter_index);
} catch (const std::system_error& error) {
    ThrowOpenFailure(url, AVERROR(error.code().value()));
}

void UdpSource::_MakeContext() {
    const auto read = [](void* self, uint8_t* target, int size) {
        try {
            return static_cast<UdpSource*>(self)->_Read({target, static_cast<size_t>(size)});
        } catch (const std::bad_alloc&) {
            return AVERROR(ENOMEM);
        } catch (const std::system_error& failure) {
            // The socket's, which ends the reading as a failure.
            return AVERROR(failure.code().value());
        }
    };
    Owned<uint8_t, av_free> buffer(static_cast<uint8_t*>(Allocated(av_malloc(kMaxDatagramSize))));
    _Context.reset(Allocated(avio_alloc_context(buffer.get(), kMaxDatagramSize, 0, this, read, nullptr, nullptr)));
    std::ignore = buffer.release();  // the context's now
}

int UdpSource::_Read(std::span<uint8_t> target) {
    // Answering 0 would make FFmpeg spin.
    if (const int error = _AwaitBytes()) return error;
    if (_NewProgram) return AVERROR_EOF;
    const size_t size = std::min(target.size(), _Unread.size());
    std::copy_n(_Unread.begin(), size, target.begin());
    _Unread = _Unread.subspan(size);
    return static_cast<int>(size);
}

/// Returns 0 once there is something unread, or an error.
int UdpSource::_AwaitBytes() {
    // A datagram may be dropped whole, as the rest of a payload whose end has been marked.
    while (_Unread.empty()) {
        if (_Stop.IsSet()) return AVERROR_EXIT;
        if (std::optional<UdpReceiver::Datagram> datagram = _Receiver->Take(kStopCheckInterval)) {
            _Accept(std::move(*datagram));
        }
    }
    return 0;
}

void UdpSource::_Accept(UdpReceiver::Datagram datagram) {
    // The noise of a jammed link would be searched for packets, and some of it would end up in pictures.
    if (!_Framing.Follow(datagram.bytes) && _TransportStream == true) {
        if (!std::exchange(_NoiseLogged, true)) {
            LogError("%s: datagrams that do not continue its transport stream come, and are dropped", _Url.c_str());
        }
        return;
    }
    _Datagram = std::move(datagram.bytes);
    _Arrivals.push_back({_Received, datagram.time});
    if (_Arrivals.size() > kMaxArrivals) _Arrivals.pop_front();
    _Unread = _Ends.Mark(_Datagram);
    _Received += std::ssize(_Unread);
    // What comes before a transport stream is only noise to its reader, but FFmpeg cannot guess what it is.
    const bool begins_transport_stream = _TransportStream == false && HasTransportSync(_Unread);
    _NewProgram |= _Tables.Follow(_Unread) || begins_transport_stream;
}

}  // namespace ZEL::Demuxer
