#include <barrier>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "live_fixture.h"
#include "support/receivers.h"
#include "transcoder_job.h"

namespace ZEL::Test {
namespace {

using Protocol = Receiver::Protocol;

const std::vector<Report> kOk = {{ZELErrorCodeC_Ok, "Ok"}};

/// Pictures that FFmpeg's own decoder makes of a file's video, and the packets that it reads.
std::pair<int, int> DecodedAndRead(const std::string& file) {
    std::istringstream counts(
        Shell("ffprobe -v error -count_frames -count_packets -select_streams v:0 "
              "-show_entries stream=nb_read_frames,nb_read_packets -of csv=p=0 " +
              file));
    int decoded = 0;
    int read = 0;
    char comma = 0;
    counts >> decoded >> comma >> read;
    return {decoded, read};
}

/// The video's bit rate, as FFmpeg reads it: its packets' bytes over the time between the first and the last.
double BitRateOf(const std::string& file) {
    std::istringstream packets(
        Shell("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size -of csv=p=0 " + file));
    double first = -1;
    double last = 0;
    double bytes = 0;
    double time = 0;
    double size = 0;
    for (std::string line; std::getline(packets, line);) {
        if (std::sscanf(line.c_str(), "%lf,%lf", &time, &size) != 2) continue;
        if (first < 0) {
            first = time;
        } else {
            bytes += size;
        }
        last = std::max(last, time);
    }
    return last > first ? bytes * 8 / (last - first) : 0;
}

/// The bit rate that the video's pictures from the `first` on are encoded at, as FFmpeg reads their packets, at this
/// frame rate: an encoder that falls behind leaves pictures out, not bits of each.
double PictureBitRateOf(const std::string& file, size_t first, double frame_rate) {
    std::istringstream packets(
        Shell("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " + file));
    std::vector<double> sizes;
    double size = 0;
    for (std::string line; std::getline(packets, line);) {
        if (std::sscanf(line.c_str(), "%lf", &size) == 1) sizes.push_back(size);
    }
    if (sizes.size() <= first) return 0;
    return std::accumulate(sizes.begin() + static_cast<std::ptrdiff_t>(first), sizes.end(), 0.0) * 8 * frame_rate /
           static_cast<double>(sizes.size() - first);
}

/// Enough detail that an encoder needs every bit of a high rate.
const Painter kNoise = [random = std::minstd_rand()](AVFrame& picture, int number) mutable {
    PaintNumbered(picture, number);
    std::generate_n(picture.data[0], picture.linesize[0] * picture.height / 2, std::ref(random));
};

/// The far end of a push into a named pipe, in this process. It takes everything in at once, so that a push is seen
/// from its first pictures on, where a network output first gathers a second of them. The test writes marks into the
/// same pipe, each in one write, so that a mark comes after everything that a push wrote before it.
class PipeReceiver {
public:
    explicit PipeReceiver(std::string path) : _Path(std::move(path)) {
        if (mkfifo(_Path.c_str(), 0600) != 0) throw std::runtime_error("Cannot make the pipe " + _Path);
        // Held open for the marks, so that the pipe does not end between two pushes.
        _Reader = open(_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        _Writer = open(_Path.c_str(), O_WRONLY | O_CLOEXEC);
        _Thread = std::jthread([this](const std::stop_token& stop) { _Read(stop); });
    }
    ~PipeReceiver() {
        _Thread = {};
        close(_Writer);
        close(_Reader);
    }
    PipeReceiver(const PipeReceiver&) = delete;
    PipeReceiver& operator=(const PipeReceiver&) = delete;

    const std::string& Path() const { return _Path; }

    /// Returns the mark's number, from 0. Only while no push writes: a push's writes are too long to stay whole beside
    /// it.
    size_t Mark() {
        if (write(_Writer, kMark, sizeof kMark) != sizeof kMark) throw std::runtime_error("Cannot mark the pipe");
        return _Marks++;
    }

    /// The transport-stream packets that have come after the mark and before the next one, so far.
    size_t PacketsAfter(size_t mark) const {
        const std::lock_guard lock(_Mutex);
        return mark < _PacketsAfter.size() ? _PacketsAfter[mark] : 0;
    }
    /// Empty while the pipe carries only whole packets and marks.
    std::string Fault() const {
        const std::lock_guard lock(_Mutex);
        return _Fault;
    }

private:
    static constexpr char kMark[8] = {'#', 'm', 'a', 'r', 'k', '#', '#', '#'};
    static constexpr size_t kPacket = 188;

    void _Read(const std::stop_token& stop) {
        std::string bytes;
        char buffer[1 << 16];
        while (!stop.stop_requested()) {
            pollfd readable{.fd = _Reader, .events = POLLIN};
            if (poll(&readable, 1, 10) <= 0) continue;
            const ssize_t size = read(_Reader, buffer, sizeof buffer);
            if (size <= 0) continue;
            bytes.append(buffer, static_cast<size_t>(size));
            const std::lock_guard lock(_Mutex);
            size_t at = 0;
            for (; _Fault.empty();) {
                const size_t left = bytes.size() - at;
                if (left >= kPacket && bytes[at] == 0x47 && !_PacketsAfter.empty()) {
                    ++_PacketsAfter.back();
                    at += kPacket;
                } else if (left >= sizeof kMark && bytes.compare(at, sizeof kMark, kMark, sizeof kMark) == 0) {
                    _PacketsAfter.push_back(0);
                    at += sizeof kMark;
                } else {
                    if (left > 0 && bytes[at] != 0x47 && bytes[at] != kMark[0]) {
                        _Fault = "neither a packet nor a mark after mark " + std::to_string(_PacketsAfter.size());
                    } else if (left > 0 && _PacketsAfter.empty()) {
                        _Fault = "a packet before the first mark";
                    }
                    break;
                }
            }
            bytes.erase(0, at);
        }
    }

    const std::string _Path;
    int _Reader = -1;
    int _Writer = -1;
    size_t _Marks = 0;
    mutable std::mutex _Mutex;
    std::vector<size_t> _PacketsAfter;
    std::string _Fault;
    std::jthread _Thread;
};

/// A player with listeners for its outputs.
class Outputs : public LivePlayerTest {
protected:
    void TearDown() override { host.Close(); }

    bool StartPush(const std::string& url, int64_t bit_rate = 2'000'000) {
        return host->StartPush(url.c_str(), bit_rate, Reports::Callback, &status, Reports::Callback, &errors);
    }
    void StopPush() {
        const size_t before = stops.Size();
        host->StopPush([](void* list) { static_cast<Recorded<bool>*>(list)->Add(true); }, &stops);
        ASSERT_TRUE(stops.WaitForSize(before + 1));
    }

    void Forward(const std::string& major_url, const std::string& sub_url = "", bool reencode = false) {
        host->SetForwardingUrls(major_url.c_str(), sub_url.c_str());
        host->DirectForwardingSwitch(true, reencode, 1'000'000, Reports::Callback, &major_reports, Reports::Callback,
                                     &sub_reports, Reports::Callback, &status);
    }
    void StopForwarding() { host->DirectForwardingSwitch(false, 0, 0, {}, {}, {}, {}, {}, {}); }

    void WaitForSent(int count) {
        const int goal = major->Sent() + count;
        ASSERT_TRUE(WaitUntil([&] { return major->Sent() >= goal; }));
    }

    /// The pictures are an unbroken run of the looping clip's own, to the last bit.
    static void ExpectUnchanged(const std::vector<ClipPicture>& pictures, const std::string& clip) {
        const auto original = ReadClip(clip);
        ASSERT_GE(pictures.size(), 10u);
        for (size_t i = 0; i < pictures.size(); ++i) {
            ASSERT_EQ(pictures[i].checksum, original.at((pictures[0].number + i) % original.size()).checksum) << i;
        }
        EXPECT_EQ(CountOwnMetadata(pictures), pictures.size());
    }

    /// The pictures have this size, rising times and their own metadata.
    static void ExpectEncoded(const std::vector<ClipPicture>& pictures, int width, int height) {
        ASSERT_GE(pictures.size(), 3u);
        EXPECT_EQ(pictures[0].width, width);
        EXPECT_EQ(pictures[0].height, height);
        const auto numbers = Column(pictures, &ClipPicture::number);
        EXPECT_GE(std::set(numbers.begin(), numbers.end()).size(), 2u);
        EXPECT_EQ(CountOwnMetadata(pictures), pictures.size());
        for (size_t i = 2; i < pictures.size(); ++i) ASSERT_GT(pictures[i].seconds, pictures[i - 1].seconds) << i;
    }

    /// A limit keeps the average, and lets one picture come up to a quarter of its time early.
    static void ExpectLimitedTo(const std::vector<ClipPicture>& pictures, double frame_rate) {
        const double span = pictures.back().seconds - pictures.front().seconds;
        EXPECT_LE(static_cast<double>(pictures.size() - 1), span * frame_rate + 0.3);
    }

    static double FrameRateOf(const std::vector<ClipPicture>& pictures) {
        return static_cast<double>(pictures.size() - 1) / (pictures.back().seconds - pictures.front().seconds);
    }

    Reports status;
    Reports errors;
    Reports major_reports;
    Reports sub_reports;
    Recorded<bool> stops;
};

TEST_F(Outputs, APushThatIsStartedBeforeTheSourceOpensGivesACompleteFileAtItsLimit) {
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));
    host->SetPushFrameRate(5);
    EXPECT_FALSE(host->StartPush(nullptr, 0, Reports::Callback, &status, nullptr, nullptr));
    EXPECT_TRUE(StartPush("push.mp4"));
    // Refused while the first is still opening, instead of being dropped when its turn comes.
    EXPECT_FALSE(StartPush("second.mp4"));
    major.emplace(MakeClip("major.ts"));
    ASSERT_TRUE(status.WaitForSize(1));
    EXPECT_FALSE(StartPush("third.mp4"));
    ASSERT_TRUE(host.WaitForPictures(50));
    StopPush();

    const auto pictures = ReadClip("push.mp4");
    ExpectEncoded(pictures, 1920, 1080);
    ExpectLimitedTo(pictures, 5);
    EXPECT_EQ(status.All(), kOk);
    EXPECT_FALSE(std::filesystem::exists("second.mp4"));
    EXPECT_TRUE(host.WaitForPictures(10));
}

TEST_F(Outputs, APushThatWaitsForItsSourceCanBeStopped) {
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));
    ASSERT_TRUE(StartPush("push.ts"));
    StopPush();
    EXPECT_EQ(status.Count("stopped before it had opened"), 1u);
    ASSERT_TRUE(StartPush("push.ts"));
    EXPECT_LT(host.Close(), kPromptly);
}

TEST_F(Outputs, APushCanBeRestartedFromItsDoneCallbackAndEndsWithThePlayer) {
    Play();
    ASSERT_TRUE(StartPush("no/folder.ts"));
    ASSERT_TRUE(status.WaitFor("avio open failed"));
    ASSERT_TRUE(StartPush("first.mp4"));
    ASSERT_TRUE(status.WaitForSize(2));

    std::function<void()> restart = [&] { EXPECT_TRUE(StartPush("second.mp4")); };
    host->StopPush([](void* action) { (*static_cast<std::function<void()>*>(action))(); }, &restart);
    ASSERT_TRUE(status.WaitForSize(3));
    ASSERT_TRUE(host.WaitForPictures(10));
    host.Close();
    ExpectEncoded(ReadClip("second.mp4"), 1920, 1080);
}

TEST_F(Outputs, AStormOfStartsAndStopsFromSeveralThreadsEndsWithTheLastStop) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2500;
    constexpr int kStops = kThreads * kRounds;
    Play();
    std::atomic<int> done = 0;
    const auto storm = [&] {
        const auto count = [](void* counter) { ++*static_cast<std::atomic<int>*>(counter); };
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                for (int round = 0; round < kRounds; ++round) {
                    StartPush("storm.ts");
                    host->StopPush(count, &done);
                }
            });
        }
    };

    storm();
    ASSERT_TRUE(WaitUntil([&] { return done == kStops; })) << done;
    // A push that still ran would write a few pictures' worth, and one that opened anew would empty the file.
    const auto pushed = [] {
        std::error_code none;
        return std::filesystem::file_size("storm.ts", none);
    };
    const auto after_storm = pushed();
    ASSERT_TRUE(host.WaitForPictures(25));
    EXPECT_EQ(pushed(), after_storm);

    const size_t opened = status.Count("Ok");
    ASSERT_TRUE(StartPush("after.ts"));
    ASSERT_TRUE(WaitUntil([&] { return status.Count("Ok") > opened; }));
    ASSERT_TRUE(host.WaitForPictures(10));
    storm();
    EXPECT_LT(host.Close(), kPromptly);
    EXPECT_EQ(done, 2 * kStops);
    ExpectEncoded(ReadClip("after.ts"), 1920, 1080);
}

/// A push into a receiver that outlives the player.
class PushRace : public Outputs {
protected:
    static constexpr int kDone = -1;

    bool StartPushed() { return StartPush(pushed.Path(), 1'000'000); }
    /// Its `done` goes to the starts' statuses, so that their order shows.
    void AskToStop() {
        host->StopPush([](void* list) { static_cast<Reports*>(list)->Add({kDone, "done"}); }, &status);
    }

    PipeReceiver pushed{"pushed.ts"};
};

TEST_F(PushRace, AStartAndAStopFromTwoThreadsAgreeWithTheReportsAndTheReceiver) {
    constexpr int kRounds = 1000;
    const Report done{kDone, "done"};
    const Report unopened{ZELErrorCodeC_InvalidObject, "The push was stopped before it had opened"};
    Play({.frame_rate = {50, 1}});

    // Each round the two calls come at once, or one a little after the other, either way round. The stop comes first
    // less often, since the push that it lets open costs the most.
    std::barrier<> together(3);
    std::atomic<bool> abandoned = false;
    std::atomic<bool> started = false;
    std::mt19937 random(26);
    std::uniform_int_distribution<int> lead(-6000, 1000);
    std::vector<int> leads(static_cast<size_t>(kRounds));
    for (int& each : leads) each = lead(random);
    const auto wait = [](int count) {
        for (std::atomic<int> i = 0; i < count; ++i) {
        }
    };
    const auto rounds = [&](int sign, const std::function<void()>& call) {
        return std::jthread([&, sign, call] {
            for (const int each : leads) {
                together.arrive_and_wait();
                if (abandoned) break;
                wait(sign * each);
                call();
                together.arrive_and_wait();
            }
            together.arrive_and_drop();
        });
    };
    std::jthread starter = rounds(1, [&] { started = StartPushed(); });
    std::jthread stopper = rounds(-1, [&] { AskToStop(); });
    // A round that fails lets the two threads go.
    struct Release {
        std::function<void()> action;
        ~Release() { action(); }
    } const release{[&] {
        abandoned = true;
        together.arrive_and_drop();
    }};

    std::map<std::string, int> outcomes;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const size_t begun = pushed.Mark();
        const size_t before = status.Size();
        together.arrive_and_wait();
        together.arrive_and_wait();
        // The stop of the round before has been served.
        ASSERT_TRUE(started);
        ASSERT_TRUE(status.WaitForSize(before + 2));
        std::vector<Report> reports = status.All();
        reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(before));
        if (reports == std::vector{done, kOk[0]}) {
            // The stop came first and found no push. The one that it was told of runs, and holds the claim.
            ++outcomes["stop first"];
            ASSERT_TRUE(WaitUntil([&] { return pushed.PacketsAfter(begun) > 0; }));
            EXPECT_FALSE(StartPushed());
            AskToStop();
            ASSERT_TRUE(status.WaitForSize(before + 3));
        } else if (reports == std::vector{kOk[0], done}) {
            ++outcomes["opened, then stopped"];
        } else {
            ASSERT_EQ(reports, (std::vector{unopened, done}));
            ++outcomes["stopped before opening"];
        }
        // A push that the host was told had ended would go on writing the pictures that the player composes.
        const size_t ended = pushed.Mark();
        ASSERT_TRUE(host.WaitForPictures(1));
        ASSERT_EQ(pushed.PacketsAfter(ended), 0u);
        ASSERT_EQ(pushed.Fault(), "");
    }
    const size_t last = pushed.Mark();
    ASSERT_TRUE(host.WaitForPictures(25));
    EXPECT_EQ(pushed.PacketsAfter(last), 0u);
    EXPECT_EQ(errors.Size(), 0u);
    // Either call came first often enough.
    EXPECT_GT(outcomes["stop first"], 10) << testing::PrintToString(outcomes);
    EXPECT_GT(outcomes["stopped before opening"] + outcomes["opened, then stopped"], 10);
    for (const auto& [what, count] : outcomes) std::printf("%5d %s\n", count, what.c_str());
}

TEST_F(Outputs, APushOntoAFullDiskIsReportedAndThePictureGoesOn) {
    Play();
    std::filesystem::create_symlink("/dev/full", "push.ts");
    ASSERT_TRUE(StartPush("push.ts"));
    ASSERT_TRUE(errors.WaitFor("No space left"));
    EXPECT_TRUE(host.WaitForPictures(20));
    EXPECT_FALSE(StartPush("other.ts"));
    StopPush();
    EXPECT_TRUE(StartPush("other.ts"));
}

TEST_F(Outputs, SilentListenersHoldUpNeitherThePictureNorDestruction) {
    const SilentServer listener(7000);
    Play();
    ASSERT_TRUE(StartPush("rtmp://127.0.0.1:7000/a/push"));
    Forward("rtsp://127.0.0.1:7000/forward");
    ASSERT_TRUE(host.WaitForPictures(10));
    EXPECT_LT(host.Close(), kPromptly);
}

TEST_F(Outputs, FrozenReceiversHoldUpNeitherThePictureNorDestruction) {
    Receiver pushed(Protocol::Rtmp, 7000);
    Receiver forwarded(Protocol::Rtsp, 7010);
    Play({.frame_rate = {50, 1}});
    ASSERT_TRUE(StartPush(pushed.Url(), 50'000'000));
    Forward(forwarded.Url());
    ASSERT_TRUE(pushed.WaitForPictures(1));
    pushed.Freeze();
    forwarded.Freeze();
    EXPECT_TRUE(host.WaitForPictures(100));
    EXPECT_LT(host.Close(), kPromptly);
}

TEST_F(Outputs, ReceiversThatVanishAndReturnAreServedAgain) {
    Receiver pushed(Protocol::Rtsp, 7000);
    Receiver forwarded(Protocol::Rtmp, 7010);
    Play({.frame_rate = {50, 1}});
    ASSERT_TRUE(StartPush(pushed.Url()));
    Forward(forwarded.Url());
    ASSERT_TRUE(pushed.WaitForPictures(1));
    ASSERT_TRUE(forwarded.WaitForPictures(1));

    pushed.Stop();
    forwarded.Stop();
    ASSERT_TRUE(errors.WaitForSize(1));
    ASSERT_TRUE(major_reports.WaitForSize(2));
    EXPECT_TRUE(host.WaitForPictures(20));
    pushed.Start();
    forwarded.Start();
    EXPECT_TRUE(pushed.WaitForPictures(5));
    EXPECT_TRUE(forwarded.WaitForPictures(5));

    std::vector<int> codes;
    for (const Report& report : major_reports.All()) codes.push_back(report.code);
    EXPECT_EQ(codes, (std::vector<int>{ZELErrorCodeC_Ok, ZELErrorCodeC_AVFormatError, ZELErrorCodeC_Ok}));
}

TEST_F(Outputs, TheMajorStreamIsForwardedUnchangedAndAnHevcSubStreamAsH264) {
    Play({}, ClipOptions{.codec = AV_CODEC_ID_HEVC, .width = 256, .height = 144});
    Forward("major.mp4", "sub.flv");
    ASSERT_TRUE(status.WaitForSize(1));
    WaitForSent(50);
    StopForwarding();

    const auto forwarded = ReadClip("major.mp4");
    ExpectUnchanged(forwarded, "major.ts");
    EXPECT_NEAR(FrameRateOf(forwarded), 25, 5);
    ExpectEncoded(ReadClip("sub.flv"), 256, 144);
    EXPECT_EQ(major_reports.All(), kOk);
    EXPECT_EQ(status.All(), kOk);
}

TEST_F(Outputs, ForwardingThatIsSwitchedOnEarlyAndAgainGivesWholeFiles) {
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000", "udp://127.0.0.1:5002"));
    Forward("major.mp4", "sub.mp4");
    major.emplace(MakeClip("major.ts"), 5000);
    sub.emplace(MakeClip("sub.ts", {.width = 256, .height = 144}), 5002);
    ASSERT_TRUE(major_reports.WaitForSize(1));
    ASSERT_TRUE(sub_reports.WaitForSize(1));
    WaitForSent(15);
    Forward("major.mp4", "sub.mp4");
    WaitForSent(40);
    host.Close();

    ExpectUnchanged(ReadClip("major.mp4"), "major.ts");
    ExpectUnchanged(ReadClip("sub.mp4"), "sub.ts");
}

TEST_F(Outputs, AReencodeKeepsItsSizeAndRateAndOutlastsAStall) {
    Play({.frame_rate = {50, 1}});
    host->SetTargetResolution(640, 360);
    host->SetForwardingFrameRate(10);
    Forward("forward.ts", "", true);
    ASSERT_TRUE(status.WaitForSize(1));
    WaitForSent(60);

    major->Pause();
    ASSERT_TRUE(WaitForBlackWindow());
    major->Resume();
    WaitForSent(30);
    StopForwarding();

    const auto pictures = ReadClip("forward.ts");
    ExpectEncoded(pictures, 640, 360);
    ExpectLimitedTo(pictures, 10);
    const auto numbers = Column(pictures, &ClipPicture::number);
    const auto repeated = std::adjacent_find(numbers.begin(), numbers.end());
    ASSERT_GT(numbers.end() - repeated, 10);
    EXPECT_EQ(repeated[9], repeated[0]);
    EXPECT_NE(numbers.back(), numbers[numbers.size() - 2]);
}

/// The numbers of a looping clip's pictures, counted on over each loop.
std::vector<int> Unwrapped(const std::vector<int>& numbers, int clip_length) {
    std::vector<int> unwrapped;
    for (int loops = 0; const int number : numbers) {
        if (!unwrapped.empty() && number + loops * clip_length < unwrapped.back()) ++loops;
        unwrapped.push_back(number + loops * clip_length);
    }
    return unwrapped;
}

/// The longest run of pictures that are missing between two of these.
int LongestGap(const std::vector<int>& numbers) {
    int gap = 0;
    for (size_t i = 1; i < numbers.size(); ++i) gap = std::max(gap, numbers[i] - numbers[i - 1] - 1);
    return gap;
}

TEST_F(Outputs, AtTheInputsBitRateEachOutputBeginsAtOnceAndThenTakesTheMeasuredRate) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // An encoder that falls behind drops pictures, and with them the bits that are measured here.
    GTEST_SKIP() << "three encoders at once do not keep up with real time under a sanitizer";
#endif
    // Every output is asked for before the input comes, whose rate is then measured over its first four seconds: a
    // hundred pictures. The clip is longer than the test.
    constexpr int kClipLength = 300;
    MakeClip("major.ts",
             {.width = 640, .height = 360, .frames = kClipLength, .gop = 25, .bit_rate = 8'000'000, .paint = kNoise});
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));
    ASSERT_TRUE(StartPush("push.ts", 0));
    host->SetTargetResolution(640, 360);
    host->SetForwardingUrls("forward.ts", "");
    host->DirectForwardingSwitch(true, 1, 0, Reports::Callback, &major_reports, Reports::Callback, &sub_reports,
                                 Reports::Callback, &status);
    UdpSender transcoded("major.ts", {.port = 5004, .paused = true});
    TranscodeJob transcode(transcoded.Url(), "transcode.ts");
    ASSERT_TRUE(transcode.Start());
    major.emplace("major.ts");
    transcoded.Resume();
    ASSERT_TRUE(status.WaitFor("Ok", 2)) << testing::PrintToString(status.All());
    ASSERT_TRUE(WaitUntil([&] { return transcode->GetPosition() > 0; }));
    WaitForSent(kClipLength);
    StopPush();
    StopForwarding();
    transcode.Destroy();

    for (const char* file : {"transcode.ts", "push.ts", "forward.ts"}) {
        SCOPED_TRACE(file);
        const std::vector<int> numbers = Unwrapped(Column(ReadClip(file), &ClipPicture::number), kClipLength);
        ASSERT_GE(numbers.size(), 150u);
        // A stream that is joined begins at a key frame, one a second; an output that opens slowly under load a few
        // of them later. Before, the outputs lost the pictures that came while the rate was measured. An encoder
        // that falls behind loses a few pictures, never a second of them.
        EXPECT_LE(numbers.front(), 75);
        EXPECT_LT(LongestGap(numbers), 25);
        // Two seconds after the measurement on.
        EXPECT_NEAR(PictureBitRateOf(file, 150, 25), 8e6, 0.8e6);
    }
    // The clip's encoder spends more on its first pictures.
    EXPECT_NEAR(BitRateOf("major.ts"), 8e6, 0.4e6);
}

TEST_F(Outputs, UnchangedForwardingBeginsWithAPictureThatDecodes) {
    Play({.frames = 100, .gop = 50});
    Receiver rtmp(Protocol::Rtmp, 7010);
    for (const std::string& url : std::vector<std::string>{"forward.mp4", "forward.ts", rtmp.Url()}) {
        SCOPED_TRACE(url);
        WaitForSent(17);  // Into the middle of a group of pictures.
        Forward(url);
        ASSERT_TRUE(major_reports.WaitFor("Ok", major_reports.Count("Ok") + 1));
        WaitForSent(60);
        StopForwarding();
    }
    rtmp.Finish();
    for (const std::string& file : std::vector<std::string>{"forward.mp4", "forward.ts", rtmp.File()}) {
        const auto [decoded, read] = DecodedAndRead(file);
        EXPECT_GE(read, 10) << file;
        EXPECT_EQ(decoded, read) << file;
    }
}

TEST_F(Outputs, ForwardingFailuresReachTheirListeners) {
    Play();
    Forward("");
    EXPECT_EQ(status.All(),
              (std::vector<Report>{{6, "DirectForwardingPipeline: both out_major_url and out_sub_url is empty"}}));
    Forward("forward.ts", "", true);
    EXPECT_TRUE(status.WaitFor("target resolution is not set"));
    EXPECT_EQ(status.All().back(), (Report{6, "DirectForwardingPipeline: target resolution is not set"}));
    Forward("no/folder.ts", "sub.ts");
    EXPECT_TRUE(major_reports.WaitFor("avio open failed"));
    EXPECT_TRUE(sub_reports.WaitFor("no input"));
    std::filesystem::create_symlink("/dev/full", "full.ts");
    Forward("full.ts");
    ASSERT_TRUE(major_reports.WaitFor("Ok"));
    WaitForSent(25);  // Past a key frame, where the output begins.
    StopForwarding();
    EXPECT_EQ(major_reports.Count("No space left"), 1u);
}

TEST_F(Outputs, ForwardingCanBeRedirectedFromItsOwnCallback) {
    Play();
    std::function<void()> redirect = [&] { Forward("forward.ts"); };
    const auto callback = [](ZELErrorCodeC, const char*, void* action) {
        (*static_cast<std::function<void()>*>(action))();
    };
    host->SetForwardingUrls("no/folder.ts", nullptr);
    host->DirectForwardingSwitch(true, 0, 0, callback, &redirect, {}, {}, {}, {});
    ASSERT_TRUE(major_reports.WaitForSize(1));
    WaitForSent(30);
    host.Close();
    ExpectUnchanged(ReadClip("forward.ts"), "major.ts");
}

TEST_F(Outputs, APlaybackPlayerPushesAndForwardsAcrossASeek) {
    ASSERT_TRUE(host.Open(MakeClip("clip.mp4", {.width = 480, .height = 270, .frames = 500, .b_frames = 2})));
    ASSERT_TRUE(StartPush("push.mp4"));
    Forward("forward.mp4", "", true);
    ASSERT_TRUE(status.WaitForSize(1));
    ASSERT_TRUE(WaitUntil([&] { return host.pictures.Size() > 0 && host.PictureNumbers().back() > 50; }));
    host->SeekToRatio(0);
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() < 50; }));
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() > 30; }));
    host.Close();

    const auto original = Column(ReadClip("clip.mp4"), &ClipPicture::checksum);
    for (const char* file : {"push.mp4", "forward.mp4"}) {
        SCOPED_TRACE(file);
        const auto pictures = ReadClip(file);
        ExpectEncoded(pictures, 480, 270);
        const auto numbers = Column(pictures, &ClipPicture::number);
        EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end()));
    }
    for (const ClipPicture& picture : ReadClip("forward.mp4")) EXPECT_EQ(picture.checksum, original.at(picture.number));
}

TEST_F(Outputs, APausedPlaybackPlayerPushesItsPictureWithWhatIsDoneMeanwhile) {
    Receiver pushed(Protocol::Udp, 7000);
    ASSERT_TRUE(host.Open(MakeClip("clip.mp4", {.frames = 750})));
    ASSERT_TRUE(StartPush(pushed.Url()));
    ASSERT_TRUE(status.WaitForSize(1));
    ASSERT_TRUE(pushed.WaitForPictures(10));
    host->TogglePause();

    // The number in a picture's metadata, which its pixels show too until the display is darkened.
    const auto named = [](const ClipPicture& picture) {
        return picture.metadata ? int{picture.metadata->position.flight_time} : -1;
    };
    std::vector<ClipPicture> pictures;
    const auto receive = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Each look decodes the whole stream.
        pictures = pushed.Pictures();
        return !pictures.empty();
    };
    int held = -1;  // As the receiver has it last.
    const auto held_for = [&](int number) {
        std::vector<double> times;
        for (const ClipPicture& picture : pictures) {
            if (named(picture) == number) times.push_back(picture.seconds);
        }
        return times.empty() ? 0 : times.back() - times.front();
    };
    const auto shows_after = [&](int number) {
        return [&, number] { return receive() && named(pictures.back()) > number; };
    };
    const auto last_numbers = [&] {
        std::vector<int> numbers;
        for (size_t index = pictures.size() > 10 ? pictures.size() - 10 : 0; index < pictures.size(); ++index) {
            numbers.push_back(named(pictures[index]));
        }
        return testing::PrintToString(numbers);
    };
    ASSERT_TRUE(WaitUntil([&] { return receive() && (held = named(pictures.back())) >= 0 && held_for(held) >= 2.5; }));
    host->SetBrightness(0);
    ASSERT_TRUE(WaitUntil([&] { return receive() && held_for(held) >= 5; }));
    host->StepFrame();
    ASSERT_TRUE(WaitUntil(shows_after(held))) << held << " then " << last_numbers();
    // A step shows the next picture that was decoded in time, and stays there. A slow machine drops late pictures while
    // it plays, as many as it may before the kept one is shown, so the step can pass over those from before the pause.
    const int stepped = named(pictures.back());
    EXPECT_LE(stepped, held + 25);
    ASSERT_TRUE(WaitUntil([&] { return receive() && named(pictures.back()) == stepped && held_for(stepped) >= 1; }))
        << stepped << " then " << last_numbers();
    host->SeekForward1s();
    ASSERT_TRUE(WaitUntil(shows_after(stepped + 20))) << stepped << " then " << last_numbers();
    const int sought = named(pictures.back());
    StopPush();

    pictures = pushed.Finish();
    for (size_t i = 1; i < pictures.size(); ++i) ASSERT_GT(pictures[i].seconds, pictures[i - 1].seconds) << i;
    std::vector<double> as_it_was, darkened;
    for (const ClipPicture& picture : pictures) {
        if (named(picture) == held) (picture.number == held ? as_it_was : darkened).push_back(picture.seconds);
    }
    // At the push's 25 pictures a second, first as it was and then darkened, and at last a step and a second on.
    ASSERT_FALSE(as_it_was.empty() || darkened.empty());
    EXPECT_LT(as_it_was.back(), darkened.front());
    const double pause = darkened.back() - as_it_was.front();
    EXPECT_GE(pause, 5);
    EXPECT_NEAR(static_cast<double>(as_it_was.size() + darkened.size() - 1) / pause, 25, 2.5);
    EXPECT_EQ(named(pictures.back()), sought);
    EXPECT_NE(pictures.back().number, sought);
}

class NetworkOutputs : public Outputs, public testing::WithParamInterface<Protocol> {
protected:
    Receiver pushed{GetParam(), 7000};
    Receiver forwarded{GetParam(), 7010};
};

TEST_P(NetworkOutputs, ALivePlayerPushesAndForwards) {
    Play({.frames = 250});
    ASSERT_TRUE(StartPush(pushed.Url()));
    Forward(forwarded.Url());
    ASSERT_TRUE(status.WaitForSize(1));
    ASSERT_TRUE(host.WaitForPictures(30));
    StopPush();
    StopForwarding();
    const auto pictures = pushed.Finish();
    ExpectEncoded(pictures, 1920, 1080);
    const auto numbers = Column(pictures, &ClipPicture::number);
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << testing::PrintToString(numbers);
    ExpectUnchanged(forwarded.Finish(), "major.ts");
}

TEST_P(NetworkOutputs, APlaybackPlayerPushesAndForwards) {
    ASSERT_TRUE(host.Open(MakeClip("clip.mp4", {.frames = 750})));
    ASSERT_TRUE(StartPush(pushed.Url()));
    Forward(forwarded.Url());
    ASSERT_TRUE(status.WaitForSize(1));
    ASSERT_TRUE(host.WaitForPictures(30));
    StopPush();
    StopForwarding();
    ExpectEncoded(pushed.Finish(), 320, 180);
    ExpectUnchanged(forwarded.Finish(), "clip.mp4");
}

TEST_P(NetworkOutputs, ALivePlayerReencodes) {
    Play({.codec = AV_CODEC_ID_HEVC});
    host->SetTargetResolution(480, 270);
    Forward(forwarded.Url(), "", true);
    ASSERT_TRUE(forwarded.WaitForPictures(5));
    StopForwarding();
    ExpectEncoded(forwarded.Finish(), 480, 270);
}

INSTANTIATE_TEST_SUITE_P(, NetworkOutputs, testing::Values(Protocol::Udp, Protocol::Rtsp, Protocol::Rtmp),
                         [](const auto& test) { return ToString(test.param); });

}  // namespace
}  // namespace ZEL::Test
