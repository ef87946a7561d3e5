/*
 * Runs the whole pipeline on generated clips and checks which pictures come out, in which order
 * and with which metadata. Each clip picture has its number painted on it, and its metadata
 * carries the same number as flight time, so a mix-up shows as a mismatch. The fixture plays the
 * encoder: it takes a texture from the pool, reads the number and returns the texture. In display
 * mode the numbers come from the data callback instead. Rendering waits when the pool is full, and
 * several tests depend on that.
 */
#include <gmock/gmock.h>

#include "dirododiz/zel_decode_render_pipeline.h"
#include "platform/graphics/shared_picture.h"
#include "support/clip.h"
#include "support/files.h"
#include "support/image.h"
#include "support/peers.h"
#include "support/recorded.h"

namespace ZEL {
namespace {

using namespace std::chrono_literals;
using namespace Test;
using testing::ElementsAre;
using Parameter = DecodeRenderPipeline::InitParameter;

/// Takes the pool's pictures as an encoder does.
class PipelineTest : public testing::Test {
protected:
    void Start(Parameter parameter) {
        // Any status callback set by a test is replaced here. The reports add up over several
        // starts in one test.
        parameter.on_status = statuses.Sink();
        pipeline = DecodeRenderPipeline::CreateInstance(std::move(parameter));
        pipeline->Start();
    }

    /// The number painted on the next canvas; none once rendering has ended.
    std::optional<int> TakeNumber() {
        TexturePool& pool = *pipeline->Pool();
        TexturePool::Record record;
        EXPECT_TRUE(WaitUntil([&] {
            // This is read before the take. In the other order, a last picture queued between a
            // timed-out take and the check would be lost.
            const bool ended = pipeline->HasRenderEnded();
            return (record = pool.TakeEncodeFrame(100ms)) || ended;
        }));
        if (!record) return std::nullopt;

        int number = -1;
        const auto texture = Platform::SharedPicture::Open(pool.Handles().at(record->index));
        EXPECT_TRUE(texture->Access(record->acquire_key, record->release_key, 0ms, [&](Platform::Picture& picture) {
            const auto view = picture.Read();
            // The number is read from the second byte of each four-byte pixel, so x = 3 reads byte
            // 13 of the row.
            number = ReadNumber(view.width, view.height, [&](int x, int y) { return view.Row(0, y)[4 * x + 1]; });
        }));
        if (HasBytes(record->data)) {
            // The metadata must belong to the very picture on the canvas, not to a neighbour.
            EXPECT_EQ(+Metadata::FromWire(*record->data)->position.flight_time, number);
        } else {
            // This is noted and not failed, because some tests use clips without metadata.
            bare.push_back(number);
        }
        // The texture has to go back, or the pool runs out and rendering stops.
        pool.ReturnEncodeFrame(record);
        return number;
    }

    std::vector<int> TakeAllNumbers() {
        std::vector<int> numbers;
        while (const auto number = TakeNumber()) numbers.push_back(*number);
        return numbers;
    }

    Reports statuses;
    std::vector<int> bare;  ///< The numbers of the canvases that came without metadata.
    // Destroyed before the lists above. Callbacks that capture a test's local variables need more:
    // the test has to call Stop before those go out of scope.
    std::shared_ptr<DecodeRenderPipeline> pipeline;
};

TEST_F(PipelineTest, RefusesARecordThatItCannotUse) {
    const std::pair<Parameter, const char*> cases[] = {
        {{}, "both major_url and sub_url was empty"},
        {{.sub_url = "b.ts"}, "Major Url must not empty"},
        {{.major_url = "a.ts", .device_index = -1}, "device index must grater than 0 and equal 0"},
    };
    for (const auto& c : cases) {
        // The constructor is called directly, so the exception reaches the test and does not
        // become a status report.
        EXPECT_THAT([&] { DecodeRenderPipeline{c.first}; },
                    testing::ThrowsMessage<Exception>(testing::StrEq(c.second)));
    }
}

TEST_F(PipelineTest, GivesEveryPictureOfAFileToThePoolAndEndsDespiteALongerSubFile) {
    Recorded<int> data;
    // With B-frames the decoding order differs from the display order, so the ascending numbers
    // also prove the reordering.
    Start({.major_url = MakeClip("major.ts", {.frames = 30, .b_frames = 2}),
           .sub_url = MakeClip("sub.ts", {.frames = 200}),
           .frame_output_mode = FrameOutputMode::Encode,
           .on_data = [&](const PlainMetadata& metadata) { data.Add(metadata.type); }});

    EXPECT_EQ(TakeAllNumbers(), Numbers(0, 30));
    EXPECT_THAT(bare, ElementsAre());
    EXPECT_EQ(pipeline->GetStopReason(), StopReason::EndOfFile);

    pipeline->Stop();
    EXPECT_THAT(statuses.All(), ElementsAre(Report{1, "decode render pipeline: start render video"}));
    // In this mode the pictures go to the pool, and the data callback stays silent.
    EXPECT_EQ(data.Size(), 0u);
    EXPECT_THAT(FindFiles("video"), ElementsAre());
}

TEST_F(PipelineTest, EveryPictureKeepsItsOwnMetadataAcrossAChangeOfDecoder) {
    constexpr int kFrames = 60;
    constexpr int kRefreshAt = 5;
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        const std::string clip = MakeClip("clip.ts", {.codec = codec, .frames = kFrames, .b_frames = 2});
        for (const FrameOutputMode mode : {FrameOutputMode::Display, FrameOutputMode::Encode}) {
            const LogCapture log;
            bare.clear();
            std::vector<int> numbers;
            // This fills the list in display mode, and the loop below does so in encode mode.
            // Either way the refresh comes after the fifth picture, in the middle of the clip.
            const auto on_data = [&](const PlainMetadata& metadata) {
                numbers.push_back(+Metadata::FromPlain(*metadata.records)->position.flight_time);
                if (numbers.size() == kRefreshAt) pipeline->Refresh();
            };
            Start({.major_url = clip, .frame_output_mode = mode, .on_data = on_data});
            if (mode == FrameOutputMode::Encode) {
                while (const auto number = TakeNumber()) {
                    numbers.push_back(*number);
                    if (numbers.size() == kRefreshAt) pipeline->Refresh();
                }
            }
            ASSERT_TRUE(WaitUntil([&] { return pipeline->HasRenderEnded(); }));
            // Stopping first means that no callback can still touch the local list while it is
            // compared.
            pipeline->Stop();

            const auto name = std::string(avcodec_get_name(codec)) + (mode == FrameOutputMode::Encode ? " pool" : "");
            EXPECT_EQ(log.Count("---Flush major decoder---"), 1u) << name;
            EXPECT_EQ(numbers, Numbers(0, kFrames)) << name;
            EXPECT_THAT(bare, ElementsAre()) << name;
        }
    }
}

TEST_F(PipelineTest, HoldsTheSubPictureOfASlowerFileUntilItsTime) {
    Start({.major_url = MakeClip("major.ts", {.frames = 40, .metadata = nullptr}),
           .sub_url = MakeClip("sub.ts", {.frames = 20, .frame_rate = {5, 1}, .metadata = nullptr}),
           .frame_output_mode = FrameOutputMode::Encode});
    // No picture has been taken yet, so the full pool holds the major file back until the sub file
    // is open.
    ASSERT_TRUE(WaitUntil([&] { return pipeline->SubParameters().width > 0; }));

    // Without metadata the sub picture fills the canvas. The last major picture is at 1.56 s.
    const std::vector<int> numbers = TakeAllNumbers();
    ASSERT_EQ(numbers.size(), 40u);
    // Sub pictures are 0.2 s apart, so number 7 is due at 1.4 s and number 8 at 1.6 s, which is
    // nearer to 1.56 s. Without pacing, the 20 pictures would have run out by then.
    EXPECT_EQ(numbers.back(), 8);
}

TEST_F(PipelineTest, EndsWithTheErrorOfItsOwnerOrOfItsInput) {
    Start({.major_url = MakeClip("major.ts"),
           .frame_output_mode = FrameOutputMode::Encode,
           .on_shared_handles = [](const auto& handles) { throw std::runtime_error(std::to_string(handles.size())); }});
    EXPECT_THAT(TakeAllNumbers(), ElementsAre());
    EXPECT_EQ(pipeline->GetStopReason(), StopReason::Error);
    EXPECT_THAT(statuses.All(), ElementsAre(Report{0, "std exception: 5"}));

    Start({.major_url = "missing.ts", .frame_output_mode = FrameOutputMode::Encode});
    // The first report is left from the run above, and the missing file must add exactly one.
    ASSERT_TRUE(statuses.WaitForSize(2));
    pipeline->Stop();
    EXPECT_EQ(pipeline->GetStopReason(), StopReason::Error);
    EXPECT_EQ(statuses.Size(), 2u);
}

TEST_F(PipelineTest, RendersOnWhenAnEncoderLeavesWithEveryTextureQueued) {
    const UdpSender sender(MakeClip("major.ts"));
    Recorded<int> shown;
    // The instance is made without Start, because the pool has to become active before the
    // pipeline runs.
    pipeline = DecodeRenderPipeline::CreateInstance(
        {.major_url = sender.Url(), .on_data = [&](const PlainMetadata&) { shown.Add(0); }});
    pipeline->Pool()->SetActive(true);
    pipeline->Start();

    // An early push must not prevent the recording either.
    ASSERT_TRUE(shown.WaitForSize(TexturePool::kSize - 1));
    const int sent = sender.Sent();
    // The input goes on while nobody takes a texture, so the count of shown pictures must stop at
    // the pool's size.
    ASSERT_TRUE(WaitUntil([&] { return sender.Sent() > sent + 15; }));
    EXPECT_LE(shown.Size(), size_t{TexturePool::kSize});

    // Once the encoder has left, rendering resumes, and the pictures it never took must be gone
    // from the queue.
    pipeline->Pool()->SetActive(false);
    EXPECT_TRUE(shown.WaitForSize(20));
    EXPECT_EQ(pipeline->Pool()->TakeEncodeFrame(0ms), nullptr);
    pipeline->Stop();
    // Unlike the file input above, a network stream is recorded.
    EXPECT_EQ(FindFiles("video", "vid_hd_").size(), 1u);
}

}  // namespace
}  // namespace ZEL
