/*
 * Plays generated clips through the reactor and checks which pictures come out, when, and with
 * what metadata. Each picture carries its number in its image and mostly in its metadata too, so
 * `Played` can tell them apart and a test can wait for one. Most tests start paused, move by steps
 * or seeks, and wait for the number that the move must lead to. The clips run at 25 pictures a
 * second unless a test says otherwise, so a second is 25 numbers. Seeks and callbacks are set up
 * before `play` where the first picture matters.
 */
#include <cmath>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "played.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/process.h"

namespace ZEL::Test {
namespace {

// The parameters are the container, the codec, the number of B-frames and whether there is sound,
// in all 16 combinations.
class EveryFormat : public testing::TestWithParam<std::tuple<const char*, AVCodecID, int, bool>> {
protected:
    static std::string Make(const std::string& name, int frames, int gop) {
        const auto [ending, codec, b_frames, sound] = GetParam();
        // The sound lasts as long as the pictures, so neither holds back the end of the other by
        // much.
        return MakeClip(name + "." + ending, {.codec = codec,
                                              .width = 160,
                                              .height = 96,
                                              .frames = frames,
                                              .gop = gop,
                                              .b_frames = b_frames,
                                              .sound_seconds = sound ? frames / 25.0 : 0});
    }
};

INSTANTIATE_TEST_SUITE_P(, EveryFormat,
                         testing::Combine(testing::Values("ts", "mp4"),
                                          testing::Values(AV_CODEC_ID_H264, AV_CODEC_ID_HEVC), testing::Values(0, 2),
                                          testing::Bool()),
                         [](const auto& test) {
                             // Gives names such as `ts_h264_b0_mute`. GoogleTest accepts only
                             // letters, digits and underscores here.
                             return Format("%s_%s_b%d_%s", std::get<0>(test.param),
                                           avcodec_get_name(std::get<1>(test.param)), std::get<2>(test.param),
                                           std::get<3>(test.param) ? "sound" : "mute");
                         });

TEST_P(EveryFormat, PlaysToTheLastPictureInRealTimeWithEachPicturesMetadata) {
    std::atomic<int> packets = 0;
    // The sink counts packets. The total below is 40 with and without sound, so it is given the
    // packets of pictures only.
    Played played(Make("clip", 40, 10), {.packetSink = [&](const Packet&) { ++packets; }});
    EXPECT_EQ(played.major->hasSound(), std::get<3>(GetParam()));
    played.major->play();
    ASSERT_TRUE(played.WaitForEnd());
    const double end = monotonicSeconds();

    const auto pictures = played.pictures.All();
    EXPECT_EQ(pictures.front().number, 0);
    EXPECT_EQ(pictures.back().number, 39);
    // The forty pictures last 1.6 s from the first one on, with no start-up in it. Half as long again allows for a
    // loaded machine, and still catches slow motion.
    const double played_for = end - pictures.front().time;
    EXPECT_GT(played_for, 1.45);
    EXPECT_LT(played_for, 1.5 * 1.6);
    for (size_t index = 1; index < pictures.size(); ++index) {
        // Numbers must rise but may leave gaps, as a loaded machine can drop pictures.
        EXPECT_GT(pictures[index].number, pictures[index - 1].number);
        EXPECT_EQ(pictures[index].metadata_number, pictures[index].number);
    }
    EXPECT_EQ(packets, 40);

    // After the end a seek and a change of pause must leave the position as it was, and the later
    // stop must not report a second end.
    const double position = played.major->position();
    played.major->seekToRatio(0);
    played.major->togglePause();
    EXPECT_EQ(played.major->position(), position);
    played.major->stop();
    EXPECT_EQ(played.ends, 1);
    EXPECT_THAT(played.errors.All(), testing::IsEmpty());
}

TEST_P(EveryFormat, BothFilesLandOnTheVeryPictureAtEveryStepAndSeek) {
    Played played(Make("major", 300, 50));
    // The follower has a key picture every 30 pictures and the leader every 50, so the same seek
    // starts decoding from different places in the two files.
    played.sub = PlayerPlaybackReactor::videoOpen(
        MakeClip("sub.ts", {.width = 160, .height = 96, .frames = 300, .gop = 30}), {});
    PlayerPlaybackReactor& major = *played.major;
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(0, 0));

    // Seeks count from the picture on show: 2 + 25 = 27, then 27 + 250 = 277. Targets outside the
    // file stop at its edge, so -1 from picture 3 gives 0 and +10 from 126 gives 299. A step from
    // the last picture stays there.
    const struct {
        double seconds;  // 0 for a step
        int expected;
    } moves[] = {{0, 1},  {0, 2},  {1, 27},  {10, 277}, {-1, 252}, {0, 253}, {-10, 3}, {-1, 0},
                 {2, 50}, {0, 51}, {4, 151}, {-1, 126}, {10, 299}, {0, 299}, {-20, 0}};
    for (const auto& move : moves) {
        if (move.seconds == 0) {
            major.stepFrame();
        } else {
            major.seekRelative(move.seconds);
        }
        ASSERT_TRUE(played.WaitFor(move.expected, move.expected))
            << "wanted " << move.expected << ", have " << played.shown << " and " << played.sub_shown;
        // A player that ran on past its target would satisfy the wait above, so a few more
        // refreshes must still show the same picture.
        ASSERT_TRUE(played.WaitForRefreshes(6));
        ASSERT_EQ(played.shown, move.expected);
        EXPECT_EQ(played.pictures.All().back().metadata_number, played.pictures.Size() == 1 ? -1 : move.expected);
    }
    // The first picture and 14 of the 15 moves each add one. The step at picture 299 shows nothing
    // new, which makes the total equal to the number of moves.
    EXPECT_EQ(played.pictures.Size(), std::size(moves)) << "a picture was shown on the way to a target";

    major.togglePause();
    ASSERT_TRUE(WaitUntil([&] { return played.shown > 10; }));
    major.togglePause();
    ASSERT_TRUE(played.WaitForRefreshes(3));
    // Playback may have stopped at any picture, so the follower is compared with whatever the
    // leader now shows.
    EXPECT_TRUE(played.WaitFor(played.shown, played.shown));

    major.seekToRatio(0.97);
    major.togglePause();
    ASSERT_TRUE(played.WaitForEnd());
    EXPECT_EQ(played.shown, 299);
}

TEST(Reactor, SeeksToARatioWithinTheFileWhateverItsStartTime) {
    MakeClip("clip.ts", {.frames = 100});
    // The clip starts 500 seconds into its time scale. FFmpeg needs the `file:` prefix, or it
    // would take `12` for a protocol, and the reactor has to open the bare name.
    Shell("ffmpeg -v error -i clip.ts -c copy -output_ts_offset 500 file:12:30.ts");
    Played played("12:30.ts");
    EXPECT_NEAR(played.major->duration(), 4, 0.05);
    played.StartPaused();

    // The clip lasts 4 s, so 0.505 is 2.02 s, within picture 50. A ratio that is not a number
    // changes nothing, and values outside 0 to 1 go to the last or first picture.
    const std::pair<double, int> seeks[] = {{0.505, 50}, {NAN, 50}, {INFINITY, 99}, {-3, 0}, {0.755, 75}};
    for (const auto& [ratio, expected] : seeks) {
        played.major->seekToRatio(ratio);
        // The second seek expects the picture already on show, so a wrong move needs time to
        // appear before the check.
        ASSERT_TRUE(played.WaitForRefreshes(3));
        ASSERT_TRUE(played.WaitFor(expected)) << ratio << " gave " << played.shown;
        EXPECT_NEAR(played.major->position(), expected / 25.0, 0.05);
    }
}

TEST(Reactor, ASeekIntoADropoutShowsThePictureBeforeIt) {
    MakeClip("whole.ts", {.frames = 100});
    for (const int dropout : {3, 12}) {
        // Moves the stamps of every packet from number 50 on by `dropout` seconds, which leaves a
        // gap between pictures 49 and 50. The backslash keeps FFmpeg from reading the comma as a
        // separator between filters.
        Shell(
            Format(R"(ffmpeg -v error -y -i whole.ts -c copy -bsf:v 'setts=ts=TS+gte(N\,50)*%d/TB' clip.ts)", dropout));
        Played played("clip.ts");
        // Picture 50 now stands at 2 + `dropout` seconds. One second back from it lies inside the
        // gap.
        played.major->seekRelative(2 + dropout);
        played.StartPaused();
        ASSERT_TRUE(played.WaitFor(50));
        played.major->seekRelative(-1);
        ASSERT_TRUE(played.WaitFor(49)) << dropout;
        // The position is the time that was sought, not the 1.96 s of the picture on show, and a
        // step from there goes to the next picture.
        EXPECT_NEAR(played.major->position(), 1 + dropout, 0.01);
        played.major->stepFrame();
        ASSERT_TRUE(played.WaitFor(50));
    }
}

TEST(Reactor, ASeekBringsItsPlacesMetadataWhenOnlySomePicturesHaveAny) {
    // Only pictures 0, 25, 50 and 75 have metadata. Picture 55, at 2.2 s, has none, so it must
    // come with that of picture 50 although playback never showed that one.
    const auto sparse = [](int number) {
        return number % 25 == 0 ? std::optional(NumberedMetadata(number)) : std::nullopt;
    };
    Played played(MakeClip("clip.ts", {.frames = 100, .gop = 50, .metadata = sparse}));
    played.major->seekRelative(2.2);
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(55));
    EXPECT_EQ(played.pictures.All().back().metadata_number, 50);
}

TEST(Reactor, ReorderedPicturesKeepTheirMetadataInARecordingStampedOnArrival) {
    MakeClip("clip.ts", {.frames = 40, .b_frames = 2});
    // Replaces each presentation stamp by the decoding stamp. With B-frames the stamps then follow
    // the order of decoding, so they no longer tell which metadata belongs to which picture.
    Shell("ffmpeg -v error -i clip.ts -c copy -bsf:v setts=pts=DTS recording.ts");
    Played played("recording.ts");
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(0));
    for (int number = 1; number < 30; ++number) {
        played.major->stepFrame();
        ASSERT_TRUE(played.WaitFor(number));
        ASSERT_EQ(played.pictures.All().back().metadata_number, number);
    }
}

TEST(Reactor, AFollowerKeepsTimeAtAnotherRateAndStaysOnItsLastPicture) {
    Played played(MakeClip("major.ts", {.frames = 100}));
    // The follower has two pictures for each one of the leader, so 50 goes with 100 and 51 with
    // 102. It lasts 3 s against 4 s and must hold picture 149 for the last second.
    played.sub = PlayerPlaybackReactor::videoOpen(MakeClip("sub.mp4", {.frames = 150, .frame_rate = {50, 1}}), {});
    played.major->seekRelative(2);
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(50, 100));
    played.major->stepFrame();
    ASSERT_TRUE(played.WaitFor(51, 102));
    played.major->togglePause();
    ASSERT_TRUE(played.WaitForEnd());
    EXPECT_EQ(played.sub_shown, 149);
}

TEST(Reactor, PlaysOddFilesToTheirEnd) {
    MakeClip("clip.ts", {.frames = 20, .sound_seconds = 0.8});
    // The raw stream has no stamps, and `later.ts` starts 100 s late. Joined in front of the plain
    // clip, it makes a file whose time jumps back in the middle. The third file is sound with a
    // single still as its cover.
    Shell(
        "ffmpeg -v error -i clip.ts -c copy -an unstamped.h264 -c copy -output_ts_offset 100 later.ts -frames:v 1 "
        "still.png");
    Shell(
        "cat later.ts clip.ts > break.ts; ffmpeg -v error -i clip.ts -i still.png -map 0:a -map 1 -c:v copy cover.mp3");
    const std::pair<const char*, size_t> files[] = {{"unstamped.h264", 2}, {"break.ts", 2}, {"cover.mp3", 1}};
    for (const auto& [name, least_pictures] : files) {
        Played played(name);
        const double begin = monotonicSeconds();
        played.major->play();
        ASSERT_TRUE(played.WaitForEnd()) << name;
        EXPECT_GE(played.pictures.Size(), least_pictures) << name;
        // Each file has about 0.8 s to play, so an end before 0.7 s means that part of it was
        // skipped or rushed.
        EXPECT_GT(monotonicSeconds() - begin, 0.7) << name;
    }
}

TEST(Reactor, GoesOnFromWhereItWasInAFileThatCannotSeek) {
    MakeClip("clip.ts", {.frames = 100});
    Shell("ffmpeg -v error -i clip.ts -c copy unstamped.h264");
    Played played("unstamped.h264");
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(0));
    played.major->seekRelative(1);
    // The seek must leave the place alone: 99 steps from picture 0 then reach 99. The steps are
    // asked for without waiting, so they have to add up, and the count of 100 shows that no
    // picture was repeated or left out.
    for (int step = 0; step < 99; ++step) played.major->stepFrame();
    ASSERT_TRUE(played.WaitFor(99)) << played.shown;
    EXPECT_EQ(played.pictures.Size(), 100U);
}

TEST(Reactor, DamagedFilesEndCleanlyOrAreRefused) {
    // The fixed seed gives the same damage on every run.
    std::mt19937 random(7);
    int played_count = 0;
    for (const std::string name : {"clip.ts", "clip.mp4"}) {
        MakeClip("whole.ts", {.frames = 15, .gop = 5, .b_frames = 2, .sound_seconds = 0.6});
        // `faststart` puts the index of an MP4 file at its front, so the index can outlast the
        // cutting of the end.
        Shell("ffmpeg -v error -y -i whole.ts -c copy -movflags +faststart " + name);
        const std::string whole = ReadFile(name);
        // In order: the first two thirds, the first 700 bytes, a block of 0xFF inserted in the
        // middle, 300 random bytes within the middle half, and zeros from one fifth on.
        std::vector<std::string> damaged{whole.substr(0, whole.size() * 2 / 3), whole.substr(0, 700), whole, whole,
                                         whole};
        damaged[2].insert(whole.size() / 2, 200000, '\xff');
        for (int count = 0; count < 300; ++count) {
            damaged[3][whole.size() / 4 + random() % (whole.size() / 2)] = random();
        }
        std::fill(damaged[4].begin() + whole.size() / 5, damaged[4].end(), 0);

        for (const std::string& bytes : damaged) {
            WriteFile(name, bytes);
            // Refusal is a fair result, and `Played` would throw on it, so each file is tried
            // first.
            if (!PlayerPlaybackReactor::videoOpen(name, {})) continue;
            Played played(name);
            played.major->seekToRatio(0.2);
            played.major->play();
            ASSERT_TRUE(played.WaitForEnd()) << name << " of " << bytes.size() << " bytes";
            ++played_count;
        }
    }
    // Of the ten damaged files at least six must open, or the test would prove little.
    EXPECT_GE(played_count, 6);
}

TEST(Reactor, AnInputErrorEndsPlayback) {
    Played played(MakeClip("clip.mp4", {.frames = 500}));
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(0));
    // As if the card had been pulled: a folder cannot be read.
    const int folder = open(".", O_RDONLY);
    // `/proc/self/fd` has a link for each open descriptor. `dup2` puts the folder in place of each
    // one that leads to the clip, so the reactor's next read fails while its descriptor number
    // stays the same.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (std::filesystem::read_symlink(entry).filename() == "clip.mp4") {
            dup2(folder, std::stoi(entry.path().filename()));
        }
    }
    close(folder);
    // The target is far ahead of picture 0, so it takes new reads to get there.
    played.major->seekToRatio(0.8);
    played.major->togglePause();
    ASSERT_TRUE(played.WaitForEnd());
    EXPECT_LT(played.shown, 499);
}

TEST(Reactor, StopsWhileAReadIsBlocked) {
    HttpServer server;
    Played played(server.Url(MakeClip("clip.ts", {.frames = 500})));
    played.major->play();
    ASSERT_TRUE(played.WaitForRefreshes(1));
    server.Freeze();
    // The seek needs data that the frozen server no longer sends. Refreshes go on meanwhile, and
    // `stop` has to break off the read and report one end before it returns.
    played.major->seekToRatio(0.8);
    ASSERT_TRUE(played.WaitForRefreshes(5));
    played.major->stop();
    EXPECT_EQ(played.ends, 1);
}

TEST(Reactor, RefusesWhatHasNoPicture) {
    Shell("ffmpeg -v error -f lavfi -i sine=d=0.2 sound.wav");
    WriteFile("empty.ts", "");
    // A missing file, an empty name, a folder, an empty file and one with sound only all give
    // null, not an exception.
    for (const char* name : {"missing.ts", "", ".", "empty.ts", "sound.wav"}) {
        EXPECT_EQ(PlayerPlaybackReactor::videoOpen(name, {}), nullptr) << name;
    }
}

TEST(Reactor, WhatACallbackThrowsIsReportedAndEndsPlayback) {
    Played played(MakeClip("clip.ts"));
    // The throw leaves `_Display` before `shown` is set, so the test waits for the end and not for
    // a picture.
    played.on_new_picture = [](int) { throw Exception("no window", ErrorCode::WindowHandleInvalid, ZEL_HERE); };
    played.StartPaused();
    ASSERT_TRUE(played.WaitForEnd());
    EXPECT_THAT(played.errors.All(), testing::ElementsAre(Report{9, "no window"}));
}

}  // namespace
}  // namespace ZEL::Test
