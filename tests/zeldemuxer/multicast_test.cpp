#include "receiver.h"
#include "support/peers.h"
#include "zeldemuxer/zel_network_adapters.h"

namespace ZEL::Test {
namespace {

using Demuxer::LinkHealth;

constexpr char kGroupUrl[] = "udp://239.1.1.1:5000";

/// An adapter with an aircraft behind it, known by the width of its pictures.
struct Radio {
    Radio(const std::string& name, const std::string& address, int picture_width, bool paused = false)
        : width(picture_width),
          link(name, address),
          sender(MakeClip(name + ".ts", {.width = width}),
                 {.host = "239.1.1.1", .adapters = {link.FarEnd()}, .paused = paused}) {}

    int width;
    NetworkLink link;
    UdpSender sender;
};

void ExpectCleanPicturesOf(const Radio& radio, const Receiver& receiver) {
    ASSERT_TRUE(receiver.WaitForWidth(radio.width));
    const size_t first = receiver.pictures.Size();
    ASSERT_TRUE(receiver.pictures.WaitForSize(first + 35));
    // From the next key frame on: what an outage has damaged heals there.
    const auto pictures = receiver.pictures.All();
    for (size_t index = first + 15; index < first + 35; ++index) {
        EXPECT_EQ(pictures[index].width, radio.width);
        EXPECT_EQ(pictures[index].number, (pictures[index - 1].number + 1) % 50);
        EXPECT_EQ(pictures[index].metadata_number, pictures[index].number);
    }
}

TEST(Multicast, KeepsLinksApartFailsOverReturnsAndSwitchesByAddress) {
    LogCapture log;
    const NetworkLink unconfigured("idle", "");
    Radio first("first", "192.168.169.5", 320);
    Radio second("second", "10.2.0.1", 480, true);
    Receiver receiver({.url = kGroupUrl});
    ExpectCleanPicturesOf(first, receiver);
    EXPECT_EQ(log.Count("lan network adapter opened, adapter name: first, adapter address: 192.168.169.5"), 1u);

    receiver.manager->SwitchAdapter("10.2.0.1");
    EXPECT_EQ(log.Count("switch to adapter"), 0u) << "a silent link is not switched to";
    second.sender.Resume();
    ASSERT_TRUE(log.WaitFor("local address '10.2.0.1' opened"));
    ExpectCleanPicturesOf(first, receiver);

    first.link.SetCarrier(false);
    ExpectCleanPicturesOf(second, receiver);
    EXPECT_EQ(log.Count("switch to adapter second, address: 10.2.0.1"), 1u);
    EXPECT_EQ(receiver.stalls, 1);
    ExpectRisingStamps(receiver.packets.All());

    first.link.SetCarrier(true);
    ASSERT_TRUE(WaitUntil([&] {
        receiver.manager->SwitchAdapter(first.link.Address());
        return log.Count("switch to adapter first") == 1;
    }));
    second.sender.Pause();
    ExpectCleanPicturesOf(first, receiver);
    ASSERT_TRUE(receiver.WaitForMore(50));
    EXPECT_EQ(receiver.stalls, 1) << "only the active link's stalls count";
}

TEST(Multicast, BeginsOnThePreferredLinkAndStaysThroughAnOutageOfAll) {
    LogCapture log;
    Radio first("first", "10.1.0.1", 320, true);
    Radio second("second", "10.2.0.1", 480, true);
    Receiver receiver({.url = kGroupUrl, .local_address = "10.2.0.1"});
    for (const char* name : {"first", "second"}) {
        const std::string memberships = std::string("ip maddress show dev ") + name;
        ASSERT_TRUE(WaitUntil([&] { return Shell(memberships).find("239.1.1.1") != std::string::npos; }));
    }
    first.sender.Resume();
    second.sender.Resume();
    ExpectCleanPicturesOf(second, receiver);

    first.sender.Pause();
    second.sender.Pause();
    ASSERT_TRUE(WaitUntil([&] { return receiver.stalls > 0; }));
    second.sender.Resume();
    ASSERT_TRUE(receiver.WaitForMore(2));  // A link that came back before it would rightly take over.
    first.sender.Resume();
    ExpectCleanPicturesOf(second, receiver);
    EXPECT_EQ(receiver.stalls, 1);
    EXPECT_EQ(log.Count("switch to adapter"), 0u);
}

TEST(Multicast, FollowsAnAdapterThatIsPluggedInLateAndAgain) {
    Receiver receiver({.url = kGroupUrl});
    std::optional<Radio> radio(std::in_place, "usb", "10.1.0.1", 320);
    ExpectCleanPicturesOf(*radio, receiver);
    radio.emplace("usb", "10.1.0.1", 480);
    ExpectCleanPicturesOf(*radio, receiver);
    ExpectRisingStamps(receiver.packets.All());
}

TEST(Multicast, AnAdapterThatIsPluggedInAgainDeliversAtOnceIfActiveAndNothingOldOnceChosen) {
    LogCapture log;
    std::optional<Radio> first(std::in_place, "first", "10.1.0.1", 320);
    // Were the other link delivering, it would rightly take over while the active one opens again.
    std::optional<Radio> second(std::in_place, "second", "10.2.0.1", 480, true);
    Receiver receiver({.url = kGroupUrl});
    ExpectCleanPicturesOf(*first, receiver);

    // The same name and address, but the system numbers the adapter anew, so a new socket must join on it.
    first.emplace("first", "10.1.0.1", 400);
    ExpectCleanPicturesOf(*first, receiver);
    EXPECT_EQ(log.Count("switch to adapter"), 0u);

    second->sender.Resume();
    ASSERT_TRUE(log.WaitFor("local address '10.2.0.1' opened"));
    second.emplace("second", "10.2.0.1", 560);
    ASSERT_TRUE(log.WaitFor("local address '10.2.0.1' opened", 2));
    ASSERT_TRUE(receiver.WaitForMore(25));  // what the other link receives meanwhile is not for the consumer
    ASSERT_TRUE(WaitUntil([&] {
        receiver.manager->SwitchAdapter("10.2.0.1");
        return log.Count("switch to adapter second") == 1;
    }));
    ExpectCleanPicturesOf(*second, receiver);
    ExpectRisingStamps(receiver.packets.All());
}

TEST(NetworkAdapters, AreListedWithAnAddressAndUsableWithACarrier) {
    auto& adapters = *Demuxer::NetworkAdapters::Instance();
    EXPECT_FALSE(adapters.HasLan()) << "the loopback does not count";

    const NetworkLink good("good", "10.169.0.7");
    const NetworkLink unconfigured("idle", "");
    const NetworkLink link_local("local", "169.254.3.4");
    NetworkLink pulled("pulled", "10.3.0.1");
    pulled.SetCarrier(false);

    testing::internal::CaptureStdout();
    adapters.Refresh();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::StartsWith("\tNo Unicast Addresses\n"));
    testing::internal::CaptureStdout();
    adapters.Refresh();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(adapters.HasLan());
    EXPECT_FALSE(adapters.HasWlan());

    std::vector<std::string> seen;
    for (const auto& adapter : adapters.GetLanAdapters()) {
        seen.push_back(adapter.name + " " + adapter.address + (Demuxer::IsUsable(adapter) ? " usable" : ""));
    }
    EXPECT_THAT(seen, testing::ElementsAre("good 10.169.0.7 usable", "local 169.254.3.4", "pulled 10.3.0.1"));
}

TEST(NetworkAdapters, ChoiceOfLink) {
    constexpr Demuxer::LinkState kLan{false, LinkHealth::Delivering}, kQuietLan{false, LinkHealth::Quiet},
        kFailedLan{false, LinkHealth::Failed}, kWlan{true, LinkHealth::Delivering},
        kFailedWlan{true, LinkHealth::Failed};
    const struct {
        const char* rule;
        std::vector<Demuxer::LinkState> links;
        std::optional<size_t> active, chosen;
    } cases[] = {
        {"nothing delivers", {kFailedLan, kFailedWlan}, {}, {}},
        {"wired comes first", {kWlan, kLan}, {}, 1},
        {"wired stays until it fails", {kLan, kQuietLan}, 1, 1},
        {"wired fails over to wired", {kFailedLan, kWlan, kLan}, 0, 2},
        {"and else to wireless", {kFailedLan, kQuietLan, kWlan}, 0, 2},
        {"and else stays", {kQuietLan, kFailedLan}, 1, 1},
        {"wired takes over from wireless", {kWlan, kLan}, 0, 1},
        {"wireless does not", {kWlan, kWlan}, 1, 1},
        {"unless the active one fails", {kWlan, kFailedWlan}, 1, 0},
    };
    for (const auto& test : cases) EXPECT_EQ(Demuxer::ChooseLink(test.links, test.active), test.chosen) << test.rule;
}

}  // namespace
}  // namespace ZEL::Test
