/// What a live player shows in its window.
#include <cstring>

#include "live_fixture.h"
#include "support/files.h"
#include "support/sample_flight.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
// Video luma runs from 16 to 235, so 126 is shown as (126 - 16) * 255 / 219 = 128, the level of
// kGrey.
constexpr uint8_t kGreyLuma = 126;

ClipOptions RedClip() {
    // Y, U and V of full red in limited range BT.601.
    return {.paint = PaintSolid(81, 90, 240)};
}

ClipOptions BlueSubClip() {
    // Being 4 to 3, it leaves black at both sides wherever it is fitted into a 16 to 9 area; the
    // layout and capture tests rely on that.
    return {.width = 160, .height = 120, .paint = PaintSolid(41, 240, 110)};
}

/// Grey, with a white band over the left quarter.
void PaintBand(AVFrame& picture, int number) {
    PaintSolid(kGreyLuma)(picture, number);
    // Only luma is written, one row at a time by the stride, because rows may be padded. 235 is
    // video white.
    for (int y = 0; y < picture.height; ++y)
        std::memset(picture.data[0] + y * picture.linesize[0], 235, picture.width / 4);
}

/// The metadata of every picture, changed in one way.
auto MetadataWith(const std::function<void(Metadata&, int number)>& change) {
    // The change is captured by value, since the returned function is called long after the
    // parameter is gone.
    return [change](int number) {
        Metadata metadata = NumberedMetadata(number);
        change(metadata, number);
        return metadata;
    };
}

class LivePicture : public LivePlayerTest {
protected:
    /// Where the white band ends in the window, once the latest requests have been served.
    int BandEdge() {
        // The band begins at column 0, so the number of near white pixels in the middle row is the
        // column where it ends. A tolerance of 60 keeps out the grey, which is 127 levels away
        // from white.
        EXPECT_TRUE(host.WaitForPictures());
        return host.window->Read({0, 180, 640, 1}).Count({0, 0, 640, 1}, kWhite, 60);
    }

    // Bounds of what stands out from black: the picture between its black borders, or the text of
    // a screen that shows no picture.
    Platform::Rect Ink() { return host.window->Read().InkBounds(kBlack, 40); }
};

class LiveCodec : public LivePlayerTest, public testing::WithParamInterface<AVCodecID> {};
INSTANTIATE_TEST_SUITE_P(, LiveCodec, testing::Values(AV_CODEC_ID_H264, AV_CODEC_ID_HEVC),
                         [](const auto& codec) { return codec.param == AV_CODEC_ID_H264 ? "H264" : "Hevc"; });

TEST_P(LiveCodec, ShowsEachPictureWithItsOwnMetadataAndBlacksTheWindowAtTheEnd) {
    Play({.codec = GetParam()});
    for (int turn = 0; turn < 3; ++turn) {
        major->Resume();
        ASSERT_TRUE(host.WaitForPictures(7));
        major->Pause();
        // With the sender paused no new picture arrives, so the window can settle on the last one
        // reported. A number painted in the picture that differs from the one in its metadata
        // would mean the two were paired wrongly.
        EXPECT_TRUE(WaitUntil([&] { return host.NumberInWindow() == host.PictureNumbers().back(); }));
    }

    host.Close();
    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}, Report{1, "Render thread exit."}));
    EXPECT_TRUE(WaitForBlackWindow());
}

TEST_P(LiveCodec, BeginsAtAKeyFrameWhenItJoinsTheStreamBetweenTwo) {
    // Key frames are 0 and 50. The sender stops soon after picture 5, the player joins there, and
    // the first picture it can decode by itself is 50.
    MakeClip("major.ts", {.codec = GetParam(), .frames = 100, .gop = 50});
    major.emplace("major.ts");
    ASSERT_TRUE(WaitUntil([&] { return major->Sent() >= 5; }));
    major->Pause();
    ASSERT_TRUE(host.Open(major->Url()));
    // Datagrams sent before the port is bound are lost, so the sender may only go on once the
    // player listens.
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    major->Resume();

    // What comes before the key frame would be shown as made-up pictures with the metadata of the real ones.
    ASSERT_TRUE(host.WaitForPictures(3));
    EXPECT_EQ(host.PictureNumbers().front(), 50);
    major->Pause();
    EXPECT_TRUE(WaitUntil([&] { return host.NumberInWindow() == host.PictureNumbers().back(); }));
}

TEST_P(LiveCodec, ShowsABareStreamSoonAfterItsFirstKeyFrame) {
    // A camera piped to a UDP socket: no container, hence no time stamps.
    MakeClip("major.ts", {.codec = GetParam(), .frames = 250, .gop = 25});
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    const std::string format = GetParam() == AV_CODEC_ID_H264 ? "h264" : "hevc";
    // exec replaces the shell, so the process started is ffmpeg itself. With -re it sends at the
    // clip's own pace, as a camera would.
    const Process camera("exec ffmpeg -v error -re -i major.ts -c copy -f " + format + " udp://127.0.0.1:5000");
    // Twice as long as it may take, from the first key frame. A black window reads as 0.
    EXPECT_TRUE(WaitUntil([&] { return !host.window->Read().InkBounds().Empty() && host.NumberInWindow() < 50; }, 4s));
}

TEST_F(LivePicture, LaysTheStreamsOutAsTheAircraftOrTheOperatorAsks) {
    ClipOptions clip = RedClip();
    // The aircraft asks for layout 2, which is why override 0, meaning no override, must give the
    // same colours as case 2.
    clip.metadata = MetadataWith([](Metadata& metadata, int) { metadata.external.layout = 2; });
    Play(clip, BlueSubClip());

    // The sub picture is 4 to 3. The two insets are 90 and 67 rows of the window high.
    const struct {
        uint32_t layout;
        std::vector<Rgb> middle_edge_inset_below;
    } cases[] = {
        {1, {kRed, kRed, kBlue, kBlue}},      {2, {kBlue, kBlack, kRed, kBlack}}, {3, {kRed, kRed, kRed, kRed}},
        {4, {kBlue, kBlack, kBlack, kBlack}}, {0, {kBlue, kBlack, kRed, kBlack}},
    };
    // Column 40 lies left of the sub picture, which fills columns 80 to 560 of the window when it
    // is the main one. Row 80 is inside a 90 row inset but below a 67 row one, so the last point
    // tells which stream the inset shows: blue in layout 1, black in layout 2.
    const Platform::Point points[] = {{300, 200}, {40, 200}, {600, 30}, {600, 80}};
    for (const auto& c : cases) {
        host->SetLayoutOverride(c.layout);
        for (size_t i = 0; i < std::size(points); ++i) {
            EXPECT_TRUE(host.WaitForPixel(points[i].x, points[i].y, c.middle_edge_inset_below[i])) << c.layout << i;
        }
    }
}

TEST_F(LivePicture, HidesTheInsetWhenTheAircraftAsks) {
    ClipOptions clip = RedClip();
    clip.metadata = MetadataWith([](Metadata& metadata, int) { metadata.external = {.layout = 1, .inset_mode = 2}; });
    Play(clip, BlueSubClip());
    // Showing the sub stream alone first proves that its pictures arrive. Otherwise the inset
    // could be missing merely because there was nothing to put in it.
    host->SetLayoutOverride(4);
    ASSERT_TRUE(host.WaitForPixel(300, 200, kBlue));
    host->SetLayoutOverride(0);
    ASSERT_TRUE(host.WaitForPixel(300, 200, kRed));
    // The same point is blue in layout 1 when the inset is shown.
    EXPECT_TRUE(host.window->Pixel(600, 30).Near(kRed, 12));
}

TEST_F(LivePicture, ShowsAllOfALargePictureAndZoomsAndDragsIt) {
    Play({.width = 2560, .height = 1440, .frames = 10, .frame_rate = {10, 1}, .paint = PaintBand});
    // The band is a quarter of the picture, whatever its size: 640 of 2560 columns, 480 of the
    // canvas and 160 of the window.
    EXPECT_NEAR(BandEdge(), 160, 2);

    // Four steps show columns 160 to 1760 of 1920, and the band ends at 480.
    for (int step = 0; step < 4; ++step) {
        // Positions are in canvas pixels, so 960, 540 is the middle and the view shrinks evenly on
        // both sides. Waiting for pictures lets each step be served before the next is asked for.
        host->Zoom(1, 960, 540);
        ASSERT_TRUE(host.WaitForPictures());
    }
    // The band now ends at (480 - 160) / 1600 * 640 = 128.
    EXPECT_NEAR(BandEdge(), 128, 2);
    // Dragging right by 100 moves the view left by 100 columns, to 60 up to 1660, and the band's
    // end to (480 - 60) / 1600 * 640 = 168.
    host->Drag(500, 500, 600, 500);
    EXPECT_NEAR(BandEdge(), 168, 2);
    // One step out, at 80 columns a step, shows 1680 columns around the same middle, 20 to 1700,
    // so the band ends at (480 - 20) / 1680 * 640 = 175.
    host->Zoom(-1, 960, 540);
    EXPECT_NEAR(BandEdge(), 175, 2);
}

TEST_F(LivePicture, FitsTheCanvasIntoAResizedWindowAtTheAspectRatio) {
    Play(RedClip());
    host.window->Resize(800, 600);
    // The size passed here is not that of the window. The expected rectangles follow the real 800
    // by 600: at 16 to 9 the canvas is 450 rows high, with (600 - 450) / 2 = 75 black rows above
    // it.
    host->WindowResize(1, 1);
    EXPECT_TRUE(WaitUntil([&] { return Ink() == Platform::Rect{0, 75, 800, 450}; }));
    // An upright ratio is expected to give a square, 600 by 600, with 100 black columns on each
    // side.
    host->SetAspectRatio(9, 16);
    EXPECT_TRUE(WaitUntil([&] { return Ink() == Platform::Rect{100, 0, 600, 600}; }));
    // A ratio with a zero in it brings back 16 to 9.
    host->SetAspectRatio(0, 16);
    EXPECT_TRUE(WaitUntil([&] { return Ink() == Platform::Rect{0, 75, 800, 450}; }));
}

TEST_F(LivePicture, BrightensDefogsAndTurnsThePicture) {
    Play({.paint = PaintBand,
          .metadata = MetadataWith([](Metadata& metadata, int) { metadata.external.rotation_degrees = 180; })});
    // Turned by 180 degrees, the band covers the right quarter, columns 480 to 640. Without the
    // correction column 600 is grey again.
    EXPECT_TRUE(host.WaitForPixel(600, 100, kWhite));
    host->ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType::Off);
    EXPECT_TRUE(host.WaitForPixel(600, 100, kGrey));

    host->DefogSwitch(true);
    EXPECT_TRUE(WaitUntil([&] { return host.window->Pixel(600, 100).green < 110; }));
    // Defogging darkens the grey, so it has to be off before brightness is measured from the plain
    // level of 128.
    host->DefogSwitch(false);

    host->SetBrightness(200);
    EXPECT_TRUE(host.WaitForPixel(600, 100, {201, 201, 201}, 3));
    host->SetBrightness(64);
    // 256 is expected to change nothing: the grey stays at the level that 64 gave it.
    host->SetBrightness(256);
    EXPECT_TRUE(host.WaitForPixel(600, 100, {64, 64, 64}, 3));
}

TEST_F(LivePicture, DrawsTheFlightDisplayByTheOperatorsSettings) {
    host.record.osd_operator = ZELOSDOperator::Hidden;
    // Every picture is black and carries the same metadata, so below the top row only a request
    // can alter the window.
    Play({.frames = 10, .paint = PaintSolid(16), .metadata = [](int) { return SampleFlightMetadata(1); }});

    // Below the top row, where the frame rate changes by itself.
    const auto panel = [&] {
        EXPECT_TRUE(host.WaitForPictures());
        return host.window->Read({0, 30, 640, 330}).bgra;
    };
    const std::function<void()> changes[] = {
        [&] { host->OsdSwitch(ZELOSDOperator::Full); }, [&] { host->LanguageSwitch(ZELLanguage::English); },
        [&] { host->SetPositionMask(true); },           [&] { host->SetCoordinateSystem(OSDCoordinateSystem::MGRS); },
        [&] { host->SetDetectionFilter(8); },           [&] { host->SetOverlaysOnly(true); },
    };
    // The changes add up: each one is compared with the window as the previous one left it,
    // starting from a hidden display. The order therefore matters, as a setting of the display can
    // only be seen once the display is on.
    for (const auto& change : changes) {
        const auto before = panel();
        change();
        EXPECT_NE(panel(), before) << &change - changes;
    }
    EXPECT_EQ(host->GetDetectionFilter(), 8u);
}

TEST_F(LivePicture, ReportsTheEventValueOfPicturesWithDetections) {
    Play({.metadata = MetadataWith([](Metadata& metadata, int number) {
              metadata.position.event_value = 100 + number;
              metadata.basic = std::make_shared<MetaDataBasicRecord>();
              metadata.basic->detection_list_valid = number % 2;
              metadata.basic->detection_count = number % 3;
          })});
    ASSERT_TRUE(host.WaitForPictures(12));
    host.Close();

    std::vector<int> expected;
    // An event value counts only with a valid list that is not empty. Picture 7 reports 107;
    // picture 8 has an invalid list and picture 9 an empty one, so both report 0. There is one
    // event per picture, in the order shown.
    for (const int number : host.PictureNumbers()) expected.push_back(number % 2 && number % 3 ? 100 + number : 0);
    EXPECT_EQ(host.events.All(), expected);
}

TEST_F(LivePicture, LimitsTheFrameRate) {
    Play();
    host->SetMaxMajorFrameRate(5);
    // Pictures shown before the limit took hold stay out of the count that follows.
    ASSERT_TRUE(host.WaitForPictures(6));
    const int sent = major->Sent();
    // Ten more pictures of this 25 a second stream: 10 sent without the limit, at least 46 with it (a picture may come
    // a quarter of its interval early, never a whole one). Over so many a late look at the window does not matter.
    ASSERT_TRUE(host.WaitForPictures(10));
    EXPECT_GE(major->Sent() - sent, 25);
}

TEST_F(LivePicture, CapturesEachPictureOnceForEachRequest) {
    ClipOptions sub_clip = BlueSubClip();
    sub_clip.frame_rate = {50, 1};
    Play({}, sub_clip);
    // The host may already hold captures it did not ask for, so later sizes are compared with this
    // one.
    const size_t unasked = host.major_captures.Size();
    host->CaptureMajorFrame(true);
    ASSERT_TRUE(host.major_captures.WaitForSize(unasked + 1));
    // The request is repeated until a sub picture has been captured. The five pictures after it
    // would bring further captures if a request were served more than once.
    ASSERT_TRUE(WaitUntil([&] {
        host->CaptureSubFrame(true);
        return host.WaitForPictures() && host.sub_captures.Size() > 0;
    }));
    ASSERT_TRUE(host.WaitForPictures(5));
    ASSERT_EQ(host.major_captures.Size(), unasked + 1);
    ASSERT_EQ(host.sub_captures.Size(), 1u);

    const Captured canvas = host.major_captures.All().back();
    ASSERT_EQ(std::pair(canvas.image.width, canvas.image.height), std::pair(1920, 1080));
    // The number painted in the captured image must match the flight time delivered with it, so
    // image and metadata belong to one picture. The unary plus yields a plain value, as the macro
    // takes its arguments by reference.
    EXPECT_EQ(ReadNumber(1920, 1080, [&](int x, int y) { return canvas.image.At(x, y).green; }),
              +canvas.metadata.position.flight_time);
    const Image bare = host.sub_captures.All().back().image;
    EXPECT_EQ(std::pair(bare.width, bare.height), std::pair(160, 120));
    // The sub capture keeps the stream's own size and is blue in every pixel, with nothing drawn
    // over it.
    EXPECT_EQ(bare.Count({0, 0, 160, 120}, kBlue, 12), 160 * 120);

    // Beside a picture that does not fill it, the canvas is transparent.
    host->SetLayoutOverride(4);
    ASSERT_TRUE(host.WaitForPixel(300, 200, kBlue));
    host->CaptureMajorFrame(true);
    ASSERT_TRUE(host.major_captures.WaitForSize(unasked + 2));
    // At 4 to 3 the sub picture fills columns 240 to 1680 of the 1920, so column 100 lies beside
    // it and column 900 within it.
    const Image pillared = host.major_captures.All().back().image;
    EXPECT_EQ(pillared.AlphaAt(100, 600), 0);
    EXPECT_EQ(pillared.AlphaAt(900, 600), 255);
}

TEST_F(LivePicture, SavesASnapshotOnlyWhenTheSequenceRisesAboveItsHighest) {
    // The sequence falls and rises again with every loop of the clip.
    ClipOptions clip = RedClip();
    clip.frames = 20;
    clip.metadata =
        MetadataWith([](Metadata& metadata, int number) { metadata.external.snapshot_sequence = number / 10; });
    Play(clip);
    ASSERT_TRUE(WaitUntil([&] { return !FindFiles("snapshot").empty(); }));
    // The sequence is 0 for ten pictures and 1 for the next ten. 45 pictures span more than two
    // loops, so the rise from 0 to 1 comes again and must not save a second file.
    ASSERT_TRUE(host.WaitForPictures(45));

    const auto files = FindFiles("snapshot");
    ASSERT_THAT(files, ElementsAre(testing::MatchesRegex("snapshot/snapshot_[0-9_]{19}\\.jpg")));
    const Image image = Image::Load(files[0]);
    EXPECT_EQ(std::pair(image.width, image.height), std::pair(1920, 1080));
    EXPECT_TRUE(image.At(500, 500).Near(kRed, 12));
}

TEST_F(LivePicture, ShowsTheLoadingAndTheInterruptedScreen) {
    // The paused sender sends nothing, which keeps the loading screen up for as long as the test
    // looks at it.
    major.emplace(MakeClip("major.ts", RedClip()), UdpSender::Options{.paused = true});
    host.record.show_loading_animation = 1;
    host.record.language = ZELLanguage::Russian;
    ASSERT_TRUE(host.Open(major->Url()));

    ASSERT_TRUE(WaitUntil([&] { return !Ink().Empty(); }));
    const Image first = host.window->Read();
    // The text is centred, so its left edge depends on its length: canvas column 360 in Russian,
    // 600 in the shorter English. This also shows that a change of language reaches a screen
    // already on display.
    EXPECT_NEAR(Ink().x, 360 / 3, 10);
    EXPECT_TRUE(WaitUntil([&] { return host.window->Read().bgra != first.bgra; }));
    host->LanguageSwitch(ZELLanguage::English);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(Ink().x - 600 / 3) < 10; }));
    EXPECT_EQ(host.statuses.Size(), 0u);

    major->Resume();
    ASSERT_TRUE(host.WaitForPixel(20, 20, kRed));
    host->SetHideInterruptScreen(true);
    major->Pause();
    // Longer than it takes to notice a stall.
    EXPECT_FALSE(WaitUntil([&] { return !host.window->Pixel(20, 20).Near(kRed, 12); }, std::chrono::seconds(4)));
    // The display forgets what a window held when that is covered or resized.
    host.window->Resize(640, 400);
    host->WindowResize(640, 400);
    // In a window of 400 rows the picture covers rows 20 to 380. Row 370 lay outside the old
    // window, so red there means the last picture was drawn anew although none is arriving.
    EXPECT_TRUE(host.WaitForPixel(20, 370, kRed));

    host->SetHideInterruptScreen(false);
    ASSERT_TRUE(host.WaitForPixel(20, 40, kBlack));
    EXPECT_NEAR(Ink().x, 430 / 3, 10);
    major->Resume();
    EXPECT_TRUE(host.WaitForPixel(20, 40, kRed));
}

}  // namespace
}  // namespace ZEL::Test
