/*
 * Plays the video of a clip to a UDP address in real time, as an MPEG transport stream, or
 * publishes it as FLV. Stream loads all video packets into memory, opens the output and starts a
 * thread that restamps and muxes one packet per frame interval. The transport stream muxer writes
 * into _Picture, which _SendNext cuts into datagrams for Socket. The thread holds _Mutex except
 * while it waits, so pausing and stopping take effect at those waits. UdpSender only forwards to
 * Stream.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <net/if.h>
#include <unistd.h>

#include "platform/ffmpeg.h"
#include "support/peers.h"

namespace ZEL::Test {
namespace {

constexpr size_t kPacketSize = 188;
// Seven whole transport stream packets, 1316 bytes, fit an Ethernet frame together with the IP and
// UDP headers; an eighth would not.
constexpr int kDatagramSize = 7 * 188;

void Require(bool condition, const std::string& step) {
    if (!condition) throw std::runtime_error("UdpSender cannot " + step);
}

/// One socket for each adapter that the datagrams leave from, so that every one carries them all.
class Socket {
public:
    explicit Socket(const UdpSender::Options& options) : _LinkRate(options.link_bits_per_second) {
        _Target.sin_family = AF_INET;
        _Target.sin_port = htons(options.port);
        _Target.sin_addr.s_addr = inet_addr(options.host.c_str());
        // Without adapters, one socket is enough and the system's routes choose the way out.
        if (options.adapters.empty()) _Sockets.push_back(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        for (const std::string& adapter : options.adapters) {
            _Sockets.push_back(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            const ip_mreqn from{.imr_ifindex = static_cast<int>(if_nametoindex(adapter.c_str()))};
            setsockopt(_Sockets.back(), IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof from);
        }
    }
    ~Socket() {
        for (const int socket : _Sockets) close(socket);
    }

    /// Like a radio, it does not learn whether anybody listens.
    void Send(std::span<const uint8_t> datagram) {
        // Paced once for each datagram, not once for each socket: every adapter carries its own
        // copy at the same time.
        _Pace(datagram.size());
        for (const int socket : _Sockets) {
            sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&_Target),
                   sizeof _Target);
        }
    }

private:
    /// Waits until the link has carried what went before, in steps of a millisecond, as an adapter's queue does.
    void _Pace(size_t size) {
        if (_LinkRate <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        // Idle time earns no credit: a link that has been free for a while starts from now. At 100
        // Mbit/s a datagram of 1316 bytes takes 105,280 ns, so ten can leave at once before _Free
        // is over 1 ms ahead and the eleventh sleeps. A rate of 0 or less turns pacing off.
        _Free = std::max(_Free, now);
        if (_Free - now > std::chrono::milliseconds(1)) std::this_thread::sleep_until(_Free);
        _Free += std::chrono::nanoseconds(static_cast<int64_t>(size) * 8 * 1'000'000'000 / _LinkRate);
    }

    const int64_t _LinkRate;
    std::chrono::steady_clock::time_point _Free;
    std::vector<int> _Sockets;
    sockaddr_in _Target{};
};

}  // namespace

class UdpSender::Stream {
public:
    Stream(const std::string& clip, Options options)
        : _Options(std::move(options)), _Socket(_Options), _Paused(_Options.paused) {
        // _Load must come first, as it fills the packets and the time bases. The thread starts
        // last because it uses everything set up before it.
        _OpenOutput(*_Load(clip));
        _Thread = std::thread([this] { _Run(); });
    }

    ~Stream() {
        // Wakes the thread from whichever wait it is in, and joins it before the members it uses
        // are destroyed.
        _Set(_Stopping, true);
        _Thread.join();
    }

    std::string Url() const { return "udp://" + _Options.host + ":" + std::to_string(_Options.port); }
    void SetPaused(bool paused) { _Set(_Paused, paused); }
    int Sent() const { return _Sent; }
    // With 100 packets and first at 10, this holds after 90 are sent. A looping stream never
    // finishes.
    bool Finished() const { return !_Options.loop && _Options.first + _Sent == std::ssize(_Packets); }

private:
    CodecParameters _Load(const std::string& clip) {
        AVFormatContext* opened = nullptr;
        Require(avformat_open_input(&opened, clip.c_str(), nullptr, nullptr) >= 0, "open " + clip);
        const InputContext input(opened);
        avformat_find_stream_info(opened, nullptr);
        const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        Require(index >= 0, "find video in " + clip);

        AVStream* video = opened->streams[index];
        _TimeBase = video->time_base;
        // The time between frames is the inverse of the frame rate: 30/1 becomes 1/30 of a second.
        _Interval = av_inv_q(av_guess_frame_rate(opened, video, nullptr));
        // A new packet is allocated for each read, since the last one may have moved into
        // _Packets. The packets own their data, so they outlive the input, which closes on return.
        for (OwnedPacket packet; packet.reset(av_packet_alloc()), av_read_frame(opened, packet.get()) >= 0;) {
            if (packet->stream_index == index) _Packets.push_back(std::move(packet));
        }
        Require(!_Packets.empty() && IsPositive(_Interval), "read " + clip);

        CodecParameters codec(avcodec_parameters_alloc());
        avcodec_parameters_copy(codec.get(), video->codecpar);
        // The tag belongs to the clip's container and may be invalid in another; 0 lets the muxer
        // choose its own.
        codec->codec_tag = 0;
        return codec;
    }

    void _OpenOutput(const AVCodecParameters& codec) {
        if (!_Options.publish.empty()) return _OpenPublication(codec);
        const auto collect = [](void* self, uint8_t* data, int size) {
            auto& picture = static_cast<Stream*>(self)->_Picture;
            picture.insert(picture.end(), data, data + size);
            return size;
        };
        // FFmpeg may replace this buffer, so it has to come from av_malloc. What the muxer writes
        // before the first picture stays collected and leaves with it.
        auto* buffer = static_cast<uint8_t*>(av_malloc(kDatagramSize));
        _Io.reset(avio_alloc_context(buffer, kDatagramSize, 1, this, nullptr, collect, nullptr));
        AVFormatContext* output = nullptr;
        avformat_alloc_output_context2(&output, nullptr, "mpegts", nullptr);
        _Output.reset(output);
        output->pb = _Io.get();
        avcodec_parameters_copy(avformat_new_stream(output, nullptr)->codecpar, &codec);
        Dictionary options;
        // By default the muxer leaves the length field of video PES packets at 0. This makes it
        // state the length wherever that fits in 16 bits.
        if (_Options.stated_lengths) options.Set("omit_video_pes_length", "0");
        Require(avformat_write_header(output, options.Address()) >= 0, "begin its stream");
    }

    void _OpenPublication(const AVCodecParameters& codec) {
        AVFormatContext* output = nullptr;
        avformat_alloc_output_context2(&output, nullptr, "flv", _Options.publish.c_str());
        _Output.reset(output);
        AVIOContext* connection = nullptr;
        Require(avio_open(&connection, _Options.publish.c_str(), AVIO_FLAG_WRITE) >= 0, "publish");
        _Connection.reset(connection);
        // The muxer writes straight to the connection and not into _Picture, so it leaves no bytes
        // for the datagram steps of _SendNext.
        output->pb = connection;
        avcodec_parameters_copy(avformat_new_stream(output, nullptr)->codecpar, &codec);
        Require(avformat_write_header(output, nullptr) >= 0, "begin its publication");
    }

    void _Set(bool& flag, bool value) {
        // The flag changes under the lock so that the thread cannot miss it between testing its
        // condition and falling asleep. The callbacks on_send and reshape run with this lock held,
        // so they must not call Pause or Resume.
        std::lock_guard lock(_Mutex);
        flag = value;
        _Changed.notify_all();
    }

    void _Run() {
        const std::chrono::nanoseconds interval(av_rescale_q(1, _Interval, {1, 1'000'000'000}));
        std::unique_lock lock(_Mutex);
        // due advances by a fixed interval, 33,333,333 ns at 30 frames per second, and not from
        // the time of sending, so small delays do not add up.
        for (auto due = std::chrono::steady_clock::now(); !Finished(); due += interval) {
            _Changed.wait_until(lock, due, [&] { return _Stopping; });
            if (_Paused) {
                _Changed.wait(lock, [&] { return _Stopping || !_Paused; });
                // Starts the schedule afresh, or the pictures missed during the pause would all
                // leave in a burst.
                due = std::chrono::steady_clock::now();
            }
            if (_Stopping) return;
            // A pause in the middle of a picture moves all later ones back by the same time.
            due += _SendNext(lock);
        }
    }

    /// Returns how long it paused.
    std::chrono::milliseconds _SendNext(std::unique_lock<std::mutex>& lock) {
        // Wraps around for a loop: with 100 packets, first at 5 and 97 sent, the next is number 2.
        const int number = (_Options.first + _Sent) % static_cast<int>(_Packets.size());
        // The clone shares the data but has its own timestamps, so the stored packet keeps the
        // originals for the next round.
        const OwnedPacket packet(av_packet_clone(_Packets[number].get()));
        const AVRational time_base = _Output->streams[0]->time_base;
        const bool stamped = packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE;
        const int64_t reordering = stamped ? av_rescale_q(packet->pts - packet->dts, _TimeBase, time_base) : 0;
        // Decoding times count the pictures sent, so they keep rising when the clip starts over.
        // The clip's own gap between pts and dts is kept for reordered frames: 1024 in units of
        // 1/15360 s becomes 6000 at 90 kHz.
        packet->dts = av_rescale_q(_Sent, _Interval, time_base);
        packet->pts = packet->dts + reordering;
        packet->stream_index = 0;

        if (_Options.on_send) _Options.on_send(number);
        av_write_frame(_Output.get(), packet.get());
        // Without the flush, the end of the picture would stay in FFmpeg's buffer and leave with
        // the next one.
        avio_flush(_Output->pb);
        if (_Options.reshape) _Options.reshape(_Picture, number);
        const auto pause = _Options.pauses.find(number);
        const size_t half = pause == _Options.pauses.end() ? _Picture.size() : _HalfWay();
        _SendDatagrams(std::span(_Picture).first(half));
        std::chrono::milliseconds paused{0};
        if (half < _Picture.size()) {
            // Waiting releases the lock, so the sender can be paused or stopped here; the second
            // half is sent in either case.
            _Changed.wait_for(lock, paused = pause->second, [&] { return _Stopping; });
            _SendDatagrams(std::span(_Picture).subspan(half));
        }
        _Picture.clear();
        ++_Sent;
        return paused;
    }

    /// Where the first half of the picture's own packets ends, after the tables that come before them.
    size_t _HalfWay() const {
        constexpr uint16_t kVideoPid = 0x100;  // as FFmpeg's muxer numbers the only stream
        std::vector<size_t> ends;
        for (size_t at = 0; at + kPacketSize <= _Picture.size(); at += kPacketSize) {
            // The PID is 13 bits, the low five of the second byte and all of the third: 0x41 0x00
            // gives 0x100. After two table packets, five video packets end at 564, 752, 940, 1128
            // and 1316, and the cut falls at 940.
            if (((_Picture[at + 1] & 0x1f) << 8 | _Picture[at + 2]) == kVideoPid) ends.push_back(at + kPacketSize);
        }
        return ends.empty() ? _Picture.size() : ends[(ends.size() - 1) / 2];
    }

    void _SendDatagrams(std::span<const uint8_t> packets) {
        // The last datagram may be short: 2820 bytes leave as 1316, 1316 and 188.
        for (size_t at = 0; at < packets.size(); at += kDatagramSize) {
            _Socket.Send(packets.subspan(at, std::min<size_t>(kDatagramSize, packets.size() - at)));
        }
    }

    const Options _Options;
    Socket _Socket;
    std::vector<OwnedPacket> _Packets;
    AVRational _TimeBase{};
    AVRational _Interval{};
    std::vector<uint8_t> _Picture;  ///< The bytes of the picture that leaves next.
    // Declared before _Output, whose pb points to it or to _Connection, so that both outlive it on
    // destruction.
    CustomIoContext _Io;
    OpenedIoContext _Connection;
    OutputContext _Output;
    // Atomic, as Sent and Finished read it without the lock.
    std::atomic<int> _Sent = 0;

    std::mutex _Mutex;
    std::condition_variable _Changed;
    bool _Paused;
    bool _Stopping = false;
    std::thread _Thread;
};

UdpSender::UdpSender(const std::string& clip, int port) : UdpSender(clip, Options{.port = port}) {}

UdpSender::UdpSender(const std::string& clip, Options options)
    : _Stream(std::make_unique<Stream>(clip, std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Stream.
UdpSender::~UdpSender() = default;

std::string UdpSender::Url() const {
    return _Stream->Url();
}

void UdpSender::Pause() {
    // A picture already halfway out is still completed; the pause holds back the next one.
    _Stream->SetPaused(true);
}

void UdpSender::Resume() {
    _Stream->SetPaused(false);
}

int UdpSender::Sent() const {
    return _Stream->Sent();
}

bool UdpSender::Finished() const {
    return _Stream->Finished();
}

}  // namespace ZEL::Test
