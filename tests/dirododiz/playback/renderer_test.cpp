/*
 * Runs the renderer without a window and checks what leaves it: textures in the pool, metadata for
 * the host, and snapshots. The first test plays the part of the encoder, taking each record,
 * reading its texture and giving it back. The second gives nothing back, so the renderer gets
 * stuck and must still stop.
 */
#include <filesystem>
#include <optional>

#include <gmock/gmock.h>

#include "dirododiz/playback/zel_playback_renderer.h"
#include "platform/graphics/shared_picture.h"
#include "support/clip.h"
#include "support/files.h"
#include "support/image.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

// Stamps count 90000 to the second and the clip has 25 pictures in one, so each record is 3600
// after the last.
constexpr int64_t kPictureTicks = 90000 / 25;

TEST(PlaybackRenderer, HandsEachPictureAndWhilePausedTheSameAgainToThePoolWithItsMetadataAndARisingStamp) {
    PlayerPlaybackRenderer renderer({});
    renderer.Open(MakeClip("clip.ts", {.frames = 100}), "");
    TexturePool& pool = *renderer.Pool();
    ASSERT_EQ(pool.Handles().size(), 5U);
    pool.SetActive(true);
    renderer.Major().togglePause();
    renderer.Play();
    // Steps, seeks and repeats alike move the stamp on by one picture of the clip.
    std::optional<int64_t> stamp;
    int shown = -1;
    int repeats = 0;
    // Takes one record as an encoder would, and checks that its stamp, its metadata and the number
    // drawn in its texture agree. The record goes back at the end, as the pool has only five
    // textures.
    const auto take = [&] {
        const TexturePool::Record record = pool.TakeEncodeFrame(kPatience);
        ASSERT_TRUE(record);
        if (stamp) {
            EXPECT_EQ(record->pts, *stamp + kPictureTicks);
        }
        stamp = record->pts;
        ASSERT_TRUE(record->data);
        const int number = Metadata::FromWire(*record->data)->position.flight_time;
        Platform::SharedPicture::Open(pool.Handles()[record->index])
            ->Access(record->acquire_key, record->release_key, kPatience, [&](Platform::Picture& canvas) {
                const Image image = Image::Of(canvas.Read());
                EXPECT_EQ(ReadNumber(1920, 1080, [&](int x, int y) { return image.At(x, y).green; }), number);
            });
        repeats += number == shown;
        shown = number;
        pool.ReturnEncodeFrame(record);
    };
    // The old picture may come a few more times before the new one, but no other picture may come
    // between them. The check for failures ends the loop, since a failed `ASSERT` only leaves the
    // lambda.
    const auto expect_next = [&](int number) {
        const int before = shown;
        while (shown != number && !testing::Test::HasFailure()) {
            take();
            if (shown != number) {
                ASSERT_EQ(shown, before);
            }
        }
    };
    const auto expect_repeated = [&](int times) {
        const int before = repeats;
        for (int count = 0; count < times && !testing::Test::HasFailure(); ++count) take();
        EXPECT_EQ(repeats, before + times) << shown;
    };
    // 2 s lead to picture 50. After the step to 51, one second back gives 26.
    renderer.Major().seekRelative(2);
    expect_next(50);
    expect_repeated(3);
    renderer.Settings().Set(&DisplayOptions::language, ZELLanguage::Korean);
    renderer.Major().stepFrame();
    expect_next(51);
    expect_repeated(3);
    renderer.Major().seekRelative(-1);
    expect_next(26);
    renderer.Major().stepFrame();
    expect_next(27);
}

TEST(PlaybackRenderer, StopsWhileTheEncoderHoldsEveryTexture) {
    std::atomic<int> shown = 0;
    PlayerPlaybackRenderer renderer({.on_metadata = [&](const PlainMetadata& metadata) {
        shown = int{Metadata::FromPlain(*metadata.records)->position.flight_time};
    }});
    renderer.Open(MakeClip("clip.ts"), "");
    renderer.Pool()->SetActive(true);
    // The steps ask for ten pictures beyond the first, but no texture comes back from an encoder.
    // Numbers start at 0, so picture `kSize` is the first without a free texture, and nothing may
    // follow it.
    for (int step = 0; step < 10; ++step) renderer.Major().stepFrame();
    renderer.Play();
    ASSERT_TRUE(WaitUntil([&] { return shown >= TexturePool::kSize; }));
    renderer.Stop();
    EXPECT_EQ(shown, TexturePool::kSize);
}

TEST(PlaybackRenderer, SavesASnapshotAtThePicturesOwnSize) {
    std::filesystem::create_directory("snapshot");
    {
        // The renderer lives only in this block, so the snapshot is read back after it has been
        // destroyed.
        PlayerPlaybackRenderer renderer({});
        renderer.Open(MakeClip("red.ts", {.paint = PaintSolid(81, 90, 240)}), "");
        renderer.RequestSnapshot();
        renderer.Play();
        ASSERT_TRUE(WaitUntil([] { return !FindFiles("snapshot").empty(); }));
    }
    const auto files = FindFiles("snapshot");
    ASSERT_THAT(files, testing::ElementsAre(
                           testing::MatchesRegex("snapshot/[0-9]{4}(-[0-9]{2}){2}_[0-9]{2}(-[0-9]{2}){2}\\.jpg")));
    // Every pixel of the 320 by 180 clip must be red, give or take 8 for the loss in JPEG.
    EXPECT_EQ(Image::Load(files[0]).Count({0, 0, 320, 180}, {255, 0, 0}, 8), 320 * 180);
}

}  // namespace
}  // namespace ZEL::Test
