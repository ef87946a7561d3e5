/// WebRTC into and out of a live player, with Chromium at the other end.
#include <set>

#include <zel/plugin.h>

#include "live_fixture.h"
#include "support/files.h"
#include "support/webrtc_server.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;

/// Writes one height of the record and the mode that it was given.
class HeightAsText final : public MetaDataAssemblyPlugin {
public:
    struct Creator final : MetaDataAssemblyPluginCreator {
        std::shared_ptr<MetaDataAssemblyPlugin> Create() override { return std::make_shared<HeightAsText>(); }
        ZELMetaDataAssemblyType GetType() override { return ZELMetaDataAssemblyType{1}; }
    };

    void SetMetaDataBasic(MetaDataBasicRecord record) override { _Height = record.lrf_target_height; }
    std::shared_ptr<void> Assemble() override { return nullptr; }
    std::string GetString() override { return "mode " + std::to_string(_Mode) + " height " + std::to_string(_Height); }
    void SetMode(int mode) override { _Mode = mode; }
    void SetDuration(int64_t) override {}

private:
    int _Mode = -1;
    int _Height = 0;
};

std::optional<Metadata> WithHeight(int number) {
    Metadata metadata = NumberedMetadata(number);
    metadata.basic = std::make_shared<MetaDataBasicRecord>();
    metadata.basic->lrf_target_height = 1000 + number;
    return metadata;
}

/// How many of the numbers follow closely on the one before. Damaged pictures have none that do.
int CountInOrder(const std::vector<int>& numbers) {
    int count = 0;
    for (size_t index = 1; index < numbers.size(); ++index) {
        count += numbers[index] > numbers[index - 1] && numbers[index] < numbers[index - 1] + 10;
    }
    return count;
}

/// The members that a player's callbacks use come first, so that they outlive it.
struct OutputReports {
    Reports reports;
};

class WebRtcPlayer : protected OutputReports, public LivePlayerTest {
protected:
    void Forward(const std::string& major_url, const std::string& sub_url = "") {
        host->SetForwardingUrls(major_url.c_str(), sub_url.c_str());
        host->DirectForwardingSwitch(true, 0, 0, Reports::Callback, &reports, Reports::Callback, &reports,
                                     Reports::Callback, &reports);
    }

    /// Whether Chromium reads the numbers of many different pictures of the clip, and no others.
    [[nodiscard]] static bool Decodes(const WebRtcServer& server, const std::string& stream) {
        std::set<int> seen;
        const auto enough = [&] {
            for (const int number : server.Pictures(stream)) seen.insert(number);
            return seen.size() >= 12;
        };
        return WaitUntil(enough) && *seen.rbegin() < ClipOptions().frames;
    }
};

TEST_F(WebRtcPlayer, ShowsAndRecordsChromiumsStreamUntilItVanishes) {
    WebRtcServer server;
    ASSERT_TRUE(host.Open(server.Url("camera")));
    ASSERT_TRUE(host.WaitForPixel(320, 100, {0, 128, 128}, 24));
    const int first = host.NumberInWindow();
    int shown = first;
    EXPECT_TRUE(WaitUntil([&] { return (shown = host.NumberInWindow()) > first + 60; }));

    server.Kill();
    EXPECT_TRUE(log.WaitFor("webrtc pull stream stoped"));
    host.Close();

    const auto files = FindFiles("video", "vid_hd_");
    ASSERT_EQ(files.size(), 1);
    const auto recorded = Column(ReadClip(files[0]), &ClipPicture::number);
    EXPECT_GE(CountInOrder(recorded), recorded.size() * 9 / 10);
    EXPECT_THAT(recorded, testing::IsSupersetOf({first, shown}));
}

TEST_F(WebRtcPlayer, RecordsInRealTimeAtAnyRate) {
    constexpr int kFlightCentiseconds = 600;
    const WebRtcServer server;
    for (const char* stream : {"clock-15", "clock-varying"}) {
        ASSERT_TRUE(host.Open(server.Url(stream)));
        ASSERT_TRUE(host.WaitForPixel(320, 100, {0, 128, 128}, 24));
        const int first = host.NumberInWindow();
        ASSERT_TRUE(WaitUntil([&] { return host.NumberInWindow() > first + kFlightCentiseconds; }));
        host.Close();

        const std::string file = FindFiles("video", "vid_hd_").back();
        const auto recorded = ReadClip(file);
        ASSERT_GE(recorded.size(), 30u) << stream;
        const double flown = (recorded.back().number - recorded.front().number) / 100.0;
        const double duration = std::stod(Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + file));
        EXPECT_GE(flown, kFlightCentiseconds / 100.0) << stream;
        EXPECT_NEAR(duration, flown, flown * 0.05) << stream;
        for (size_t i = 1; i < recorded.size(); ++i) {
            ASSERT_GT(recorded[i].seconds, recorded[i - 1].seconds) << stream << ' ' << i;
        }
        std::filesystem::remove(file);
    }
}

TEST_F(WebRtcPlayer, ReportsWhyAnInputDoesNotOpen) {
    const WebRtcServer server;
    WriteFile("refused", R"({"code": -400, "msg": "no such stream"})");
    const std::pair<std::string, std::string> cases[] = {
        {"webrtc://pilot:secret@127.0.0.1/camera", "Parse url failed, url: webrtc://pilot:***@127.0.0.1/camera"},
        {server.Url("refused"), "Could not open rtc (the server refuses with code -400: no such stream)"},
        {server.Url("mute"),
         "Cannot open input video '" + server.SignallingUrl("mute", "play") + "', error: Connection timed out"},
    };
    for (const auto& [url, text] : cases) {
        ASSERT_TRUE(host.Open(url));
        EXPECT_TRUE(host.statuses.WaitFor(text)) << testing::PrintToString(host.statuses.All());
        host.Close();
    }
}

TEST_F(WebRtcPlayer, ClosesPromptlyWhileAServerKeepsItWaiting) {
    const SilentServer silent(8000);
    const std::string url = "webrtc://127.0.0.1:8000/live/camera";
    const auto is_asked = [] { return !Shell("ss -Htn state established '( dport = :8000 )'").empty(); };

    ASSERT_TRUE(host.Open(url));
    ASSERT_TRUE(WaitUntil(is_asked));
    EXPECT_LT(host.Close(), 4s);

    Play();
    Forward(url);
    ASSERT_TRUE(WaitUntil(is_asked));
    EXPECT_LT(host.Close(), 4s);
}

TEST_F(WebRtcPlayer, ChromiumDecodesAPushAndAForwardAndReceivesTheMetadataText) {
    MetaDataAssemblyPluginRegister(std::make_shared<HeightAsText::Creator>());
    const WebRtcServer server;
    Play({.metadata = WithHeight}, ClipOptions{.width = 160, .height = 128});
    host->OsdSwitch(ZELOSDOperator::Hidden);

    Forward(server.Url("major"), server.Url("sub"));
    EXPECT_TRUE(Decodes(server, "major"));
    EXPECT_TRUE(Decodes(server, "sub"));
    EXPECT_TRUE(
        WaitUntil([&] { return testing::Value(server.Texts("major"), testing::Contains("mode 0 height 1023")); }));
    EXPECT_THAT(server.Texts("sub"), testing::IsEmpty());
    host->DirectForwardingSwitch(false, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    ASSERT_TRUE(host->StartPush(server.Url("push").c_str(), 1'000'000, Reports::Callback, &reports, Reports::Callback,
                                &reports));
    EXPECT_TRUE(Decodes(server, "push"));
    EXPECT_THAT(server.Texts("push"), testing::Contains(testing::StartsWith("mode 0 height 10")));
}

TEST_F(WebRtcPlayer, APushThatLosesItsServerSaysWhy) {
    WebRtcServer server;
    Play();
    ASSERT_TRUE(host->StartPush(server.Url("push").c_str(), 1'000'000, nullptr, nullptr, Reports::Callback, &reports));
    ASSERT_TRUE(Decodes(server, "push"));
    server.Kill();
    ASSERT_TRUE(reports.WaitForSize(1));
    EXPECT_EQ(reports.All().front().code, ZELErrorCodeC_AVFormatError);
    EXPECT_THAT(reports.All().front().text, testing::MatchesRegex("VMuxerWebRtc: the connection is lost: .+"));
}

TEST_F(WebRtcPlayer, ForwardsLengthPrefixedPacketsAndComesBackWithTheServer) {
    std::optional<WebRtcServer> server(std::in_place);
    const RtmpServer source(MakeClip("major.ts"));
    ASSERT_TRUE(host.Open(source.Url()) && host.WaitForPictures());
    Forward(server->Url("major"));
    ASSERT_TRUE(Decodes(*server, "major"));

    server.emplace();
    EXPECT_TRUE(Decodes(*server, "major"));
}

}  // namespace
}  // namespace ZEL::Test
