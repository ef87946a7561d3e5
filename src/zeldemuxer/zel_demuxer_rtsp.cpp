#include "zeldemuxer/zel_demuxer_rtsp.h"

#include <algorithm>
#include <condition_variable>
#include <optional>

#include <gst/sdp/sdp.h>

#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL::Demuxer {
namespace {

namespace Gst = Platform::Gst;
using Clock = std::chrono::steady_clock;

/// How long a packet that is missing is waited for, as long as FFmpeg's reader waited over UDP, before the picture goes
/// on without it. Packets that come in order pass at once.
constexpr unsigned kReorderMilliseconds = 100;
/// A stopped input's teardown goes on by itself after this, so that a server that is away cannot hold up its owner.
constexpr std::chrono::seconds kTeardownLimit{2};
/// How long the server is given to answer the request that ends the session.
constexpr guint64 kTeardownMessageLimit = 100 * GST_MSECOND;
constexpr AVRational kTimeBase{1, 90000};

/// By `InitParameter::rtsp_transport`: UDP, multicast, TCP. Any other value leaves the choice to the client, which
/// tries UDP, then TCP.
constexpr guint kLowerTransports[] = {1, 2, 4};
constexpr const char* kElements[] = {"rtspsrc", "rtph264depay", "rtph265depay", "capsfilter", "appsink"};

constexpr int kH264Slice = 1, kH264KeySlice = 5, kH264Sps = 7, kH264Pps = 8;
constexpr int kHevcFirstKeySlice = 16, kHevcLastKeySlice = 23, kHevcVps = 32, kHevcPps = 34;

/// The RTSP location, and its user and password apart: the client would end a password at an '@' in it. A password
/// may hold '@' and ':' as they are, or escaped.
struct Location {
    std::string url;
    std::string user;
    std::string password;
};

Location SplitCredentials(const std::string& url) {
    constexpr std::string_view kSchemeEnd = "://";
    const size_t begin = url.find(kSchemeEnd) + kSchemeEnd.size();
    const size_t end = std::min(url.find_first_of("/?", begin), url.size());
    const size_t at = url.rfind('@', end);
    if (at == url.npos || at < begin) return {url};
    const std::string credentials = url.substr(begin, at - begin);
    const size_t colon = std::min(credentials.find(':'), credentials.size());
    const auto unescaped = [](const std::string& text) {
        const Gst::GlibText plain(g_uri_unescape_string(text.c_str(), nullptr));
        return plain ? std::string(plain.get()) : text;
    };
    return {.url = url.substr(0, begin) + url.substr(at + 1),
            .user = unescaped(credentials.substr(0, colon)),
            .password = colon < credentials.size() ? unescaped(credentials.substr(colon + 1)) : ""};
}

bool IsParameterSet(AVCodecID codec, int type) {
    return codec == AV_CODEC_ID_HEVC ? type >= kHevcVps && type <= kHevcPps : type == kH264Sps || type == kH264Pps;
}

bool IsSlice(AVCodecID codec, int type) {
    return codec == AV_CODEC_ID_HEVC ? type < kHevcVps : type >= kH264Slice && type <= kH264KeySlice;
}

/// A picture's units, as `AnnexBUnits` finds them.
using Units = std::vector<std::span<const uint8_t>>;

/// Whether a decoder can begin with the picture. The depayloader's own flag cannot tell: it takes any picture that it
/// puts the description's parameter sets in front of for a key frame, and a client that joins a stream between two key
/// frames begins with such a picture.
bool IsKeyPicture(AVCodecID codec, const Units& units) {
    return std::ranges::any_of(units, [&](std::span<const uint8_t> unit) {
        const int type = UnitType(codec, unit[0]);
        return codec == AV_CODEC_ID_HEVC ? type >= kHevcFirstKeySlice && type <= kHevcLastKeySlice
                                         : type == kH264KeySlice;
    });
}

/// The parameter sets among a picture's units, each once, with a start code of four bytes. The depayloader puts those
/// of the description in front of the first picture, which may bring the same again.
std::vector<uint8_t> ParameterSetsOf(AVCodecID codec, const Units& units) {
    std::vector<uint8_t> sets;
    Units seen;
    for (const std::span<const uint8_t> unit : units) {
        const auto same = [&](std::span<const uint8_t> other) { return std::ranges::equal(other, unit); };
        if (IsParameterSet(codec, UnitType(codec, unit[0])) && std::ranges::none_of(seen, same)) {
            seen.push_back(unit);
            sets.insert(sets.end(), {0, 0, 0, 1});
            sets.insert(sets.end(), unit.begin(), unit.end());
        }
    }
    return sets;
}

/// Whether the picture's first slice is the one that begins it. A client that joins a stream in the middle of a
/// picture receives only its last slices.
bool BeginsWithFirstSlice(AVCodecID codec, const Units& units) {
    const auto slice = std::ranges::find_if(
        units, [&](std::span<const uint8_t> unit) { return IsSlice(codec, UnitType(codec, unit[0])); });
    // The first bit of the slice header: HEVC's flag for the first slice, or H.264's number of its first macroblock,
    // which is 0 only when that bit is set.
    const size_t header = codec == AV_CODEC_ID_HEVC ? 2 : 1;
    return slice != units.end() && slice->size() > header && ((*slice)[header] & 0x80) != 0;
}

void Release(AVCodecParserContext* parser) {
    av_parser_close(parser);
}

/// How many pictures the stream's decoder holds back to put them in order, as its parameter sets say: the decoder
/// learns it from the key frame that brings them. 0 where they do not say.
int ReorderDepthOf(AVCodecID codec, std::span<const uint8_t> picture) {
    const CodecContext decoder(avcodec_alloc_context3(avcodec_find_decoder(codec)));
    if (!decoder) throw std::bad_alloc();
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), nullptr, nullptr) < 0) return 0;
    const Packet packet = Packet::FromBytes(picture);
    if (avcodec_send_packet(decoder.get(), packet.Get()) < 0) return 0;
    return decoder->has_b_frames;
}

/// What a picture that brings its parameter sets says of the stream; nothing when it cannot tell.
std::optional<StreamParameters> Describe(AVCodecID codec, std::span<const uint8_t> sets,
                                         std::span<const uint8_t> picture) {
    const Owned<AVCodecParserContext, Release> parser(av_parser_init(codec));
    const CodecContext context(avcodec_alloc_context3(avcodec_find_decoder(codec)));
    if (!parser || !context) throw std::bad_alloc();
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // The parser's rate counts fields, as a decoder's does.
    if (codec == AV_CODEC_ID_H264) context->ticks_per_frame = 2;

    std::vector<uint8_t> bytes(picture.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::copy(picture.begin(), picture.end(), bytes.begin());
    uint8_t* out = nullptr;
    int out_size = 0;
    av_parser_parse2(parser.get(), context.get(), &out, &out_size, bytes.data(), static_cast<int>(picture.size()),
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (parser->width < 1 || parser->height < 1) return std::nullopt;

    const auto parameters = std::shared_ptr<AVCodecParameters>(
        Allocated(avcodec_parameters_alloc()), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = codec;
    parameters->width = parser->width;
    parameters->height = parser->height;
    parameters->format = parser->format;
    parameters->profile = context->profile;
    parameters->level = context->level;
    parameters->video_delay = ReorderDepthOf(codec, picture);
    parameters->extradata = static_cast<uint8_t*>(Allocated(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE)));
    parameters->extradata_size = static_cast<int>(sets.size());
    std::copy(sets.begin(), sets.end(), parameters->extradata);
    return StreamParameters{.bit_rate = kDefaultBitRate,
                            .width = parser->width,
                            .height = parser->height,
                            .time_base = kTimeBase,
                            .frame_rate = FrameRateOrDefault(context->framerate),
                            .codec = parameters};
}

/// In `kTimeBase`, from the RTP time stamp.
int64_t StampOf(const Gst::Picture& picture) {
    return static_cast<int64_t>(gst_util_uint64_scale_round(picture.pts, kTimeBase.den, GST_SECOND));
}

/// The encoding of a video by its RTP caps; empty for anything else.
std::string VideoEncodingOf(const GstCaps* caps) {
    const GstStructure* rtp = gst_caps_get_structure(caps, 0);
    const char* media = gst_structure_get_string(rtp, "media");
    const char* encoding = gst_structure_get_string(rtp, "encoding-name");
    return media && encoding && std::string_view(media) == "video" ? encoding : "";
}

/// The video that the reader takes, by its RTP caps; none for anything else.
AVCodecID CodecOf(const GstCaps* caps) {
    const std::string encoding = VideoEncodingOf(caps);
    if (g_ascii_strcasecmp(encoding.c_str(), "H264") == 0) return AV_CODEC_ID_H264;
    if (g_ascii_strcasecmp(encoding.c_str(), "H265") == 0) return AV_CODEC_ID_HEVC;
    return AV_CODEC_ID_NONE;
}

}  // namespace

void DecodingTimes::Reset(int depth, int64_t interval) {
    _Latest.assign(static_cast<size_t>(std::max(depth, 0)) + 1, AV_NOPTS_VALUE);
    _Interval = interval;
}

int64_t DecodingTimes::Of(int64_t presentation_time) {
    const size_t depth = _Latest.size() - 1;
    // The earliest, which the picture before took, gives way to this picture's.
    _Latest[0] = presentation_time;
    for (size_t index = 1; index <= depth && _Latest[index] == AV_NOPTS_VALUE; ++index) {
        _Latest[index] = presentation_time - static_cast<int64_t>(depth + 1 - index) * _Interval;
    }
    for (size_t index = 0; index < depth && _Latest[index] > _Latest[index + 1]; ++index) {
        std::swap(_Latest[index], _Latest[index + 1]);
    }
    return _Latest[0];
}

struct VDemuxerRtsp::Link {
    std::mutex mutex;
    std::condition_variable changed;
    VDemuxerRtsp* owner = nullptr;  ///< Null once it stops: the pipeline's threads then leave it alone.
    bool stop = false;
    bool described = false;
    bool ended = false;
    bool video_taken = false;
    std::string other_video;  ///< The encoding of a video that the description offers and this reader does not take.
    std::string url;          ///< Without the credentials.
    std::optional<std::string> failure;

    static gboolean SelectStream(GstElement*, guint, GstCaps* caps, void* self) {
        const std::shared_ptr<Link> held = Received(self);
        Link& link = *held;
        const std::lock_guard lock(link.mutex);
        if (link.video_taken) return FALSE;
        if (CodecOf(caps) == AV_CODEC_ID_NONE) {
            if (std::string encoding = VideoEncodingOf(caps); !encoding.empty()) link.other_video = std::move(encoding);
            return FALSE;
        }
        link.video_taken = true;
        return TRUE;
    }

    /// A stream's control relative to the URL: FFmpeg's client puts it below the URL, GStreamer's beside it where the
    /// server states no base, and servers that state none mean the former. Those that state one state the URL and a
    /// slash as a rule, which comes to the same.
    static void OnDescription(GstElement*, GstSDPMessage* description, void* self) {
        const std::string base = Received(self)->url;
        if (base.find('?') != base.npos) return;
        for (guint index = 0; index < gst_sdp_message_medias_len(description); ++index) {
            // The description is the client's to change here.
            auto* const media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(description, index));
            for (guint at = 0; at < gst_sdp_media_attributes_len(media); ++at) {
                const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, at);
                const std::string_view control = attribute->value ? attribute->value : "*";
                if (std::string_view(attribute->key) != "control" || control == "*" ||
                    control.find("://") != control.npos) {
                    continue;
                }
                const std::string below =
                    base + (base.ends_with('/') || control.starts_with('/') ? "" : "/") + std::string(control);
                GstSDPAttribute absolute{};
                gst_sdp_attribute_set(&absolute, "control", below.c_str());
                gst_sdp_media_replace_attribute(media, at, &absolute);
            }
        }
    }

    static void OnPadAdded(GstElement* source, GstPad* pad, void* self) {
        const std::shared_ptr<Link> link = Received(self);
        const Gst::Caps caps(gst_pad_get_current_caps(pad));
        const AVCodecID codec = caps ? CodecOf(caps.get()) : AV_CODEC_ID_NONE;
        if (codec == AV_CODEC_ID_NONE) return;

        const bool hevc = codec == AV_CODEC_ID_HEVC;
        GstElement* const depayloader = gst_element_factory_make(hevc ? "rtph265depay" : "rtph264depay", nullptr);
        GstElement* const filter = gst_element_factory_make("capsfilter", nullptr);
        GstElement* const sink = gst_element_factory_make("appsink", nullptr);
        const Gst::Caps pictures(gst_caps_from_string(hevc ? "video/x-h265,stream-format=byte-stream,alignment=au"
                                                           : "video/x-h264,stream-format=byte-stream,alignment=au"));
        g_object_set(filter, "caps", pictures.get(), nullptr);
        // Nothing is held back or dropped: the queue behind this has no bound.
        g_object_set(sink, "sync", false, "async", false, "enable-last-sample", false, "max-buffers", 0u, "drop", false,
                     nullptr);
        Gst::OnEachPicture(sink, [link, codec](Gst::Picture picture) {
            const std::lock_guard lock(link->mutex);
            if (!link->owner) return;
            link->owner->_OnPart(std::move(picture), codec);
            link->changed.notify_all();
        });

        const Gst::Object<GstElement> pipeline(GST_ELEMENT(gst_element_get_parent(source)));
        gst_bin_add_many(GST_BIN(pipeline.get()), depayloader, filter, sink, nullptr);
        if (!gst_element_link_many(depayloader, filter, sink, nullptr)) return link->Fail("cannot link depayloader");
        for (GstElement* element : {sink, filter, depayloader}) gst_element_sync_state_with_parent(element);
        const Gst::Object<GstPad> input(gst_element_get_static_pad(depayloader, "sink"));
        if (gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK) link->Fail("cannot link the received video");
    }

    static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, void* self) {
        const std::shared_ptr<Link> held = Received(self);
        Link& link = *held;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            Gst::GlibError error;
            gst_message_parse_error(message, error.Address(), nullptr);
            link.Fail(error.Text());
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            const std::lock_guard lock(link.mutex);
            link.ended = true;
            link.changed.notify_all();
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    /// What a callback of the pipeline's was given.
    static std::shared_ptr<Link> Received(void* given) {
        return Gst::HandedOver([&] { return *static_cast<std::shared_ptr<Link>*>(given); });
    }
    static void Forget(void* given) {
        Gst::HandedOver([&] { delete static_cast<std::shared_ptr<Link>*>(given); });
    }

    void Fail(const std::string& reason) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = reason;
        changed.notify_all();
    }
};

VDemuxerRtsp::VDemuxerRtsp(std::string url, InitParameter parameter)
    : _Url(std::move(url)), _Parameter(std::move(parameter)), _Link(std::make_shared<Link>()) {
    _Link->owner = this;
}

void VDemuxerRtsp::Initialize() {
    const std::lock_guard lock(_Lifecycle);
    try {
        _Build();
        _AwaitDescription();
    } catch (...) {
        _Dismantle();
        throw;
    }
    _Reader = Thread("zel-demux-read", [this] { _WatchUntilEnd(); });
    _Watchdog.Start(_Parameter.on_stall, _Parameter.on_resume);
}

void VDemuxerRtsp::Stop() {
    {
        const std::lock_guard lock(_Link->mutex);
        _Link->stop = true;
        _Link->changed.notify_all();
    }
    _CloseOutput();
    const std::lock_guard lock(_Lifecycle);
    _Reader.Join();
    _Watchdog.Stop();
    _Dismantle();
}

void VDemuxerRtsp::_Build() {
    const std::string problem = Gst::StartGstreamer(kElements);
    if (!problem.empty()) ThrowOpenFailure(_Url, problem);

    _Pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    GstElement* const source = gst_element_factory_make("rtspsrc", nullptr);
    gst_bin_add(GST_BIN(_Pipeline.get()), source);

    const Location location = SplitCredentials(_Url);
    _Link->url = location.url;
    // A first opening waits for as long as the server takes. A later one that is lost in an outage would never end,
    // and no other would be tried.
    const guint64 timeout =
        _Parameter.is_replacement ? std::chrono::microseconds(StallWatchdog::kDeadAfter).count() : 0;
    g_object_set(source, "location", location.url.c_str(), "latency", kReorderMilliseconds, "tcp-timeout", timeout,
                 "teardown-timeout", kTeardownMessageLimit, nullptr);
    if (!location.user.empty()) {
        g_object_set(source, "user-id", location.user.c_str(), "user-pw", location.password.c_str(), nullptr);
    }
    // The time stamps are the sender's; arrival plays no part.
    gst_util_set_object_arg(G_OBJECT(source), "buffer-mode", "none");
    if (const auto index = static_cast<size_t>(_Parameter.rtsp_transport); index < std::size(kLowerTransports)) {
        g_object_set(source, "protocols", kLowerTransports[index], nullptr);
    }
    const auto forget = [](void* link, GClosure*) { Link::Forget(link); };
    for (const auto& [signal, handler] : {std::pair{"on-sdp", G_CALLBACK(Link::OnDescription)},
                                          std::pair{"select-stream", G_CALLBACK(Link::SelectStream)},
                                          std::pair{"pad-added", G_CALLBACK(Link::OnPadAdded)}}) {
        g_signal_connect_data(source, signal, handler, new std::shared_ptr<Link>(_Link), forget, GConnectFlags{});
    }

    const Gst::Object<GstBus> bus(gst_element_get_bus(_Pipeline.get()));
    const auto release = [](void* link) { Link::Forget(link); };
    gst_bus_set_sync_handler(bus.get(), Link::OnMessage, new std::shared_ptr<Link>(_Link), release);
    Gst::HandOver();
    if (gst_element_set_state(_Pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const std::lock_guard lock(_Link->mutex);
        ThrowOpenFailure(_Url, _Link->failure.value_or("GStreamer cannot start the pipeline"));
    }
}

void VDemuxerRtsp::_AwaitDescription() {
    std::unique_lock lock(_Link->mutex);
    const auto done = [&] { return _Link->described || _Link->failure || _Link->ended || _Link->stop; };
    if (_Parameter.is_replacement) {
        _Link->changed.wait_until(lock, Clock::now() + StallWatchdog::kDeadAfter, done);
    } else {
        _Link->changed.wait(lock, done);
    }
    if (_Link->stop) throw Exception("VDemuxer: interrupt", ErrorCode::AVFormatError, ZEL_HERE);
    if (_Link->described) return;
    // The client ends a session that it has taken no stream of.
    if (!_Link->video_taken && !_Link->other_video.empty()) {
        throw NotTaken("VDemuxer: the video of " + MaskPasswords(_Url) + " is " + _Link->other_video +
                       ", which FFmpeg's reader reads");
    }
    ThrowOpenFailure(_Url, _Link->failure ? *_Link->failure
                           : _Link->ended ? "the stream has ended"
                                          : AvErrorText(AVERROR(ETIMEDOUT)));
}

void VDemuxerRtsp::_WatchUntilEnd() {
    std::unique_lock lock(_Link->mutex);
    for (;;) {
        if (_Link->stop) {
            lock.unlock();
            return _ReportStop(StopReason::ManualStop, "ManualStop");
        }
        if (_Link->ended) {
            lock.unlock();
            return _ReportStop(StopReason::EndOfFile, "EOF");
        }
        const bool dead = SilentFor() > StallWatchdog::kDeadAfter;
        if (_Link->failure || dead) {
            const std::string reason = _Link->failure.value_or(AvErrorText(AVERROR(ETIMEDOUT)));
            lock.unlock();
            return _ReportStop(StopReason::Error,
                               "VDemuxer: read frame failed, error: " + reason + ", file name: " + MaskPasswords(_Url));
        }
        _Link->changed.wait_for(lock, std::chrono::seconds(1));
    }
}

// On the pipeline's thread, with the link's lock held. The depayloader ends a picture where its marker bit is, but also
// at parameter sets, SEI or a delimiter that come after a slice, as a payloader sends them that repeats the parameter
// sets in front of each slice of a key frame. The parts of one picture share its RTP time stamp.
void VDemuxerRtsp::_OnPart(Gst::Picture part, AVCodecID codec) {
    const bool ends = part.marker;
    if (_Pending && _Pending->pts != part.pts) _OnPicture(*std::exchange(_Pending, std::nullopt), codec);
    if (_Pending) {
        _Pending->bytes.insert(_Pending->bytes.end(), part.bytes.begin(), part.bytes.end());
    } else {
        _Pending = std::move(part);
    }
    if (ends) _OnPicture(*std::exchange(_Pending, std::nullopt), codec);
}

void VDemuxerRtsp::_OnPicture(Gst::Picture picture, AVCodecID codec) {
    if (SilentFor() > StallWatchdog::kStallAfter) _AfterGap = true;
    _Watchdog.NotePacket();
    // They point into the picture's bytes, and are not used once those have grown below.
    const Units units = AnnexBUnits(picture.bytes);
    const bool key = IsKeyPicture(codec, units);
    const bool describes = key && (_Described || BeginsWithFirstSlice(codec, units));
    std::vector<uint8_t> sets = describes || !_Described ? ParameterSetsOf(codec, units) : std::vector<uint8_t>{};
    if (!_Described) {
        // The depayloader puts the description's parameter sets in front of its first picture, which need not be a
        // key frame when the client joins between two; then the first key frame may come without them, and brings
        // those that came last.
        if (!sets.empty()) _EarlierSets = sets;
        if (!describes) return;
        if (sets.empty() && !_EarlierSets.empty()) {
            sets = _EarlierSets;
            picture.bytes.insert(picture.bytes.begin(), sets.begin(), sets.end());
        }
    }
    // A stream is described by its first whole key frame, which brings parameter sets, and again whenever they change.
    bool changed = false;
    if (!sets.empty()) {
        const SharedCodecParameters current = GetParameters().codec;
        if (!current || current->codec_id != codec ||
            !HoldSameParameterSets({current->extradata, static_cast<size_t>(current->extradata_size)}, sets)) {
            if (std::optional<StreamParameters> described = Describe(codec, sets, picture.bytes)) {
                changed = _Described;
                // The stream begins with its first picture, as long as it lasts.
                described->start_time =
                    _Described ? GetParameters().start_time : av_rescale_q(StampOf(picture), kTimeBase, kMicroseconds);
                described->loses_nothing = _Parameter.rtsp_transport == RtspTransport::Tcp;
                _DecodingTimes.Reset(described->codec->video_delay,
                                     av_rescale_q(1, av_inv_q(described->frame_rate), kTimeBase));
                _SetParameters(std::move(*described));
                if (!_Described) _OwesParameterSets = _AfterGap = _Parameter.is_replacement;
                _Described = _Link->described = true;
            }
        }
    }
    if (!_Described) return;
    if (changed) LogInfo("the stream of %s has new parameter sets", MaskPasswords(_Url).c_str());

    Packet packet = Packet::FromBytes(picture.bytes);
    packet->pts = StampOf(picture);
    packet->dts = _DecodingTimes.Of(packet->pts);
    if (key) packet->flags |= AV_PKT_FLAG_KEY;
    if (std::exchange(_OwesParameterSets, false) || changed) AttachParameterSets(*packet.Get(), *GetParameters().codec);
    if (std::exchange(_AfterGap, false)) packet.MarkGap();
    _Deliver(std::move(packet));
}

void VDemuxerRtsp::_Dismantle() {
    {
        const std::lock_guard lock(_Link->mutex);
        _Link->owner = nullptr;
    }
    if (!_Pipeline) return;
    // Leaving a server that is away or slow can block. It goes on on GStreamer's own thread, and is waited for only
    // that long: the pipeline keeps the link, not this.
    const auto done = std::make_shared<Event>();
    const auto teardown = [](GstElement* pipeline, void* event) {
        const auto ended = Gst::HandedOver([&] { return *static_cast<std::shared_ptr<Event>*>(event); });
        gst_element_set_state(pipeline, GST_STATE_NULL);
        ended->Set();
    };
    const auto forget = [](void* event) {
        Gst::HandedOver([&] { delete static_cast<std::shared_ptr<Event>*>(event); });
    };
    auto* const held = new std::shared_ptr<Event>(done);
    Gst::HandOver();
    gst_element_call_async(_Pipeline.get(), teardown, held, forget);
    _Pipeline.reset();
    if (!done->WaitFor(kTeardownLimit)) LogInfo("the RTSP client of %s is still closing", MaskPasswords(_Url).c_str());
}

void VDemuxerRtsp::_ReportStop(StopReason reason, const std::string& text) const {
    if (_Parameter.on_stop) _Parameter.on_stop(reason, text);
}

}  // namespace ZEL::Demuxer
