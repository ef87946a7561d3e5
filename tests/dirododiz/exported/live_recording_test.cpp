/// What a live player leaves on the disk.
#include <filesystem>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zel/config.h>

#include "live_fixture.h"
#include "support/files.h"
#include "support/process.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using LiveRecording = LivePlayerTest;

TEST_F(LiveRecording, LosesNoPictureAcrossAnOutageAndShowsTheFirstKeyFrameAfterIt) {
    constexpr int kFirstAfter = 65;
    constexpr int kKeyFrameAfter = 70;
    constexpr int kFrames = 110;
    // Runs in both senders and holds them up before picture 65 goes out, long enough for the
    // player to notice a stall.
    const auto outage = [](int number) {
        if (number == kFirstAfter) std::this_thread::sleep_for(std::chrono::seconds(5));
    };
    MakeClip("major.ts", {.frames = kFrames});
    MakeClip("sub.ts", {.width = 160, .height = 120, .frames = kFrames});
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000", "udp://127.0.0.1:5002"));
    // Both ports must be bound before anything is sent, as the test counts every picture from 0
    // on.
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000) && IsUdpPortBound(kSubPort); }));
    // Without a loop the numbers only rise, which the binary search below needs.
    major.emplace("major.ts", UdpSender::Options{.loop = false, .on_send = outage});
    sub.emplace("sub.ts", UdpSender::Options{.port = kSubPort, .loop = false, .on_send = outage});

    ASSERT_TRUE(host.WaitForPictures());
    EXPECT_TRUE(WaitForBlackWindow());
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() >= kFirstAfter; }));
    ASSERT_TRUE(WaitUntil([&] { return major->Finished() && sub->Finished(); }));
    ASSERT_TRUE(WaitForBlackWindow());
    host.Close();

    const std::vector<int> shown = host.PictureNumbers();
    // The key frame is the first picture after the outage that refers to nothing lost.
    EXPECT_EQ(*std::lower_bound(shown.begin(), shown.end(), kFirstAfter), kKeyFrameAfter);
    // Each decoder has to be flushed after the stall, or it would go on from references that
    // belong to the time before it.
    EXPECT_GE(log.Count("---Flush major decoder---"), 1u);
    EXPECT_GE(log.Count("---Flush sub decoder---"), 1u);

    for (const auto& [tag, clip] : {std::pair{"vid_hd_", "major.ts"}, {"vid_sd_", "sub.ts"}}) {
        const auto files = FindFiles("video", tag);
        ASSERT_THAT(files, ElementsAre(EndsWith(".part0.ts"), EndsWith(".part1.ts")));
        // The old part ends with the outage. The new one holds the rest, but the input cannot know that the very last
        // picture is whole; it can be decoded from the key frame on.
        EXPECT_EQ(ExpectUnbrokenCopy({files[0]}, clip), Numbers(0, kFirstAfter));
        EXPECT_THAT(ReadPacketNumbers(files[1]),
                    testing::AnyOf(Numbers(kFirstAfter, kFrames), Numbers(kFirstAfter, kFrames - 1)));
        const auto decodable = ExpectUnbrokenCopy({files[1]}, clip);
        ASSERT_FALSE(decodable.empty());
        // Pictures 65 to 69 are in the file as packets but cannot be decoded by themselves, so
        // decoding starts at 70.
        EXPECT_EQ(decodable.front(), kKeyFrameAfter);
    }
}

TEST_F(LiveRecording, ShowsOnAndLosesNoPictureWhenTheActiveAdapterFails) {
    NetworkLink links[] = {{"first", "10.1.0.1"}, {"second", "10.2.0.1"}};
    // Long enough not to loop.
    MakeClip("major.ts", {.frames = 750});
    Recorded<std::chrono::steady_clock::time_point> shown;
    host.on_picture = [&] { shown.Add(std::chrono::steady_clock::now()); };
    host.record.local_address = links[0].Address().c_str();
    ASSERT_TRUE(host.Open("udp://239.1.1.1:5000"));
    // The same stream goes out on both links, so the standby has every picture that the failing
    // link no longer delivers.
    const UdpSender sender("major.ts", {.host = "239.1.1.1", .adapters = {links[0].FarEnd(), links[1].FarEnd()}});
    ASSERT_TRUE(host.WaitForPictures(25));

    for (size_t active = 0; active < 2; ++active) {
        // The first turn fails the first link and leaves the player on the second, which is
        // therefore the active one in the second turn.
        const NetworkLink& standby = links[1 - active];
        links[active].SetCarrier(false);
        ASSERT_TRUE(log.WaitFor("switch to adapter " + standby.Name() + ", address: " + standby.Address()));
        ASSERT_TRUE(host.WaitForPictures(25));
        // The link has to work again before the next turn, which cuts the other one.
        links[active].SetCarrier(true);
        ASSERT_TRUE(host.WaitForPictures(25));  // time for the link to deliver again
    }
    host.Close();

    const auto times = shown.All();
    // The gap between neighbouring pictures is the time the viewer sees the window stand still, so
    // a slow switch shows up here even if no picture is lost.
    for (size_t index = 1; index < times.size(); ++index) {
        EXPECT_LE(times[index] - times[index - 1], std::chrono::milliseconds(500)) << "picture " << index;
    }
    // Not a single stall, so one part.
    const auto files = FindFiles("video", "vid_hd_");
    ASSERT_THAT(files, ElementsAre(EndsWith(".part0.ts")));
    // At least 25 pictures at the start and 50 in each turn were shown, 125 in all, so 100 leaves
    // some room.
    EXPECT_GE(ExpectUnbrokenCopy(files, "major.ts").size(), 100u);
}

TEST_F(LiveRecording, KeepsTheTimeOfAnRtmpStream) {
    const RtmpServer server(MakeClip("major.ts", {.frames = 500}));
    ASSERT_TRUE(host.Open(server.Url()));
    ASSERT_TRUE(host.WaitForPictures());
    const int first = host.PictureNumbers().front();
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() >= first + 250; }));
    host.Close();

    const auto files = FindFiles("video");
    ASSERT_EQ(files.size(), 1u);
    ExpectUnbrokenCopy(files, "major.ts");
    const auto pictures = ReadClip(files[0]);
    ASSERT_GT(pictures.size(), 250u);
    // 250 pictures at 25 a second last 10 seconds. Time stamps scaled wrongly on the way from the
    // server to the file would give another span.
    EXPECT_NEAR(pictures[250].seconds - pictures[0].seconds, 10, 0.1);
}

TEST_F(LiveRecording, BeginsAPartWhenTheServerComesBackWithAnotherCodec) {
    RtspServer server(MakeClip("major.ts"));
    ASSERT_TRUE(host.Open(server.Url()));
    ASSERT_TRUE(host.WaitForPictures());
    // The second clip is built while the server still runs, so the outage lasts no longer than a
    // rename. Its plain white tells its pictures from the numbered ones.
    MakeClip("hevc.ts", {.codec = AV_CODEC_ID_HEVC, .paint = PaintSolid(235)});
    server.Stop();
    std::filesystem::rename("hevc.ts", "major.ts");
    server.Start();

    // 640 by 100 pixels, all of them white, make 64000.
    ASSERT_TRUE(WaitUntil([&] { return host.window->Read().Count({0, 0, 640, 100}, {255, 255, 255}, 4) == 64000; }));
    ASSERT_TRUE(host.WaitForPictures(15));
    host.Close();
    EXPECT_GE(ReadClip(FindFiles("video").front()).size(), 2u);
    EXPECT_GE(ReadClip(FindFiles("video").back()).size(), 15u);
}

TEST_F(LiveRecording, ShowsAndRecordsEachCodecOfAUdpStreamInAPartOfItsOwn) {
    struct Turn {
        AVCodecID codec;
        int first;  ///< Numbers of its own, so that any of its pictures in the window tells the turn.
        int frames;
        const char* name;
    };
    // The first turn also covers the player's start.
    const Turn turns[] = {
        {AV_CODEC_ID_H264, 0, 100, "h264"}, {AV_CODEC_ID_HEVC, 1000, 30, "hevc"}, {AV_CODEC_ID_H264, 2000, 35, "h264"}};
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        // A new encoder, with tables of its own, under the same stream number.
        major.emplace(
            MakeClip("major.ts",
                     {.codec = turn.codec,
                      .frames = turn.frames,
                      .paint = [&](AVFrame& picture, int number) { PaintNumbered(picture, turn.first + number); },
                      .metadata = [&](int number) { return NumberedMetadata(turn.first + number); }}),
            UdpSender::Options{.loop = false});
        // Shown while it comes. A slow build draws few of the pictures, as the decoder drops those that find the
        // window's slots full, and shows the interruption once the sender has finished.
        EXPECT_TRUE(WaitUntil([&] {
            const int shown = host.NumberInWindow();
            return shown >= turn.first && shown < turn.first + turn.frames;
        }));
        // The next sender may only start when this one has finished, or two codecs would be mixed
        // on the port.
        ASSERT_TRUE(WaitUntil([&] { return major->Finished(); }));
    }
    host.Close();

    const auto files = FindFiles("video", "vid_hd_");
    ASSERT_EQ(files.size(), std::size(turns));
    for (size_t part = 0; part < files.size(); ++part) {
        const Turn& turn = turns[part];
        SCOPED_TRACE(files[part]);
        EXPECT_THAT(files[part], EndsWith(".part" + std::to_string(part) + ".ts"));
        EXPECT_THAT(Shell("ffprobe -v error -show_entries stream=codec_name -of flat " + files[part]),
                    HasSubstr("streams.stream.0.codec_name=\"" + std::string(turn.name) + "\"\n"));
        auto numbers = Column(ReadClip(files[part]), &ClipPicture::number);
        // The last picture of a turn may or may not have been recorded, so it is left out: 29
        // numbers, 1000 to 1028, for the second turn. If more were missing, resize would fill up
        // with zeros and the comparison would fail.
        numbers.resize(turn.frames - 1);
        EXPECT_EQ(numbers, Numbers(turn.first, turn.first + turn.frames - 1));
    }
}

TEST_F(LiveRecording, SurvivesTheDeathOfItsHost) {
    MakeClip("major.ts");
    // The fork comes before the sender is made, because a child inherits only the thread that
    // calls fork. The child is the host that dies, the parent sends and then inspects the file.
    const pid_t child = fork();
    if (child == 0) {
        // The child must not outlive a parent that ends early. The setting is not inherited
        // through fork, so the child makes it itself.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        host.on_picture = [&] {
            // SIGKILL cannot be handled, so no destructor runs and nothing held in memory is
            // written. What is on the disk at picture 40 is all there will be.
            if (host.pictures.Size() == 40) raise(SIGKILL);
        };
        if (host.Open("udp://127.0.0.1:5000")) std::this_thread::sleep_for(kPatience);
        // _exit skips the exit handlers and buffers copied from the parent. It is reached only if
        // the player did not open or never got to picture 40.
        _exit(EXIT_FAILURE);
    }
    major.emplace("major.ts");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells the intended kill from the child's ordinary failure exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Up to ten of the 40 pictures may be missing, but the rest must be readable without an
    // orderly close.
    EXPECT_GE(ExpectUnbrokenCopy(FindFiles("video"), "major.ts").size(), 30u);
}

TEST_F(LiveRecording, GoesOnWhenTheWindowIsDestroyed) {
    Play();
    host.window->Destroy();
    // The second report, after the one for the start, is the invalid window.
    ASSERT_TRUE(host.statuses.WaitForSize(2));
    EXPECT_EQ(host.statuses.All().back().code, ZELErrorCodeC_WindowHandleInvalid);

    const std::string file = FindFiles("video").at(0);
    const size_t recorded = ReadClip(file).size();
    // The file is read while it is being written. More than 20 further pictures mean that
    // recording does not depend on the window.
    EXPECT_TRUE(WaitUntil([&] { return ReadClip(file).size() > recorded + 20; }));
}

/// Every picture asks for a snapshot.
std::optional<Metadata> AskingForSnapshots(int number) {
    Metadata metadata = NumberedMetadata(number);
    // Plus one, because a snapshot needs a sequence above the highest so far, and 0 for picture 0
    // would not rise above the start.
    metadata.external.snapshot_sequence = static_cast<uint16_t>(number + 1);
    return metadata;
}

/// How many requests the pictures shown made: each sequence number above all before it.
size_t SnapshotRequests(const std::vector<int>& numbers) {
    size_t requests = 0;
    // Mirrors the player's rule. Shown pictures 3, 4, 6, 0, 7 carry sequences 4, 5, 7, 1, 8 and
    // make four requests, as 1 is below the 7 already seen.
    int highest = 0;
    for (const int number : numbers) {
        if (number + 1 > highest) ++requests;
        highest = std::max(highest, number + 1);
    }
    return requests;
}

TEST_F(LiveRecording, KeepsEverythingUnderAnOutputPathThatIsStillToBeMade) {
    // The path is a global setting, so it is put back after the player has closed and written its
    // last file.
    Config::SetOutPath("not/made/yet");
    Play({.frames = 300, .metadata = AskingForSnapshots});
    ASSERT_TRUE(host.WaitForPictures(10));
    host.Close();
    Config::SetOutPath(".");

    const auto parts = FindFiles("not/made/yet/video", "vid_hd_");
    ASSERT_THAT(parts, ElementsAre(EndsWith(".part0.ts")));
    EXPECT_GE(ExpectUnbrokenCopy(parts, "major.ts").size(), 10u);
    // Decodes the part with ffprobe and counts the frames, as a second opinion beside the
    // comparison with the clip.
    EXPECT_GE(std::stoi(Shell("ffprobe -v quiet -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                              "-of csv=p=0 " +
                              parts[0])),
              10);
    EXPECT_FALSE(FindFiles("not/made/yet/snapshot", "snapshot_").empty());
    // Just start and end: making the missing folders is not a failure to report.
    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}, Report{1, "Render thread exit."}));
}

TEST_F(LiveRecording, KeepsEverySnapshotOfOneSecond) {
    Play({.frames = 300, .metadata = AskingForSnapshots});
    // Twenty pictures at 25 a second take less than a second, so several snapshots get the same
    // time in their names.
    ASSERT_TRUE(host.WaitForPictures(20));
    host.Close();

    const auto files = FindFiles("snapshot");
    // One file for each request, so no snapshot has overwritten another of the same second.
    EXPECT_EQ(files.size(), SnapshotRequests(host.PictureNumbers()));
    const auto later_in_a_second = std::count_if(files.begin(), files.end(), [](const std::string& file) {
        return testing::Matches(testing::MatchesRegex("snapshot/snapshot_[0-9_]{19}_[0-9]+\\.jpg"))(file);
    });
    // Names with a counter at the end prove that the times did collide; otherwise the test would
    // have shown nothing.
    EXPECT_GT(later_in_a_second, 0);
    for (const std::string& file : files) {
        ASSERT_THAT(file, testing::MatchesRegex("snapshot/snapshot_[0-9_]{19}(_[0-9]+)?\\.jpg"));
        EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + file), "1920,1080\n")
            << file;
    }
}

TEST_F(LiveRecording, ReportsFoldersThatCannotBeMadeOnceAndGoesOn) {
    // A plain file under the folder's name makes creating the folder fail.
    WriteFile("video", "a file in the folder's place");
    WriteFile("snapshot", "another");
    Play({.metadata = AskingForSnapshots});
    // The log takes a line for each failed attempt, and every picture asks for a snapshot. Waiting
    // for three lines gives the player a chance to report the same folder twice.
    EXPECT_TRUE(log.WaitFor("create snapshot path filed, error: ", 3));
    EXPECT_TRUE(host.WaitForPictures(10));

    const auto failures = host.statuses.All();
    // The start and one failure for each folder. Both failures use the same wording, so the path
    // in the text tells them apart.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(host.statuses.Count("create snapshot path filed, error: "), 2u);
    EXPECT_EQ(host.statuses.Count("/video/"), 1u);
    EXPECT_EQ(host.statuses.Count("/snapshot]"), 1u);
}

TEST_F(LiveRecording, ReportsAFullDiskOnceAndGoesOn) {
    Play();
    // Only the soft limit drops to 0, as a process without privileges could not raise a lowered
    // hard limit again. Writes that would make a file grow then fail with EFBIG, which stands in
    // for a full disk. The kernel also raises SIGXFSZ, so that signal must not be left to end the
    // process.
    rlimit limit{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Kept in a variable so that the limit, which holds for the whole process, is lifted before an
    // assertion can leave the test.
    const bool went_on = log.WaitFor("Recorder: Write packet failed", 10) && host.WaitForPictures(10);
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_TRUE(went_on);
    // Ten failed writes in the log, but a single report after the one for the start.
    ASSERT_EQ(host.statuses.Size(), 2u);
    EXPECT_EQ(host.statuses.All()[1].code, ZELErrorCodeC_AVFormatError);
    EXPECT_THAT(host.statuses.All()[1].text, HasSubstr("Recorder: Write packet failed"));
}

}  // namespace
}  // namespace ZEL::Test
