/// What a live player sends to the camera and gives to its plugins.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zel/plugin.h>

#include "live_fixture.h"
#include "transcoder_job.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using Datagram = std::vector<uint8_t>;

/// The process that drives the camera.
class CameraPort {
public:
    CameraPort() {
        const sockaddr_in address{AF_INET, htons(8192), {htonl(INADDR_LOOPBACK)}};
        const timeval patience{kPatience.count(), 0};
        setsockopt(_Socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        EXPECT_EQ(bind(_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~CameraPort() { close(_Socket); }

    /// All that a player or a transcoder has sent so far: what arrives before a marker that it is made to send now.
    template <typename Sender>
    std::vector<Datagram> Drain(Sender& sender) const {
        sender.TriggerGimbalPoseControl(99, 0);
        const Datagram marker{0x08, 2, 0x28, 2, 0x30, 99};
        std::vector<Datagram> datagrams;
        for (;;) {
            uint8_t bytes[64];
            const ssize_t size = recv(_Socket, bytes, sizeof bytes, 0);
            if (size < 0 || Datagram(bytes, bytes + size) == marker) return datagrams;
            datagrams.emplace_back(bytes, bytes + size);
        }
    }

private:
    const int _Socket = socket(AF_INET, SOCK_DGRAM, 0);
};

TEST(TranscoderCommands, ReachTheCameraToo) {
    const CameraPort camera;
    TranscodeJob job("udp://127.0.0.1:5000", "out.ts");
    ASSERT_TRUE(job.Start());
    job->TriggerViewAngleControl(ZELViewAngleControlType::Stop);
    job->TriggerGimbalPoseControl(1, 2);
    const std::vector<Datagram> datagrams = camera.Drain(*job);
    ASSERT_EQ(datagrams.size(), 5u);
    EXPECT_EQ(datagrams.back(), (Datagram{0x08, 2, 0x28, 2, 0x30, 1, 0x38, 2}));
}

TEST(TranscoderCommands, LockWhatIsClickedInTheWindow) {
    const CameraPort camera;
    const XServer server;
    const XWindow window(640, 360);
    const UdpSender sender(MakeClip("in.ts", {.paint = PaintSolid(235)}));
    TranscodeJob job(sender.Url(), "udp://127.0.0.1:5990");
    job.record.window_handle = window.Handle();
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(WaitUntil([&] { return window.Pixel(200, 120).Near({255, 255, 255}, 8); }));

    job->TriggerTargetLock(320, 180);
    EXPECT_THAT(camera.Drain(*job), ElementsAre(Datagram{0x18, 0xC0, 0x07, 0x20, 0x9C, 0x04, 0x28, 2}));
}

using LiveCommands = LivePlayerTest;

TEST_F(LiveCommands, ArriveAsTheExactBytesTheStatedNumberOfTimes) {
    const CameraPort camera;
    host.window->Resize(640, 512);
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000"));

    using enum ZELViewAngleControlType;
    const struct {
        void (*trigger)(Player&);
        size_t times;
        Datagram bytes;
    } cases[] = {
        {[](Player& p) { p.TriggerTargetLock(320, 256); }, 1, {0x18, 0xC0, 0x07, 0x20, 0x9C, 0x04, 0x28, 2}},
        {[](Player& p) { p.TriggerTargetLock(320, 50); }, 0},
        {[](Player& p) { p.TriggerTargetLock(UINT32_MAX, 256); }, 0},
        {[](Player& p) { p.TriggerViewAngleControl(Add); }, 1, {0x08, 1}},
        {[](Player& p) { p.TriggerViewAngleControl(Sub); }, 1, {0x08, 1, 0x28, 1}},
        {[](Player& p) { p.TriggerViewAngleControl(Stop); }, 4, {0x08, 1, 0x28, 2}},
        {[](Player& p) { p.TriggerViewAngleControl(ZELViewAngleControlType{7}); }, 1, {0x08, 1}},
        {[](Player& p) { p.TriggerGimbalPoseControl(0, 0); }, 4, {0x08, 2, 0x28, 2}},
        {[](Player& p) { p.TriggerGimbalPoseControl(-1, 5); },
         1,
         {0x08, 2, 0x28, 2, 0x30, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1, 0x38, 5}},
    };
    for (const auto& c : cases) {
        c.trigger(*host);
        EXPECT_EQ(camera.Drain(*host), std::vector(c.times, c.bytes)) << &c - cases;
    }
}

TEST_F(LiveCommands, LockATargetInTheSubPictureWhileThatFillsTheCanvas) {
    const CameraPort camera;
    Play({}, ClipOptions{.width = 720, .height = 576, .frames = 10, .paint = PaintSolid(235)});
    host->SetLayoutOverride(4);
    host.window->Resize(1280, 720);
    host->WindowResize(1280, 720);
    ASSERT_TRUE(host.WaitForPixel(1000, 100, {255, 255, 255}));
    ASSERT_TRUE(host.WaitForPixel(100, 100, {0, 0, 0}));
    ASSERT_TRUE(host.WaitForPictures());

    host->TriggerTargetLock(640, 360);
    host->TriggerTargetLock(190, 360);
    EXPECT_THAT(camera.Drain(*host), ElementsAre(Datagram{0x10, 1, 0x18, 0xE8, 0x02, 0x20, 0xA0, 0x02, 0x28, 2}));
}

/// Assembles the record's `selected_track_id` as text.
class TrackAssembly final : public MetaDataAssemblyPlugin {
public:
    void SetMetaDataBasic(MetaDataBasicRecord record) override { _Track = record.selected_track_id; }
    std::shared_ptr<void> Assemble() override { return std::make_shared<std::string>(GetString()); }
    std::string GetString() override { return "track " + std::to_string(_Track) + " of " + std::to_string(_Duration); }
    void SetMode(int) override {}
    void SetDuration(int64_t seconds) override { _Duration = seconds; }

private:
    uint32_t _Track = 0;
    int64_t _Duration = 0;
};

/// Notes its calls. Its parameter names the operation that is to throw.
class NotingProvider final : public MetaDataProviderPlugin {
public:
    static Reports& Calls() {
        static Reports calls;
        return calls;
    }

    void SetStatusCallback(std::function<void(ErrorCode, std::string)> callback) override {
        callback(ErrorCode::Unknown, "100% from the provider");
    }
    void Start(std::string address, uint16_t port, std::string parameter) override {
        _Failing = parameter;
        _Note("start", address + ":" + std::to_string(port));
    }
    void Stop() override { _Note("stop"); }
    void PushData(std::shared_ptr<void> data) override { _Note("push", *static_cast<std::string*>(data.get())); }

private:
    void _Note(const std::string& operation, const std::string& detail = "") const {
        Calls().Add({0, operation + " " + detail});
        if (operation == _Failing) throw std::runtime_error("no " + operation);
    }

    std::string _Failing;
};

template <typename Creator, typename Plugin, typename Made>
struct CreatorOf final : Creator {
    std::shared_ptr<Plugin> Create() override { return std::make_shared<Made>(); }
    decltype(std::declval<Creator>().GetType()) GetType() override { return decltype(GetType()){1}; }
};

class LivePlugins : public LivePlayerTest {
protected:
    void SetUp() override {
        MetaDataAssemblyPluginRegister(
            std::make_shared<CreatorOf<MetaDataAssemblyPluginCreator, MetaDataAssemblyPlugin, TrackAssembly>>());
        MetaDataProviderPluginRegister(
            std::make_shared<CreatorOf<MetaDataProviderPluginCreator, MetaDataProviderPlugin, NotingProvider>>());
        Play({.metadata = [](int number) {
            Metadata metadata = NumberedMetadata(number);
            metadata.basic = std::make_shared<MetaDataBasicRecord>();
            metadata.basic->selected_track_id = 42;
            return metadata;
        }});
    }

    void StartPlugins(uint32_t provider_type, const char* parameter) {
        host->StartMetaDataPlugin(1, provider_type, "10.0.0.1", 7000, Reports::Callback, &results, parameter);
    }

    Reports& calls = NotingProvider::Calls();
    Reports results;
};

TEST_F(LivePlugins, AreFedWithEveryPacketUntilTheyAreStopped) {
    StartPlugins(2, nullptr);
    EXPECT_EQ(results.Size(), 0u);
    StartPlugins(1, nullptr);
    EXPECT_THAT(results.All(), ElementsAre(Report{1, "Ok"}));
    EXPECT_EQ(calls.Count("start 10.0.0.1:7000"), 1u);
    EXPECT_EQ(log.Count("100% from the provider"), 1u);
    EXPECT_TRUE(calls.WaitFor("push track 42 of -1", 5));

    host->StopMetaDataPlugin();
    ASSERT_TRUE(host.WaitForPictures(3));
    EXPECT_EQ(calls.All().back().text, "stop ");
}

TEST_F(LivePlugins, CanBeStoppedFromTheirResultCallback) {
    const auto stop = [](ZELErrorCodeC, const char*, void* player) {
        static_cast<Player*>(player)->StopMetaDataPlugin();
    };
    host->StartMetaDataPlugin(1, 1, "", 0, stop, &*host, nullptr);
    EXPECT_EQ(calls.All().back().text, "stop ");
}

TEST_F(LivePlugins, CostNoPictureByThrowing) {
    StartPlugins(1, "start");
    EXPECT_THAT(results.All(), ElementsAre(Report{0, "no start"}));
    StartPlugins(1, "push");
    EXPECT_TRUE(log.WaitFor("no push"));
    EXPECT_TRUE(host.WaitForPictures(10));
    StartPlugins(1, "stop");
    host->StopMetaDataPlugin();
    EXPECT_EQ(log.Count("no stop"), 1u);
}

}  // namespace
}  // namespace ZEL::Test
