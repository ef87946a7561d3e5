/*
 * Feeds H.264 pictures into a media source through the C interface and reads what it sends over
 * TCP, with the test acting as the receiver. The fixture prepares a source with one video track,
 * and its reader undoes the RTP framing while checking each header. The tests then look into the
 * program stream inside, or at the status reports that arrive through the result callback. Picture
 * times are given in milliseconds and come back in units of 1/90000 s, so 1000 is read as 90000.
 */
#include <algorithm>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <gmock/gmock.h>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

#include "companions/zu_mk_api/zu_mk_api.h"
#include "platform/owned.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

using Bytes = std::vector<uint8_t>;
using asio::ip::tcp;

constexpr uint16_t kPort = 9000;
enum UnitType : uint8_t { kSlice = 1, kIdr = 5, kSps = 7 };

Bytes Unit(UnitType type, size_t size = 8) {
    // The size includes these four bytes, so the default of 8 leaves four bytes of filler.
    Bytes unit{0, 0, 1, type};
    unit.resize(size, 0xAB);
    return unit;
}

Bytes::const_iterator Find(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
}

class MkMedia : public testing::Test {
protected:
    MkMedia() {
        mk_env_init();
        // The second call shows that repeated initialization does no harm.
        mk_env_init();
        media.reset(mk_media_create("host", "app", "stream"));
        // The test's reference to the track ends with this statement, so the media has to hold its
        // own.
        mk_media_init_track(media.get(), Owned<mk_track, mk_track_unref>(mk_track_create(MKCodecH264)).get());
        mk_media_init_complete(media.get());
    }
    ~MkMedia() override { mk_stop_all_server(); }

    void Start(const char* address = "127.0.0.1") {
        const auto on_result = [](void* reports, uint16_t, int status, const char* text) {
            static_cast<Reports*>(reports)->Add({status, text});
        };
        mk_media_start_send_rtp(media.get(), address, kPort, "-2", MK_TRANSPORT_TCP, on_result, &results);
    }

    tcp::socket Connect() {
        // The acceptor listens before sending starts, or the connection would be refused. It
        // closes on return, so a later attempt finds nobody listening.
        tcp::acceptor acceptor(context, {tcp::v4(), kPort});
        Start();
        return acceptor.accept();
    }

    void Input(const Bytes& picture, int64_t dts, int64_t pts) {
        const Owned<mk_frame, mk_frame_unref> frame(
            mk_frame_create(MKCodecH264, dts, pts, picture.data(), picture.size()));
        EXPECT_EQ(mk_media_input_frame(media.get(), frame.get()), 1);
    }

    /// The payloads up to a marker bit, with the RTP time stamp. Checks every header.
    std::pair<Bytes, uint32_t> ReadPack(tcp::socket& socket) {
        for (Bytes pack;;) {
            Bytes packet(2);
            asio::read(socket, asio::buffer(packet));
            // Over TCP each RTP packet is preceded by its length in two bytes.
            packet.resize(AV_RB16(packet.data()));
            asio::read(socket, asio::buffer(packet));
            EXPECT_LE(packet.size(), 1400);
            // The mask drops the marker bit. What remains is RTP version 2 (0x80) and payload type
            // 96 (0x60).
            EXPECT_EQ(AV_RB16(&packet[0]) & 0xFF7F, 0x8060);
            // The count runs on across calls, so pictures that are skipped for a slow receiver
            // must not use up sequence numbers.
            EXPECT_EQ(AV_RB16(&packet[2]), sequence++);
            // This is the SSRC given as "-2", read as an unsigned 32-bit number.
            EXPECT_EQ(AV_RB32(&packet[8]), 0xFFFFFFFE);
            pack.insert(pack.end(), packet.begin() + 12, packet.end());
            if (packet[1] & 0x80) return {pack, AV_RB32(&packet[4])};
        }
    }

    asio::io_context context;
    uint16_t sequence = 0;
    Reports results;
    // Declared last and so released first, while the results that its callback points to still
    // exist.
    Owned<mk_media, mk_media_release> media;
};

TEST_F(MkMedia, ALateRegistrationCallbackStillFires) {
    std::vector<int> calls;
    const auto on_regist = [](void* list, const mk_media* source, int registered) {
        static_cast<std::vector<int>*>(list)->push_back(source ? registered : -1);
    };
    // The source is already complete here, so the 1 has to be reported for a registration that has
    // happened before. The 0 follows on release.
    mk_media_set_on_regist(media.get(), on_regist, &calls);
    media.reset();
    EXPECT_THAT(calls, testing::ElementsAre(1, 0));
}

TEST_F(MkMedia, StartsAtAKeyFrameWithTheStreamMapAndTheParameterSets) {
    // Nobody is connected yet, so the parameter set has to be remembered and sent with the first
    // key frame.
    Input(Unit(kSps), 0, 0);
    tcp::socket socket = Connect();
    // This slice must not be sent, since a receiver cannot start decoding from it.
    Input(Unit(kSlice), 40, 40);
    Input(Unit(kIdr, 5000), 900, 1000);

    const auto [pack, timestamp] = ReadPack(socket);
    EXPECT_EQ(timestamp, 90000);
    EXPECT_LT(Find(pack, Unit(kSps)), Find(pack, Unit(kIdr)));
    // The 33-bit times are split into groups of 3, 15 and 15 bits, each followed by a 1. 90000 is
    // 2 * 32768 + 24464, which gives 0x0005 and 0xBF21.
    EXPECT_NE(Find(pack, {0x31, 0x00, 0x05, 0xBF, 0x21, 0x11, 0x00, 0x05, 0x78, 0xD1}), pack.end()) << "90000, 81000";

    const auto map = Find(pack, {0, 0, 1, 0xBC});
    ASSERT_NE(map, pack.end());
    EXPECT_EQ(AV_RB16(&map[12]), 0x1BE0) << "H.264 on the first video stream";
    // A CRC that runs over data and its own stored checksum ends at 0.
    EXPECT_EQ(av_crc(av_crc_get_table(AV_CRC_32_IEEE), UINT32_MAX, &*map, 6 + AV_RB16(&map[4])), 0);
}

TEST_F(MkMedia, AReceiverThatFallsBehindSkipsToAKeyFrame) {
    constexpr int kPictures = 300;  // 30 MB, more than any socket's buffers.
    constexpr int kGop = 10;
    tcp::socket socket = Connect();
    for (int number = 0; number < kPictures; ++number) {
        Input(Unit(number % kGop ? kSlice : kIdr, 100'000), number, number);
    }

    int received = 0;
    for (int last = -1; last < kPictures; ++received) {
        // A further key frame goes in before each read, so the loop still reaches picture 300 when
        // the last pictures of the burst were skipped.
        Input(Unit(kIdr), kPictures, kPictures);
        const int number = static_cast<int>(ReadPack(socket).second / 90);
        EXPECT_TRUE(number == last + 1 || number % kGop == 0) << number << " after " << last;
        last = number;
    }
    EXPECT_LT(received, kPictures);
}

TEST_F(MkMedia, ReportsAReceiverThatIsNotThereOrGoesAway) {
    Start("nowhere");
    EXPECT_TRUE(results.WaitFor("host/app/stream to nowhere:9000: Invalid argument"));
    Start();
    EXPECT_TRUE(results.WaitFor("Connection refused"));

    Connect().close();
    // A closed connection is noticed when something is sent, so pictures go in until a third
    // failure joins the two above.
    EXPECT_TRUE(WaitUntil([&] {
        Input(Unit(kIdr), 0, 0);
        return results.CountIf([](const Report& report) { return report.code != 0; }) == 3;
    }));
}

}  // namespace
}  // namespace ZEL::Test
