/// Marking where the pictures of a transport stream end: the rule on crafted packets, and FFmpeg's reading of a clip
/// so marked.
#include <gmock/gmock.h>

#include "support/clip.h"
#include "support/files.h"
#include "zeldemuxer/zel_pes_end_marker.h"
#include "zeldemuxer/zel_transport_tables.h"

namespace ZEL::Test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPacket = Demuxer::kTransportPacketSize;

/// One video payload, cut into packets as a muxer does: full ones, then the last stuffed.
struct Payload {
    int size = 1000;
    bool key = false;
    bool stated_length = false;
    int stuffed_within = -1;  ///< This packet ends early although more of the payload follows.
    int lost = -1;            ///< This packet never comes.
};

/// A transport packet of stream 0x100, with an adaptation field where the payload does not fill it.
Bytes TransportPacket(bool start, uint8_t continuity, bool random_access, std::span<const uint8_t> payload) {
    Bytes packet{0x47, static_cast<uint8_t>(0x41 & (start ? 0xff : 0x01)), 0x00, continuity};
    const size_t field = 184 - payload.size();  // with its length byte
    if (field > 0) {
        packet[3] |= 0x20;
        packet.push_back(static_cast<uint8_t>(field - 1));
        if (field > 1) packet.push_back(random_access ? 0x40 : 0x00);
        packet.resize(4 + field, 0xff);
    }
    packet[3] |= 0x10;
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

class TransportSender {
public:
    Bytes Send(const Payload& shape) {
        Bytes pes{0x00,
                  0x00,
                  0x01,
                  0xe0,
                  0x00,
                  0x00,
                  0x80,
                  0x80,
                  0x05,
                  static_cast<uint8_t>(0x21 | (_Pts >> 29 & 0x0e)),
                  static_cast<uint8_t>(_Pts >> 22),
                  static_cast<uint8_t>(_Pts >> 14 | 1),
                  static_cast<uint8_t>(_Pts >> 7),
                  static_cast<uint8_t>(_Pts << 1 | 1)};
        pes.resize(pes.size() + static_cast<size_t>(shape.size), static_cast<uint8_t>(_Pts));
        if (shape.stated_length) {
            pes[4] = static_cast<uint8_t>((pes.size() - 6) >> 8);
            pes[5] = static_cast<uint8_t>(pes.size() - 6);
        }
        _Pts += 3600;

        Bytes packets;
        size_t at = 0;
        for (int index = 0; at < pes.size(); ++index) {
            const bool random_access = shape.key && index == 0;
            const size_t room = index == shape.stuffed_within ? 100 : random_access ? 182 : 184;
            const size_t take = std::min(room, pes.size() - at);
            const Bytes packet =
                TransportPacket(index == 0, _Continuity, random_access, std::span(pes).subspan(at, take));
            if (index != shape.lost) packets.insert(packets.end(), packet.begin(), packet.end());
            _Continuity = (_Continuity + 1) & 0x0f;
            at += take;
        }
        return packets;
    }

private:
    int64_t _Pts = 90'000;
    uint8_t _Continuity = 0;
};

struct StreamKind {
    const char* name;
    std::vector<Payload> payloads;
    std::vector<int> marked;    ///< The payloads after whose packets a mark comes.
    std::vector<int> cut = {};  ///< Those of them whose rest comes after the mark.
};

std::vector<Payload> Pictures(int count, const std::function<void(int, Payload&)>& change = {}) {
    std::vector<Payload> payloads(static_cast<size_t>(count));
    payloads[0].key = true;
    if (change) {
        for (int index = 0; index < count; ++index) change(index, payloads[static_cast<size_t>(index)]);
    }
    return payloads;
}

std::vector<int> Range(int first, int end, std::vector<int> except = {}) {
    std::vector<int> numbers;
    for (int number = first; number < end; ++number) {
        if (std::find(except.begin(), except.end(), number) == except.end()) numbers.push_back(number);
    }
    return numbers;
}

const StreamKind kStreamKinds[] = {
    {"StuffedEnds", Pictures(20), Range(15, 20)},
    {"StatedLengths", Pictures(20, [](int, Payload& p) { p.stated_length = true; }), {}},
    {"NoKeyFrame", Pictures(20, [](int, Payload& p) { p.key = false; }), {}},
    {"SmallPictures", Pictures(20, [](int, Payload& p) { p.size = 50; }), Range(15, 20)},
    {"StuffedWithinAKeyFrame", Pictures(30, [](int i, Payload& p) { p.stuffed_within = i % 10 == 0 ? 1 : -1; }), {}},
    // Trusted by then, it is cut there once, and never again.
    {"StuffedWithinALaterPicture",
     Pictures(30, [](int i, Payload& p) { p.stuffed_within = i == 20 ? 2 : -1; }),
     Range(15, 21),
     {20}},
    // A lost last packet hides an end too.
    {"LostPackets", Pictures(20, [](int i, Payload& p) { p.lost = i == 5 || i == 18 ? 2
                                                                  : i == 8          ? 5
                                                                                    : -1; }),
     Range(17, 20)},
    // 14 bytes of header and 1090 of picture fill six packets.
    {"FullLastPacket", Pictures(20, [](int i, Payload& p) { p.size = i == 17 ? 1090 : 1000; }), Range(15, 20, {17})},
};

class PesEndMarker : public testing::TestWithParam<StreamKind> {};
INSTANTIATE_TEST_SUITE_P(, PesEndMarker, testing::ValuesIn(kStreamKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST_P(PesEndMarker, MarksTheEndsOfPicturesOnlyWhereTheStreamHasShownThatItsStuffingEndsThem) {
    Demuxer::PesEndMarker marker;
    TransportSender sender;
    std::vector<int> marked, cut;
    for (size_t index = 0; index < GetParam().payloads.size(); ++index) {
        const Bytes sent = sender.Send(GetParam().payloads[index]);
        const auto read = marker.Mark(sent);
        // The sent packets, then perhaps a mark: a whole empty payload of the stream with the same counter as the
        // packet before it, after which the rest of the payload is dropped.
        size_t same = 0;
        while (same < std::min(read.size(), sent.size()) &&
               std::equal(sent.begin() + same, sent.begin() + same + kPacket, read.begin() + same)) {
            same += kPacket;
        }
        if (same == read.size()) {
            EXPECT_EQ(same, sent.size());
            continue;
        }
        ASSERT_GT(same, 0u);
        ASSERT_EQ(read.size(), same + kPacket);
        const auto mark = read.last(kPacket);
        EXPECT_EQ(mark[1], 0x41);
        EXPECT_EQ(mark[2], 0x00);
        EXPECT_EQ(mark[3] & 0x0f, sent[same - kPacket + 3] & 0x0f);
        EXPECT_THAT(std::vector(mark.end() - 9, mark.end()), testing::ElementsAre(0, 0, 1, 0xe0, 0, 3, 0x80, 0, 0));
        marked.push_back(static_cast<int>(index));
        if (same < sent.size()) cut.push_back(static_cast<int>(index));
    }
    EXPECT_EQ(marked, GetParam().marked);
    EXPECT_EQ(cut, GetParam().cut);
}

TEST(PesEndMarkerSilence, EndsThePictureInProgressOnceAfterTwoPictureIntervals) {
    Demuxer::PesEndMarker marker;
    TransportSender sender;
    EXPECT_EQ(marker.SilenceToEnd(), std::chrono::milliseconds(100));
    EXPECT_TRUE(marker.EndAfterSilence().empty());

    std::ignore = marker.Mark(sender.Send({.key = true}));
    std::ignore = marker.Mark(sender.Send({}));
    EXPECT_EQ(marker.SilenceToEnd(), std::chrono::milliseconds(80));  // 25 pictures a second
    EXPECT_EQ(marker.EndAfterSilence().size(), kPacket);
    EXPECT_TRUE(marker.EndAfterSilence().empty());

    // What is stated to be whole has been handed over without waiting.
    std::ignore = marker.Mark(sender.Send({.stated_length = true}));
    EXPECT_TRUE(marker.EndAfterSilence().empty());
}

TEST(PesEndMarkerSilence, PassesBytesThatAreNotWholeTransportPackets) {
    Demuxer::PesEndMarker marker;
    const Bytes noise(1000, 0x47);
    const auto read = marker.Mark(noise);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), noise.begin(), noise.end()));
}

/// What FFmpeg's MPEG-TS reader makes of a stream given to it a datagram at a time.
struct Reading {
    std::vector<Bytes> pictures;
    std::vector<int64_t> pts;
    std::vector<size_t> given;  ///< Datagrams given to the reader when each picture came out.
};

/// With a silence before the datagram of this index.
Reading ReadWithFfmpeg(const std::vector<Bytes>& datagrams, Demuxer::PesEndMarker* marker,
                       size_t silence_before = SIZE_MAX) {
    struct Source {
        const std::vector<Bytes>& datagrams;
        Demuxer::PesEndMarker* marker;
        size_t silence_before;
        size_t given = 0;
    } source{datagrams, marker, silence_before};
    const auto read = [](void* opaque, uint8_t* target, int size) {
        auto& from = *static_cast<Source*>(opaque);
        std::span<const uint8_t> bytes;
        if (from.given == from.silence_before) {
            from.silence_before = SIZE_MAX;
            bytes = from.marker->EndAfterSilence();
        }
        // A datagram may be dropped whole.
        while (bytes.empty()) {
            if (from.given == from.datagrams.size()) return AVERROR_EOF;
            const Bytes& datagram = from.datagrams[from.given++];
            bytes = from.marker ? from.marker->Mark(datagram) : std::span<const uint8_t>(datagram);
        }
        EXPECT_LE(bytes.size(), static_cast<size_t>(size));
        std::copy(bytes.begin(), bytes.end(), target);
        return static_cast<int>(bytes.size());
    };
    constexpr int kBufferSize = 65536;
    CustomIoContext io(avio_alloc_context(static_cast<uint8_t*>(av_malloc(kBufferSize)), kBufferSize, 0, &source, read,
                                          nullptr, nullptr));
    AVFormatContext* opened = avformat_alloc_context();
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_NOPARSE;
    EXPECT_GE(avformat_open_input(&opened, nullptr, av_find_input_format("mpegts"), nullptr), 0);
    const InputContext input(opened);

    Reading reading;
    for (OwnedPacket packet(av_packet_alloc()); av_read_frame(opened, packet.get()) >= 0;
         av_packet_unref(packet.get())) {
        if (packet->size == 0) continue;
        reading.pictures.emplace_back(packet->data, packet->data + packet->size);
        reading.pts.push_back(packet->pts);
        reading.given.push_back(source.given);
    }
    return reading;
}

/// A clip as its sender sends it: each picture in datagrams of its own, of up to seven packets. Notes the datagram of
/// each picture's last packet.
std::vector<Bytes> Datagrams(const Bytes& stream, std::vector<size_t>& last_of_picture) {
    std::vector<Bytes> datagrams;
    for (size_t at = 0; at + kPacket <= stream.size(); at += kPacket) {
        const auto packet = std::span(stream).subspan(at, kPacket);
        const bool video = ((packet[1] & 0x1f) << 8 | packet[2]) == 0x100;
        const bool starts_picture = video && (packet[1] & 0x40);
        if (datagrams.empty() || datagrams.back().size() == 7 * kPacket || starts_picture) datagrams.emplace_back();
        datagrams.back().insert(datagrams.back().end(), packet.begin(), packet.end());
        if (starts_picture) last_of_picture.push_back(0);
        if (video) last_of_picture.back() = datagrams.size() - 1;
    }
    return datagrams;
}

TEST(PesEndMarkerReading, HandsEachPictureOverWithItsLastDatagramAndChangesNone) {
    const std::string clip = MakeClip("clip.ts", {.frames = 60});
    std::vector<size_t> last_of_picture;
    const std::string bytes = ReadFile(clip);
    const std::vector<Bytes> datagrams = Datagrams(Bytes(bytes.begin(), bytes.end()), last_of_picture);

    const Reading unmarked = ReadWithFfmpeg(datagrams, nullptr);
    Demuxer::PesEndMarker marker;
    const Reading marked = ReadWithFfmpeg(datagrams, &marker);
    ASSERT_EQ(unmarked.pictures.size(), 60u);
    EXPECT_EQ(marked.pictures, unmarked.pictures);
    EXPECT_EQ(marked.pts, unmarked.pts);
    ASSERT_EQ(marked.given.size(), last_of_picture.size());
    for (size_t index = 20; index + 1 < marked.given.size(); ++index) {
        EXPECT_EQ(unmarked.given[index], last_of_picture[index] + 2) << index;  // the next picture's first datagram
        EXPECT_EQ(marked.given[index], last_of_picture[index] + 1) << index;
    }
}

// A picture that a silence has cut short is shown as far as it came; what comes of it later is dropped, and the next
// picture is whole.
TEST(PesEndMarkerReading, DropsWhatComesOfAPictureAfterTheSilenceThatEndedIt) {
    constexpr size_t kCut = 20;  // a key frame, of several datagrams
    const std::string clip = MakeClip("clip.ts", {.frames = 40});
    std::vector<size_t> last_of_picture;
    const std::string bytes = ReadFile(clip);
    const std::vector<Bytes> datagrams = Datagrams(Bytes(bytes.begin(), bytes.end()), last_of_picture);
    ASSERT_GT(last_of_picture[kCut], last_of_picture[kCut - 1] + 2);

    const Reading whole = ReadWithFfmpeg(datagrams, nullptr);
    Demuxer::PesEndMarker marker;
    const Reading cut = ReadWithFfmpeg(datagrams, &marker, last_of_picture[kCut - 1] + 2);
    ASSERT_EQ(cut.pictures.size(), whole.pictures.size());
    EXPECT_EQ(cut.pts, whole.pts);
    for (size_t index = 0; index < whole.pictures.size(); ++index) {
        if (index != kCut) {
            EXPECT_EQ(cut.pictures[index], whole.pictures[index]) << index;
        }
    }
    const Bytes& part = cut.pictures[kCut];
    ASSERT_LT(part.size(), whole.pictures[kCut].size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.pictures[kCut].begin()));
    EXPECT_EQ(cut.given[kCut], last_of_picture[kCut - 1] + 2);
}

// The rest of a picture whose start is lost would follow a mark, and FFmpeg would make a picture without a time stamp
// of it.
TEST(PesEndMarkerReading, LosesOnlyThePictureWhoseStartIsLost) {
    constexpr size_t kLost = 30;
    const std::string clip = MakeClip("clip.ts", {.frames = 40});
    std::vector<size_t> last_of_picture;
    const std::string bytes = ReadFile(clip);
    std::vector<Bytes> datagrams = Datagrams(Bytes(bytes.begin(), bytes.end()), last_of_picture);
    const Reading whole = ReadWithFfmpeg(datagrams, nullptr);
    ASSERT_GT(last_of_picture[kLost], last_of_picture[kLost - 1] + 1);
    datagrams.erase(datagrams.begin() + static_cast<ptrdiff_t>(last_of_picture[kLost - 1]) + 1);

    Demuxer::PesEndMarker marker;
    const Reading lossy = ReadWithFfmpeg(datagrams, &marker);
    std::vector<Bytes> expected = whole.pictures;
    expected.erase(expected.begin() + kLost);
    EXPECT_EQ(lossy.pictures, expected);
    EXPECT_THAT(lossy.pts, testing::Not(testing::Contains(AV_NOPTS_VALUE)));
}

}  // namespace
}  // namespace ZEL::Test
