#include <filesystem>
#include <future>

#include <gmock/gmock.h>

#include "dirododiz/outputs/zel_picture_feed.h"
#include "dirododiz/zel_encode_out_pipeline.h"
#include "support/files.h"
#include "support/numbered_texture.h"
#include "support/receivers.h"
#include "support/recorded.h"
#include "zelcommon/zel_thread.h"
#include "zelrenderer/zel_renderer_video.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;
using Protocol = Receiver::Protocol;

class EncodeOut : public testing::Test {
protected:
    void Push(EncodeOutPipeline& pipeline, int count) {
        for (int number = 0; number < count; ++number) pipeline.PushFrame(texture.Draw(number));
    }

    void ExpectComplete(const std::vector<ClipPicture>& pictures, int count) {
        ASSERT_EQ(Column(pictures, &ClipPicture::number), Numbers(0, count));
        EXPECT_THAT(pictures, testing::Each(testing::Truly(NumberedTexture::HasOwnMetadata)));
        EXPECT_NEAR(pictures.back().seconds - pictures[1].seconds, (count - 2) / 25.0, 0.002);
        EXPECT_THAT(errors.All(), testing::IsEmpty());
    }

    LogCapture log;
    NumberedTexture texture;
    Reports errors;
    EncodeOutPipeline::InitParameter parameter{.shared_handles = {texture.texture->Handle()},
                                               .width = 320,
                                               .height = 180,
                                               .frame_rate = {25, 1},
                                               .time_base = NumberedTexture::kTimeBase,
                                               .error_callback = errors.Sink()};
};

TEST_F(EncodeOut, AFileIsCompleteOnceStopped) {
    for (const char* name : {"out.mp4", "out.ts", "out.flv", "out.mkv"}) {
        SCOPED_TRACE(name);
        EncodeOutPipeline pipeline(parameter, name);
        Push(pipeline, 100);
        pipeline.Stop();
        ExpectComplete(ReadClip(name), 100);
        EXPECT_EQ(pipeline.GetPosition(), 3);
    }
}

TEST_F(EncodeOut, PicturesKeepTheirTimesWhenTheyOutrunTheStatedRate) {
    // A recording with outages states its average, and a push the limit with which it began.
    parameter.frame_rate = {10, 1};
    Push(*std::make_unique<EncodeOutPipeline>(parameter, "out.mp4"), 50);
    ExpectComplete(ReadClip("out.mp4"), 50);
}

TEST_F(EncodeOut, AByteSinkIsCompleteOnceDestroyed) {
    std::string bytes;
    const auto sink = [&](SharedBuffer& block) { bytes.append(block->begin(), block->end()); };
    Push(*std::make_unique<EncodeOutPipeline>(EncodeOutPipeline::InitParameterCustomIO{parameter, sink}), 100);
    WriteFile("out.ts", bytes);
    ExpectComplete(ReadClip("out.ts"), 100);
}

TEST_F(EncodeOut, ReceiversGetEveryPicture) {
    for (const Protocol protocol : {Protocol::Udp, Protocol::Rtsp, Protocol::Rtmp}) {
        SCOPED_TRACE(ToString(protocol));
        Receiver receiver(protocol);
        Push(*std::make_unique<EncodeOutPipeline>(parameter, receiver.Url()), 30);
        ExpectComplete(receiver.Finish(), 30);
    }
}

TEST_F(EncodeOut, AFullDiskIsAFinalFailure) {
    std::filesystem::create_symlink("/dev/full", "full.ts");
    EncodeOutPipeline pipeline(parameter, "full.ts");
    Push(pipeline, 100);
    pipeline.Stop();
    EXPECT_TRUE(pipeline.HasFailed());
    EXPECT_EQ(errors.Count("No space left on device"), 1u);
}

TEST_F(EncodeOut, APictureThatIsRefusedStillReturnsToItsPool) {
    TexturePool pool;
    pool.Allocate(Render::VRenderer::CreateInstance(0, 0));
    pool.SetActive(true);
    parameter.shared_handles.clear();
    EncodeOutPipeline pipeline(parameter, "out.ts");
    PictureFeed feed(pool, pipeline, parameter);
    for (int number = 0; number <= TexturePool::kSize; ++number) {
        TexturePool::Record record = pool.TakeFree(0ms);
        ASSERT_TRUE(record) << number;
        pool.Submit(std::move(record), number, nullptr);
        EXPECT_THROW(feed.MoveOne(), Exception);
    }
}

TEST_F(EncodeOut, ALiveStreamOutlastsItsReceiver) {
    parameter.live = true;
    Receiver receiver(Protocol::Rtmp);
    EncodeOutPipeline pipeline(parameter, receiver.Url());
    Event stop;
    const Thread pusher("pusher", [&] {
        for (int number = 0; !stop.WaitFor(10ms); ++number) pipeline.PushFrame(texture.Draw(number));
    });
    const ScopeExit end([&] { stop.Set(); });

    ASSERT_TRUE(receiver.WaitForPictures(5));
    receiver.Stop();
    ASSERT_TRUE(errors.WaitFor("Write packet failed"));
    EXPECT_FALSE(pipeline.HasFailed());
    receiver.Start();
    ASSERT_TRUE(receiver.WaitForPictures(5));
    pipeline.Stop();
    EXPECT_THAT(receiver.Finish(), testing::Each(testing::Truly(NumberedTexture::HasOwnMetadata)));
}

TEST_F(EncodeOut, CloseReleasesAThreadThatPushesOrStops) {
    // In real time this would take two minutes.
    EncodeOutPipeline pipeline(parameter, "udp://127.0.0.1:7000");
    auto pushing = std::async(std::launch::async, [&] {
        const auto picture = texture.Draw(0);
        for (int left = 3000; left > 0; --left, picture->pts += NumberedTexture::kFrameTime)
            pipeline.PushFrame(picture);
        pipeline.Stop();
    });
    ASSERT_TRUE(WaitUntil([&] { return pipeline.GetPosition() > 0; }));
    pipeline.Close();
    pushing.get();
    EXPECT_LT(pipeline.GetPosition(), 30);
    EXPECT_THAT(errors.All(), testing::IsEmpty());
}

}  // namespace
}  // namespace ZEL::Test
