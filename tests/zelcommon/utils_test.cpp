#include <gmock/gmock.h>

#include "support/recorded.h"
#include "zelcommon/zel_adapters.h"
#include "zelcommon/zel_d3d11_utils.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_texture_attributes.h"
#include "zelcommon/zel_utils.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;

TEST(Utils, MaskPasswordsHidesPasswordsAndNothingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://pilot:p@ss:#?@10.0.0.1:554/a", "rtsp://pilot:***@10.0.0.1:554/a"},
        {"from rtmp://a:b@x/1 to rtsp://c:d@y failed", "from rtmp://a:***@x/1 to rtsp://c:***@y failed"},
        {"udp://@239.1.1.1:5000", "udp://@239.1.1.1:5000"},
        {"http://host:80/a@b", "http://host:80/a@b"},
        {"rtsp://pilot@host:554", "rtsp://pilot@host:554"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskPasswords(text), masked);
}

TEST(Utils, TimestampsAreLocalAndSplittingDropsEmptyPieces) {
    setenv("TZ", "TEST-8", 1);
    tzset();
    EXPECT_EQ(FormatLocalTimestamp(std::chrono::system_clock::from_time_t(1709773501)), "2024_03_07_09_05_01");
    EXPECT_THAT(SplitAny("//a:b//c", "/:"), ElementsAre("a", "b", "c"));
    EXPECT_THAT(SplitAny("//", "/"), ElementsAre());
}

TEST(Adapters, NvidiaIsPreferredToTheRequestedOne) {
    using Platform::Vendor;
    const Platform::GraphicsAdapter intel{"Intel", "", Vendor::Intel}, software{"Software", "", Vendor::Software};
    EXPECT_EQ(PreferNvidiaAdapter(0, {intel, {"NVIDIA graphics", "", Vendor::Nvidia}, software}), 1);
    EXPECT_EQ(PreferNvidiaAdapter(1, {intel, software}), 1);
}

TEST(TextureAttributes, CopiesOwnTheirMetadataAndEmptyMetadataReplacesNothing) {
    const auto original = TextureAttributes::Create(2, 1, 0, 90, MakeSharedBuffer(2, "ab"));
    const auto clone = original->Clone();
    clone->data->front() = 'x';
    EXPECT_THAT(*original->data, ElementsAre('a', 'b'));

    clone->CopyFrom(TextureAttributes::Create(4, 0, 1, 180, MakeSharedBuffer(0)));
    EXPECT_THAT(*clone, testing::FieldsAre(4, 0, 1, 180, testing::Pointee(ElementsAre('x', 'b'))));
}

TEST(VideoProcessor, SharesEqualPicturesAndConvertsOthers) {
    using Platform::Picture;
    using Platform::PixelFormat;
    const LogCapture log;
    D3D11VideoProcessor processor;
    Picture input(PixelFormat::Nv12, 8, 8), equal(PixelFormat::Nv12, 8, 8), other(PixelFormat::Bgra, 4, 2), none;
    std::fill_n(input.Write().data[0], 64, 126);

    processor.Process(input, equal);
    processor.Process(input, other);
    EXPECT_EQ(equal.Read().data[0], input.Read().data[0]);
    EXPECT_THAT(std::vector(other.Read().data[0], other.Read().data[0] + 4), ElementsAre(128, 128, 128, 255));
    EXPECT_THROW(processor.Process(input, none), Exception);
    EXPECT_EQ(log.Count(":ZEL::D3D11VideoProcessor::Process"), 1);
}

}  // namespace
}  // namespace ZEL::Test
