#include "zeldemuxer/zel_demuxer_network.h"

#include <algorithm>
#include <span>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_outage_log.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL::Demuxer {
namespace {

constexpr int kMaxPacketsBeforeVideo = 500;
/// How long the packets of a program that has ended wait for a consumer that has fallen behind.
constexpr std::chrono::milliseconds kHandOverTime{1000};
/// Above this, a rate found from time stamps is only their resolution.
constexpr AVRational kMaxFrameRate{240, 1};

/// By `InitParameter::rtsp_transport`, for the RTSP video that only this reader takes.
constexpr const char* kRtspTransportNames[] = {"udp", "udp_multicast", "tcp"};
constexpr int64_t kUdpProbeSize = 50'000'000;
/// MPEG-TS keeps every byte that it reads for its list of streams, to read them again, and reads up to "probesize" of
/// them: 50 MB of buffer that a live stream fills within the first minute. The list comes a few times a second.
constexpr int64_t kUdpListProbeSize = 2'000'000;

bool IsUdp(ProtocolClass protocol) {
    return protocol == ProtocolClass::UdpMulticast || protocol == ProtocolClass::UdpUnicast;
}

// No "nobuffer" here: all that it does is to throw away the packets that were read while examining the input.
Dictionary OptionsFor(ProtocolClass protocol, const VDemuxer::InitParameter& parameter) {
    if (IsUdp(protocol)) {
        // The last keeps MPEG-TS from handing a large picture over in pieces.
        return {{"analyzeduration", "10000000"},
                {"probesize", std::to_string(kUdpListProbeSize)},
                {"max_packet_size", "8388608"}};
    }
    Dictionary options{{"analyzeduration", "100000000"}, {"probesize", "5000000"}};
    const auto index = static_cast<size_t>(parameter.rtsp_transport);
    if (protocol == ProtocolClass::Rtsp && index < std::size(kRtspTransportNames)) {
        options.Set("rtsp_transport", kRtspTransportNames[index]);
    }
    // A first opening waits for as long as the server takes. A later one that is lost in an outage would never end,
    // and no other would be tried.
    if (parameter.is_replacement) {
        options.Set(protocol == ProtocolClass::Rtsp ? "timeout" : "rw_timeout",
                    std::to_string(std::chrono::microseconds(StallWatchdog::kDeadAfter).count()));
    }
    return options;
}

/// FFmpeg holds every packet back while it guesses at a stream of unknown kind, for up to "probesize" bytes. One bit
/// error on the link makes such a stream, and so does private telemetry. Once the video is known, no guess is needed.
void StopGuessingAtStreams(AVFormatContext& input) {
    const std::span streams(input.streams, input.nb_streams);
    const auto is_video = [](const AVStream* stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO; };
    if (std::none_of(streams.begin(), streams.end(), is_video)) return;

    input.max_probe_packets = 1;  // holds only for the streams that are yet to appear
    for (AVStream* stream : streams) {
        const AVCodecID codec = stream->codecpar->codec_id;
        if (codec == AV_CODEC_ID_NONE || codec == AV_CODEC_ID_BIN_DATA) stream->discard = AVDISCARD_ALL;
    }
}

/// FLV has no list of its streams, and FFmpeg would wait out its whole analysis for a sound track that never comes.
/// This reads up to the first video packet, returns it, and declares the streams complete.
std::vector<Packet> ReadUntilVideo(AVFormatContext& input) {
    for (int count = 0; count < kMaxPacketsBeforeVideo; ++count) {
        Packet packet = Packet::Allocate();
        if (av_read_frame(&input, packet.Get()) < 0) break;
        if (input.streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        input.ctx_flags &= ~AVFMTCTX_NOHEADER;
        return {packet};
    }
    return {};
}

/// Anything but MPEG-TS must say clearly what it is. FFmpeg takes noise for a format of text at a low score, and that
/// format's reader would hold the input, instead of another attempt, until the sender's stream begins.
const AVInputFormat* ProbeFormat(AVIOContext& source, const std::string& url) {
    const AVInputFormat* format = nullptr;
    const int score = av_probe_input_buffer2(&source, &format, url.c_str(), nullptr, 0, 0);
    if (score < 0) ThrowOpenFailure(url, score);
    if (score <= AVPROBE_SCORE_RETRY) ThrowOpenFailure(url, AVERROR_INVALIDDATA);
    return format;
}

}  // namespace

void VDemuxerNetwork::Session::Restart() {
    input.reset();  // before the context that it reads from
    read_ahead.clear();
    splitter.reset();
    stamper.reset();
    video_index = -1;
    owes_parameter_sets = after_gap = false;
    last_arrival.reset();
    if (udp) udp->Restart();
}

VDemuxerNetwork::VDemuxerNetwork(std::string url, InitParameter parameter)
    : _Url(std::move(url)),
      _Protocol(ClassifyUrl(_Url)),
      _Parameter(std::move(parameter)),
      _Clock(_Parameter.clock ? _Parameter.clock : std::make_shared<ArrivalClock>()) {}

void VDemuxerNetwork::Initialize() {
    std::unique_lock lock(_Lifecycle);
    const StatusSink report = [&](ErrorCode code, const std::string& text) {
        // A replacement opens on a thread of the input's own, which the host must not be called on.
        if (!_Parameter.on_open_failure || _Parameter.is_replacement) return;
        // The host hears it with no lock held, and may stop this meanwhile.
        lock.unlock();
        const ScopeExit relock([&] { lock.lock(); });
        _Parameter.on_open_failure(code, text);
    };
    auto session = std::make_unique<Session>();
    _OpenDecodable(*session, report);

    _Session = std::move(session);
    _Reader = Thread("zel-demux-read", [this] { _ReadThread(*_Session); });
    _Watchdog.Start(_Parameter.on_stall, _Parameter.on_resume);
}

void VDemuxerNetwork::Stop() {
    _StopRequested.Set();
    _CloseOutput();
    std::lock_guard lock(_Lifecycle);
    _Reader.Join();
    _Watchdog.Stop();
    _Session.reset();
}

void VDemuxerNetwork::_OpenDecodable(Session& session, const StatusSink& on_failure) {
    Outage outage(_Url, OutageLog::kInput);
    for (;;) {
        try {
            outage.Attempt([&] {
                ThrowIfInterrupted(_StopRequested);
                _Open(session);
                ThrowIfInterrupted(_StopRequested);
                _Examine(session);
            });
            return;
        } catch (...) {
            if (!session.udp || _StopRequested.IsSet()) throw;
            outage.Failed(on_failure);
        }
        session.Restart();
        // The next attempt opens another socket.
        if (session.udp->HasFailed()) session.udp.reset();
    }
}

void VDemuxerNetwork::_Open(Session& session) {
    AVIOContext* source = nullptr;
    const AVInputFormat* format = nullptr;
    if (IsUdp(_Protocol)) {
        if (!session.udp) session.udp.emplace(_Url, _Parameter.adapter_index, _StopRequested);
        source = session.udp->Context();
        // FFmpeg takes a transport stream that is joined inside a key frame for bare video, and keeps to that.
        format = session.udp->CarriesTransportStream() ? av_find_input_format("mpegts") : ProbeFormat(*source, _Url);
    }
    const AVIOInterruptCB interrupt{
        [](void* self) -> int { return static_cast<VDemuxerNetwork*>(self)->_ShouldGiveUp(); }, this};
    session.input = OpenInput(_Url, OptionsFor(_Protocol, _Parameter), interrupt, source, format);
    // The search for the streams' parameters reads ahead into packets that are kept anyway.
    if (IsUdp(_Protocol)) session.input->probesize = kUdpProbeSize;
}

void VDemuxerNetwork::_Examine(Session& session) {
    AVFormatContext& input = *session.input;
    const bool split_here = session.udp && std::string_view(input.iformat->name) == "mpegts";
    if (split_here) {
        input.flags |= AVFMT_FLAG_NOPARSE;
        StopGuessingAtStreams(input);
    }
    if (_Protocol == ProtocolClass::Rtmp) session.read_ahead = ReadUntilVideo(input);
    // A bare stream has no time stamps: the search for its rate would read to the time limit, and the wait for its
    // first stamp for 50 pictures. Its reader assumes a rate, and the pictures are stamped as they come.
    if (session.udp && !split_here) {
        input.fps_probe_size = 0;
        input.max_ts_probe = 0;
    }
    FindStreamInfo(input);
    ThrowIfInterrupted(_StopRequested);

    AVStream& video = FindVideoStream(input);
    // Unparsed packets have no duration to take an average of, but their time stamps tell the rate as well.
    if (split_here && !IsPositive(video.avg_frame_rate) && av_cmp_q(video.r_frame_rate, kMaxFrameRate) <= 0) {
        video.avg_frame_rate = video.r_frame_rate;
    }
    StreamParameters parameters = DescribeStream(input, video);
    parameters.loses_nothing = _Protocol == ProtocolClass::Rtmp;
    _SetParameters(std::move(parameters));

    session.video_index = video.index;
    session.owes_parameter_sets = session.after_gap = _Parameter.is_replacement;
    if (split_here) session.splitter.emplace(GetAVCodecContext());
    if (session.udp) session.stamper.emplace(_Clock, video.time_base);
}

bool VDemuxerNetwork::_ShouldGiveUp() {
    // For good: an interrupted read still yields the packet that FFmpeg was holding, which ends the silence.
    if (!IsUdp(_Protocol) && SilentFor() > StallWatchdog::kDeadAfter) _Dead = true;
    return _Dead || _StopRequested.IsSet();
}

void VDemuxerNetwork::_ReadThread(Session& session) {
    const int error = _ReadUntilFailure(session);
    if (_StopRequested.IsSet()) {
        _ReportStop(StopReason::ManualStop, "ManualStop");
    } else if (!session.udp && IsEndOfInput(*session.input, error)) {
        // UDP has no end, only a socket that fails.
        _ReportStop(StopReason::EndOfFile, "EOF");
    } else {
        _ReportStop(StopReason::Error, "VDemuxer: read frame failed, error: " + AvErrorText(error) +
                                           ", file name: " + MaskPasswords(_Url));
    }
}

int VDemuxerNetwork::_ReadUntilFailure(Session& session) try {
    for (const Packet& packet : std::exchange(session.read_ahead, {})) _OnRead(session, packet);
    while (!_ShouldGiveUp()) {
        Packet packet = Packet::Allocate();
        const int result = av_read_frame(session.input.get(), packet.Get());
        if (result >= 0) {
            _OnRead(session, packet);
        } else if (session.udp && session.udp->HasNewProgram()) {
            _FollowNewProgram(session);
        } else if (!session.udp || IsEndOfInput(*session.input, result)) {
            // Any other failure on UDP is noise from the link, and the stream goes on behind it.
            return result;
        }
    }
    return AVERROR(ETIMEDOUT);
} catch (const std::exception&) {
    return AVERROR(ENOMEM);
}

// The old program's last packets have been read, and the new one is examined as at the start.
void VDemuxerNetwork::_FollowNewProgram(Session& session) {
    // Its packets must not be taken for the new program's, which the parameters soon describe.
    WaitUntilTaken(kHandOverTime);
    session.Restart();
    _OpenDecodable(session, {});
    LogInfo("the stream of %s has changed to %s", MaskPasswords(_Url).c_str(),
            avcodec_get_name(GetParameters().codec->codec_id));
}

void VDemuxerNetwork::_OnRead(Session& session, const Packet& packet) {
    // Over UDP a picture may be read only when the next one begins, so there the time that it came tells.
    if (!session.udp && SilentFor() > StallWatchdog::kStallAfter) session.after_gap = true;
    _Watchdog.NotePacket();
    if (packet->stream_index != session.video_index) return;
    if (!session.splitter) return _OnPicture(session, packet);
    for (Packet& picture : session.splitter->Split(packet)) _OnPicture(session, std::move(picture));
}

void VDemuxerNetwork::_OnPicture(Session& session, Packet packet) {
    packet->stream_index = session.video_index;
    // Only a multicast has other links that may need its pictures, and only MPEG-TS carries the sender's own stamps,
    // which the splitter has kept.
    const bool shared = _Protocol == ProtocolClass::UdpMulticast && session.splitter;
    const auto sent = shared ? SenderStamp::Of(*packet.Get()) : std::nullopt;
    const ArrivalTime arrival = session.udp ? session.udp->ArrivalOf(packet->pos) : ArrivalTime{};
    if (session.udp) {
        if (session.last_arrival && arrival - *session.last_arrival > StallWatchdog::kStallAfter) {
            session.after_gap = true;
        }
        session.last_arrival = arrival;
    }
    if (session.stamper) session.stamper->Stamp(*packet.Get(), arrival);
    _FollowParameterSets(*packet.Get());
    if (std::exchange(session.owes_parameter_sets, false)) AttachParameterSets(*packet.Get(), *GetParameters().codec);
    if (std::exchange(session.after_gap, false)) packet.MarkGap();
    if (sent) return _Deliver(ReceivedPicture{std::move(packet), *sent, arrival});
    _Deliver(std::move(packet));
}

// RTMP announces new parameter sets once, beside a packet. A codec context made later must have them too.
void VDemuxerNetwork::_FollowParameterSets(const AVPacket& packet) {
    size_t size = 0;
    const uint8_t* sets = av_packet_get_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (!sets) return;

    StreamParameters parameters = GetParameters();
    const auto codec = CopyCodecParameters(*parameters.codec);
    av_freep(&codec->extradata);
    codec->extradata = static_cast<uint8_t*>(Allocated(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE)));
    codec->extradata_size = static_cast<int>(size);
    std::copy_n(sets, size, codec->extradata);
    parameters.codec = codec;
    _SetParameters(std::move(parameters));
}

void VDemuxerNetwork::_ReportStop(StopReason reason, const std::string& text) const {
    if (_Parameter.on_stop) _Parameter.on_stop(reason, text);
}

}  // namespace ZEL::Demuxer
