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
    int split_after = -1;     ///< The datagram ends after this packet; the rest comes in another.
    int noise_before = -1;    ///< A datagram of `noise` comes before this packet.
    Bytes noise;
};

/// What passes unparsed: bytes that are not whole packets, and a packet whose sync byte is wrong.
const Bytes kUnaligned(1000, 0x47);
const Bytes kWrongSync = [] {
    Bytes packet(kPacket, 0xff);
    packet[0] = 0x46;
    return packet;
}();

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
    /// Its datagrams, in order.
    std::vector<Bytes> Send(const Payload& shape) {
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

        std::vector<Bytes> datagrams(1);
        size_t at = 0;
        for (int index = 0; at < pes.size(); ++index) {
            if (index == shape.noise_before) datagrams.insert(datagrams.end(), {shape.noise, {}});
            const bool random_access = shape.key && index == 0;
            const size_t room = index == shape.stuffed_within ? 100 : random_access ? 182 : 184;
            const size_t take = std::min(room, pes.size() - at);
            const Bytes packet =
                TransportPacket(index == 0, _Continuity, random_access, std::span(pes).subspan(at, take));
            if (index != shape.lost) datagrams.back().insert(datagrams.back().end(), packet.begin(), packet.end());
            if (index == shape.split_after) datagrams.emplace_back();
            _Continuity = (_Continuity + 1) & 0x0f;
            at += take;
        }
        std::erase_if(datagrams, [](const Bytes& datagram) { return datagram.empty(); });
        return datagrams;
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
    // Trusted by then, the stream shows in the same datagram that the stuffing did not end the picture, which loses
    // nothing, and is never trusted again.
    {"StuffedWithinALaterPicture", Pictures(30, [](int i, Payload& p) { p.stuffed_within = i == 20 ? 2 : -1; }),
     Range(15, 20)},
    // Where the datagram ends with the stuffing, the mark has gone before the rest comes: cut there once.
    {"StuffedWithinALaterPictureAtTheEndOfADatagram",
     Pictures(30, [](int i, Payload& p) { p.stuffed_within = p.split_after = i == 20 ? 2 : -1; }),
     Range(15, 21),
     {20}},
    // A picture that pauses half-way is in two datagrams; the first, which ends with a full packet, ends nothing.
    {"SplitPictures", Pictures(20, [](int i, Payload& p) { p.split_after = i % 2 == 0 ? 1 : 3; }), Range(15, 20)},
    // A lost last packet hides an end too.
    {"LostPackets", Pictures(20, [](int i, Payload& p) { p.lost = i == 5 || i == 18 ? 2
                                                                  : i == 8          ? 5
                                                                                    : -1; }),
     Range(17, 20)},
    // 14 bytes of header and 1090 of picture fill six packets.
    {"FullLastPacket", Pictures(20, [](int i, Payload& p) { p.size = i == 17 ? 1090 : 1000; }), Range(15, 20, {17})},
    // With two bytes left, the last packet's adaptation field is its flags alone, which flag nothing.
    {"TwoBytesShort", Pictures(20, [](int i, Payload& p) { p.size = i == 17 ? 1088 : 1000; }), Range(15, 20)},
    // Bytes that FFmpeg may read out of step leave the picture in progress to end where the next begins, and the
    // stream the trust that it has earned. While it is learnt, the payload before them shows nothing.
    {"UnalignedBetweenPictures",
     Pictures(20, [](int i, Payload& p) { p.noise_before = i == 10 || i == 17 ? 0 : -1, p.noise = kUnaligned; }),
     Range(16, 20)},
    {"UnalignedWithinAPicture",
     Pictures(20, [](int i, Payload& p) { p.noise_before = i == 17 ? 3 : -1, p.noise = kUnaligned; }),
     Range(15, 20, {17})},
    {"WrongSyncWithinAPicture",
     Pictures(20, [](int i, Payload& p) { p.noise_before = i == 17 ? 5 : -1, p.noise = kWrongSync; }),
     Range(15, 20, {17})},
};

class PesEndMarker : public testing::TestWithParam<StreamKind> {};
INSTANTIATE_TEST_SUITE_P(, PesEndMarker, testing::ValuesIn(kStreamKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST_P(PesEndMarker, MarksTheEndsOfPicturesOnlyWhereTheStreamHasShownThatItsStuffingEndsThem) {
    Demuxer::PesEndMarker marker;
    TransportSender sender;
    std::vector<int> marked, cut;
    for (size_t index = 0; index < GetParam().payloads.size(); ++index) {
        Bytes sent, read;
        bool after_noise = false;
        for (const Bytes& datagram : sender.Send(GetParam().payloads[index])) {
            auto marked_datagram = marker.Mark(datagram);
            if (datagram == GetParam().payloads[index].noise) {
                EXPECT_TRUE(std::ranges::equal(marked_datagram, datagram)) << index;
                after_noise = true;
                continue;
            }
            // The whole packets after it begin with a null packet.
            if (std::exchange(after_noise, false)) {
                ASSERT_GE(marked_datagram.size(), kPacket);
                EXPECT_THAT(std::vector(marked_datagram.begin(), marked_datagram.begin() + 4),
                            testing::ElementsAre(0x47, 0x1f, 0xff, 0x10));
                marked_datagram = marked_datagram.subspan(kPacket);
            }
            sent.insert(sent.end(), datagram.begin(), datagram.end());
            read.insert(read.end(), marked_datagram.begin(), marked_datagram.end());
        }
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
        const auto mark = std::span(read).last(kPacket);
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

/// What FFmpeg's MPEG-TS reader makes of a stream given to it a datagram at a time.
struct Reading {
    std::vector<Bytes> pictures;
    std::vector<int64_t> pts;
    std::vector<size_t> given;  ///< Datagrams given to the reader when each picture came out.
};

Reading ReadWithFfmpeg(const std::vector<Bytes>& datagrams, Demuxer::PesEndMarker* marker) {
    struct Source {
        const std::vector<Bytes>& datagrams;
        Demuxer::PesEndMarker* marker;
        size_t given = 0;
    } source{datagrams, marker};
    const auto read = [](void* opaque, uint8_t* target, int size) {
        auto& from = *static_cast<Source*>(opaque);
        std::span<const uint8_t> bytes;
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

// Bytes that are not whole packets, between the datagrams of pictures and within pictures, which FFmpeg reads out of
// step: it is in step again for the next datagram, whose packets it would otherwise have taken for the rest of one
// begun in those bytes, so that no picture loses a byte, none comes without a time stamp, and the marks that follow
// land between whole packets.
TEST(PesEndMarkerReading, LosesNothingToBytesThatAreNotWholePackets) {
    const std::string clip = MakeClip("clip.ts", {.frames = 60});
    std::vector<size_t> last_of_picture;
    const std::string bytes = ReadFile(clip);
    const std::vector<Bytes> clean = Datagrams(Bytes(bytes.begin(), bytes.end()), last_of_picture);
    const Reading whole = ReadWithFfmpeg(clean, nullptr);
    // After the stream has earned trust.
    const std::vector<std::pair<size_t, Bytes>> noise = {
        {last_of_picture[30] + 1, kUnaligned},
        {last_of_picture[40], kUnaligned},
        {last_of_picture[50], kWrongSync},
    };
    ASSERT_GT(last_of_picture[40], last_of_picture[39] + 1);
    ASSERT_GT(last_of_picture[50], last_of_picture[49] + 1);
    std::vector<Bytes> datagrams = clean;
    for (auto at = noise.rbegin(); at != noise.rend(); ++at) {
        datagrams.insert(datagrams.begin() + static_cast<ptrdiff_t>(at->first), at->second);
    }

    Demuxer::PesEndMarker marker;
    const Reading marked = ReadWithFfmpeg(datagrams, &marker);
    EXPECT_TRUE(marked.pictures == whole.pictures);
    EXPECT_EQ(marked.pts, whole.pts);
    // The stream keeps its trust: those that begin after the bytes are handed over with their last datagram.
    ASSERT_EQ(marked.given.size(), 60u);
    for (const size_t index : {33, 39, 42, 49, 52}) {
        const size_t inserted = index > 50 ? 3 : index > 40 ? 2 : 1;
        EXPECT_EQ(marked.given[index], last_of_picture[index] + inserted + 1) << index;
    }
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
