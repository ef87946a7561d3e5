/*
 * Receives an H.264 stream over WebRTC and hands its pictures, stamped with their RTP times, to a
 * packet sink. The receiver's callback cuts the bytes into blocks and queues them; FFmpeg's raw
 * demuxer pulls them out again through a custom read function, first on the thread of `Open`, then
 * on the reader thread. RTP times cannot pass through a raw stream, so they travel beside it and
 * are matched to pictures by byte position. `Open` holds the lifecycle lock throughout, and
 * `Close` therefore interrupts it before taking that lock.
 */
#include "zeldemuxer/zel_demuxer_rtc.h"

#include <algorithm>

#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_webrtc.h"

namespace ZEL::Demuxer {
namespace {

constexpr int kBlockSize = 20480;
constexpr int kDelimiterSize = 6;
constexpr AVRational kRtpTimeBase{1, 90000};

void Check(int result, const std::string& text) {
    if (result < 0) throw RtcError(result, text + ", error: " + AvErrorText(result));
}

}  // namespace

void PictureTimes::Receive(int size, uint32_t rtp_time) {
    _ReceivedBytes += size;
    _Received.With([&](std::deque<Picture>& pictures) {
        // The last 6 bytes received are the delimiter that opens the next picture. Packets of 1000
        // and 500 bytes thus end pictures at 994 and 1494.
        pictures.push_back({.end = _ReceivedBytes - kDelimiterSize, .rtp_time = rtp_time});
    });
}

// Must be given the size of each packet read, in order and before any conversion, or the byte
// count drifts from the one in `Receive`. With ends at 994 and 1494, reads of 994 and 500 bytes
// find the first and second time.
int64_t PictureTimes::Stamp(int size) {
    _ReadBytes += size;
    const std::optional<uint32_t> rtp_time = _Received.With([&](std::deque<Picture>& pictures) {
        while (!pictures.empty() && pictures.front().end < _ReadBytes) pictures.pop_front();
        return pictures.empty() ? std::nullopt : std::optional(pictures.front().rtp_time);
    });
    // With no time left to match, the previous stamp is repeated.
    if (rtp_time) {
        // The difference in 32 bits is right across a wrap, and a picture late from the jitter buffer steps back.
        if (_LastRtpTime) _Ticks += static_cast<int32_t>(*rtp_time - *_LastRtpTime);
        _LastRtpTime = rtp_time;
    }
    // Rescaling the running total, not each step, keeps rounding errors from adding up.
    return av_rescale_q(_Ticks, kRtpTimeBase, kTimeBase);
}

DemuxerRtc::DemuxerRtc(PacketSink on_packet, std::function<void(int)> on_stop)
    : _PacketSink(std::move(on_packet)), _StopSink(std::move(on_stop)), _Receiver(Allocated(zu_rtc_reciever_create())) {
    zu_rtc_reciever_set_packet_callback(_Receiver.get(), _OnPacket, this);
    zu_rtc_reciever_set_connect_state_changed_callback(_Receiver.get(), _OnConnectStateChanged, this);
}

SharedCodecParameters DemuxerRtc::Open(const std::string& url, std::chrono::milliseconds timeout) {
    const std::lock_guard lock(_Lifecycle);
    // Closes the receiver on every exit that has not started the reader, exceptions included.
    const ScopeExit close_on_failure([this] {
        if (!_Reader.Joinable()) zu_rtc_reciever_close(_Receiver.get());
    });

    const std::string signalling_url = MakeSignallingUrl(url, "play");
    const int result = zu_rtc_reciever_open(_Receiver.get(), signalling_url.c_str());
    // Checked before the result, so that an open broken off by `Close` is reported as cancelled,
    // not as failed.
    _ThrowIfInterrupted();
    if (result != 0) {
        throw RtcError(result, Format("Could not open rtc (%s)", zu_rtc_reciever_get_error(_Receiver.get())));
    }

    // Limits only the wait for the first block; `_ReadPacket` clears it when that arrives.
    _Deadline = Clock::now() + timeout;
    _OpenInput(signalling_url);
    const AVStream& video = _FindVideo();
    SharedCodecParameters codec = CopyCodecParameters(*video.codecpar);

    // `video` points into `_Input`, which `Close` frees only after joining this thread.
    _Reader = Thread("zel-demux-rtc", [this, &video] { _StopSink(_ReadUntilEnd(video)); });
    return codec;
}

void DemuxerRtc::Close() {
    // These three steps come before the lock, because an `Open` in progress holds it and may be
    // waiting in the queue or the receiver.
    _StopRequested = true;
    _Blocks.Close();
    zu_rtc_reciever_close(_Receiver.get());

    const std::lock_guard lock(_Lifecycle);
    _Reader.Join();
    _Input.reset();
}

void DemuxerRtc::_OpenInput(const std::string& url) {
    Owned<uint8_t, av_free> buffer(static_cast<uint8_t*>(av_malloc(kBlockSize)));
    if (!buffer) Check(AVERROR(ENOMEM), "Can't alloc avio ctx buffer");
    const auto read = [](void* self, uint8_t* data, int size) {
        return static_cast<DemuxerRtc*>(self)->_ReadPacket(data, size);
    };
    _Io.reset(Allocated(avio_alloc_context(buffer.get(), kBlockSize, 0, this, read, nullptr, nullptr)));
    static_cast<void>(buffer.release());

    AVFormatContext* input = Allocated(avformat_alloc_context());
    input->pb = _Io.get();
    // Neither frame rate nor time stamps are taken from the stream. Looking for them would cost fifty pictures.
    input->fps_probe_size = 0;
    input->max_ts_probe = 0;
    int result = avformat_open_input(&input, nullptr, av_find_input_format("h264"), nullptr);
    // A failed open has already freed the context and nulled `input`, so nothing is freed twice.
    _Input.reset(input);
    _ThrowIfInterrupted();

    // The raw demuxer has no header to read, so it opens on no data at all.
    if (result >= 0) result = _Io->error;
    if (result >= 0 && avio_feof(_Io.get())) result = AVERROR_EOF;
    Check(result, "Cannot open input video '" + url + "'");
}

// Packets read during this search are kept by FFmpeg and returned by `av_read_frame` later, so
// byte counting still begins at the stream's first byte.
AVStream& DemuxerRtc::_FindVideo() {
    const int result = avformat_find_stream_info(_Input.get(), nullptr);
    _ThrowIfInterrupted();
    Check(result, "Cannot find input stream information");

    const int index = av_find_best_stream(_Input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    Check(index, "Cannot find a video stream in the input file");
    return *_Input->streams[index];
}

void DemuxerRtc::_ThrowIfInterrupted() const {
    if (_StopRequested) throw RtcError(ECANCELED, "manual interrupted");
}

void DemuxerRtc::_OnPacket(const uint8_t* data, int size, uint32_t timestamp, int, void* self) {
    auto& source = *static_cast<DemuxerRtc*>(self);
    // Before its bytes, so that the reader finds the time of every picture that it can read.
    source._Times.Receive(size, timestamp);
    // A block need not be full: the end of a picture must not wait for the pictures after it.
    for (int offset = 0; offset < size; offset += kBlockSize) {
        // A packet of 50000 bytes becomes blocks of 20480, 20480 and 9040.
        source._Blocks.Push({data + offset, data + std::min(size, offset + kBlockSize)});
    }
}

void DemuxerRtc::_OnConnectStateChanged(int state, void* self) {
    if (state >= ZU_RTC_STATE_DISCONNECTED) static_cast<DemuxerRtc*>(self)->_Blocks.Close();
}

int DemuxerRtc::_ReadPacket(uint8_t* buffer, int size) {
    auto block = _Deadline ? _Blocks.PopFor(*_Deadline - Clock::now()) : _Blocks.Pop();
    if (_StopRequested) return AVERROR_EXIT;
    if (!block) return _Blocks.IsClosed() ? AVERROR_EOF : AVERROR(ETIMEDOUT);
    _Deadline.reset();

    const auto end = block->begin() + std::min<ptrdiff_t>(size, std::ssize(*block));
    const auto count = std::copy(block->begin(), end, buffer) - buffer;
    block->erase(block->begin(), end);
    // FFmpeg may ask for less than a block holds; the rest goes back to the front to keep the byte
    // order.
    if (!block->empty()) _Blocks.PushFront(std::move(*block));
    return static_cast<int>(count);
}

int DemuxerRtc::_ReadUntilEnd(const AVStream& video) try {
    AnnexBConverter converter(*video.codecpar);
    for (bool started = false; !_StopRequested;) {
        const Packet read = Packet::Allocate();
        if (const int result = av_read_frame(_Input.get(), read.Get()); result < 0) return result;
        // Comes before the checks that skip a packet, since skipped bytes count too.
        const int64_t stamp = _Times.Stamp(read->size);
        started |= read.IsKey();
        // The stream's last delimiter opens a picture that never comes.
        if (!started || read->size <= kDelimiterSize) continue;

        if (Packet packet = converter.Convert(read)) {
            packet->pts = packet->dts = stamp;
            packet->duration = 0;  // It counts in the raw demuxer's time base.
            _PacketSink(std::move(packet));
        }
    }
    return 0;
} catch (const std::exception&) {
    // An exception becomes an error code, so that the stop sink still hears of the end.
    return AVERROR(ENOMEM);
}

}  // namespace ZEL::Demuxer
