#include <gmock/gmock.h>

#include <zel/frame.h>
#include <zel/gpu_utils.h>

#include "platform/ffmpeg.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

TEST(ZELFrame, ShowsItsPictureUntilThatIsTakenOut) {
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_NV12;
    picture->width = 64;
    picture->height = 32;
    picture->pts = 9;
    ASSERT_EQ(av_frame_get_buffer(picture, 0), 0);
    const Owned<ZELFrame, DesctroyZELFrame> frame(CreateZELFrame(picture));

    uint8_t bytes[] = {1, 2, 3};
    frame->SetIntelligenceData(bytes, 3);
    frame->SetIntelligenceData(bytes, 0);
    bytes[2] = 0;
    EXPECT_EQ(frame->IntelligenceSize(), 3);
    EXPECT_EQ(frame->IntelligenceData()[2], 3);
    EXPECT_EQ(std::tuple(frame->PixelFormat(), frame->Width(), frame->Height(), frame->Pts(), frame->Data(1)),
              std::tuple(ZEL_PixelFormat_NV12, 64, 32, 9, picture->data[1]));
    EXPECT_EQ(frame->Data(8), nullptr);
    EXPECT_EQ(frame->LineSize(-1), 0);

    const OwnedFrame taken(frame->GetOriginObject());
    EXPECT_EQ(taken.get(), picture);
    EXPECT_EQ(frame->PixelFormat(), 0xFFFFFFF);
    EXPECT_EQ(frame->Width(), 0);
}

TEST(ZELFrame, IsNotMadeFromNull) {
    const LogCapture log;
    EXPECT_EQ(CreateZELFrame(nullptr), nullptr);
    EXPECT_EQ(log.Count("ZELFrame: origin frame is null"), 1);
}

TEST(GPUUtils, AlwaysEndsWithTheSoftwareAdapter) {
    GPUUtils adapters;
    EXPECT_STREQ(adapters.GetGPUDescription(adapters.GetGPUCount() - 1), "Software");
    EXPECT_EQ(adapters.GetGPUDescription(adapters.GetGPUCount()), nullptr);
    EXPECT_EQ(adapters.GetGPUDescription(-1), nullptr);
}

}  // namespace
}  // namespace ZEL::Test
