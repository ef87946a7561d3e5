/*
 * Reads a generated clip's packets through a demuxer, cuts them into payloads and checks that a
 * splitter puts the same pictures together again, with H.264 and with HEVC. The constructor fills
 * `clip` and then opens the splitter with the demuxer's codec context. Each send appends to
 * `pictures`, whose tail is compared with `clip`, so the results of earlier sends stay in front.
 */
#include "receiver.h"
#include "zeldemuxer/zel_picture_splitter.h"

namespace ZEL::Test {
namespace {

class PictureSplitter : public testing::TestWithParam<AVCodecID> {
protected:
    PictureSplitter() {
        const auto input = Demuxer::DemuxerManager::CreateInstance({.url = MakeClip("clip.ts", {.codec = GetParam()})});
        input->Start();
        while (const Packet packet = input->GetLatestPacket()) clip.push_back(packet);
        splitter.emplace(input->GetAVCodecContext());
    }

    /// Sends pictures, each cut into so many payloads, of which only the first has a time stamp.
    void Send(size_t first, size_t end, size_t pieces) {
        for (size_t index = first; index < end; ++index) {
            const auto bytes = clip[index].Bytes();
            for (size_t piece = 0; piece < pieces; ++piece) {
                // Integer bounds leave no gap and no overlap: 100 bytes in 3 pieces give 0 to 33,
                // 33 to 66 and 66 to 100.
                const size_t from = bytes.size() * piece / pieces;
                Packet payload = Packet::FromBytes(bytes.subspan(from, bytes.size() * (piece + 1) / pieces - from));
                payload->pts = piece == 0 ? clip[index]->pts : AV_NOPTS_VALUE;
                payload->pos = static_cast<int64_t>(index);
                for (const Packet& picture : splitter->Split(payload)) pictures.push_back(picture);
            }
        }
    }

    /// The last pictures that came out are those of the clip from `first` up to `end`, with their time stamps.
    void ExpectLatest(size_t first, size_t end) const {
        // With fewer pictures the unsigned index below would wrap.
        ASSERT_GE(pictures.size(), end - first);
        for (size_t index = first; index < end; ++index) {
            const Packet& picture = pictures[pictures.size() - end + index];
            EXPECT_NEAR(picture->size, clip[index]->size, 1) << index;
            EXPECT_EQ(picture.IsKey(), clip[index].IsKey()) << index;
            EXPECT_EQ(picture->pos, static_cast<int64_t>(index));
            EXPECT_EQ(picture->pts, clip[index]->pts) << index;
        }
    }

    std::vector<Packet> clip;
    std::vector<Packet> pictures;
    std::optional<Demuxer::PictureSplitter> splitter;
};

TEST_P(PictureSplitter, JoinsPicturesThatComeInPieces) {
    Send(0, 50, 3);
    // Picture 49 is still held back: nothing after its last piece shows that it is complete.
    ExpectLatest(0, 49);
}

TEST_P(PictureSplitter, PassesWholePicturesOnAtOnceUntilTheSenderBreaksTheHabit) {
    Send(0, 25, 1);
    ExpectLatest(0, 25);
    Send(25, 50, 2);
    // Pictures 25 and 26, where the habit changes, go unchecked, and 49 is held back again.
    ExpectLatest(27, 49);
}

INSTANTIATE_TEST_SUITE_P(Codecs, PictureSplitter, testing::Values(AV_CODEC_ID_H264, AV_CODEC_ID_HEVC));

}  // namespace
}  // namespace ZEL::Test
