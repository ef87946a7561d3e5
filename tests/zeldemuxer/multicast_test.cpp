/*
 * Sends clips over test network links to a multicast receiver, disturbs the links, and checks what
 * reaches the consumer. A Radio or a bare UdpSender feeds the far end of a link, the Receiver
 * collects pictures and packets, and LogCapture tells when a link was opened or switched to. The
 * tests wait for those log lines before the next step, so the log is created ahead of the
 * receiver. Picture widths tell the links apart, except where both carry the same clip and the
 * bytes of its pictures are compared. The last tests need no sender: they check the adapter
 * listing and run tables of cases through the rules for choosing a link and ordering stamps.
 */
#include <map>

#include "receiver.h"
#include "support/demuxed_clip.h"
#include "support/peers.h"
#include "support/process.h"
#include "zeldemuxer/zel_network_adapters.h"
#include "zeldemuxer/zel_sender_stamp.h"

namespace ZEL::Test {
namespace {

using Demuxer::LinkHealth;

// The group and the port are repeated as literals in the senders, the nft rule, the membership
// check and the socket test, so they have to change together.
constexpr char kGroupUrl[] = "udp://239.1.1.1:5000";

/// An adapter with an aircraft behind it, known by the width of its pictures.
struct Radio {
    Radio(const std::string& name, const std::string& address, int picture_width, bool paused = false)
        : width(picture_width),
          link(name, address),
          sender(MakeClip(name + ".ts", {.width = width}),
                 {.host = "239.1.1.1", .adapters = {link.FarEnd()}, .paused = paused}) {}

    // Members are initialised in this order, and the sender's initialiser uses both `width` and
    // `link`, so they must stay above it. Destruction runs in reverse, which ends the sender while
    // its link still exists.
    int width;
    NetworkLink link;
    UdpSender sender;
};

// An ASSERT here returns from this helper only; the calling test records the failure and goes on.
void ExpectCleanPicturesOf(const Radio& radio, const Receiver& receiver) {
    ASSERT_TRUE(receiver.WaitForWidth(radio.width));
    // Counts from the moment the wanted width has been seen. The next 15 pictures are allowed to
    // be damaged, the 20 after them are checked.
    const size_t first = receiver.pictures.Size();
    ASSERT_TRUE(receiver.pictures.WaitForSize(first + 35));
    // From the next key frame on: what an outage has damaged heals there.
    const auto pictures = receiver.pictures.All();
    for (size_t index = first + 15; index < first + 35; ++index) {
        EXPECT_EQ(pictures[index].width, radio.width);
        // Picture numbers run from 0 to 49 and start again, so 49 must be followed by 0: (49 + 1)
        // % 50. The offset of 15 also guarantees that `index - 1` exists.
        EXPECT_EQ(pictures[index].number, (pictures[index - 1].number + 1) % 50);
        EXPECT_EQ(pictures[index].metadata_number, pictures[index].number);
    }
}

TEST(Multicast, KeepsLinksApartFailsOverReturnsAndSwitchesByAddress) {
    LogCapture log;
    const NetworkLink unconfigured("idle", "");
    Radio first("first", "192.168.169.5", 320);
    // Starts paused: its link is up and has an address but carries nothing, which the refused
    // switch below depends on.
    Radio second("second", "10.2.0.1", 480, true);
    Receiver receiver({.url = kGroupUrl});
    ExpectCleanPicturesOf(first, receiver);
    EXPECT_EQ(log.Count("lan network adapter opened, adapter name: first, adapter address: 192.168.169.5"), 1u);

    receiver.manager->SwitchAdapter("10.2.0.1");
    EXPECT_EQ(log.Count("switch to adapter"), 0u) << "a silent link is not switched to";
    second.sender.Resume();
    ASSERT_TRUE(log.WaitFor("local address '10.2.0.1' opened"));
    // The second link delivers by now, yet the earlier request must not take effect late: the
    // pictures are still those of the first.
    ExpectCleanPicturesOf(first, receiver);

    // The clips differ here, so the failover shows as a change of width, and it is expected to
    // count as one stall.
    first.link.SetCarrier(false);
    ExpectCleanPicturesOf(second, receiver);
    EXPECT_EQ(log.Count("switch to adapter second, address: 10.2.0.1"), 1u);
    EXPECT_EQ(receiver.stalls, 1);
    ExpectRisingStamps(receiver.packets.All());

    first.link.SetCarrier(true);
    // A request made before the returning link delivers is not honoured, as shown above, so it is
    // repeated until the log shows the switch.
    ASSERT_TRUE(WaitUntil([&] {
        receiver.manager->SwitchAdapter(first.link.Address());
        return log.Count("switch to adapter first") == 1;
    }));
    second.sender.Pause();
    ExpectCleanPicturesOf(first, receiver);
    // Leaves time for a stall of the paused second link to be counted, if it wrongly were.
    ASSERT_TRUE(receiver.WaitForMore(50));
    EXPECT_EQ(receiver.stalls, 1) << "only the active link's stalls count";
}

/// Expects the packets, from the `settled`th on, to be the clip's own, bit for bit, one after another.
void ExpectUnbrokenRunOf(const std::string& clip, const std::vector<Packet>& packets, size_t settled) {
    // Maps the bytes of each picture to its place in the clip. Places stay dense because
    // `places.size()` grows only when a new key goes in.
    std::map<std::vector<uint8_t>, int> places;
    for (const Packet& packet : DemuxedClip(clip).packets)
        places.emplace(std::vector(packet.Bytes().begin(), packet.Bytes().end()), places.size());
    int lost = 0, twice = 0, foreign = 0;
    std::optional<int> previous;
    for (size_t index = settled; index < packets.size(); ++index) {
        // A foreign packet leaves `previous` alone, so the picture it stands in for is also
        // counted as lost: place 10, a foreign one, then 12 gives one foreign and one lost.
        const auto found = places.find(std::vector(packets[index].Bytes().begin(), packets[index].Bytes().end()));
        if (found == places.end()) {
            ++foreign;
            continue;
        }
        // For places 10, 11, 14, 14 the step from 11 to 14 adds 14 - 11 - 1 = 2 to `lost`, and the
        // second 14 adds one to `twice`. After a jump back only the first picture counts as given
        // again, since `previous` follows it back.
        if (previous && found->second <= *previous) ++twice;
        if (previous && found->second > *previous) lost += found->second - *previous - 1;
        previous = found->second;
    }
    EXPECT_EQ(lost, 0) << "pictures lost";
    EXPECT_EQ(twice, 0) << "pictures given again";
    EXPECT_EQ(foreign, 0) << "pictures unlike the clip's";
}

TEST(Multicast, FailsOverAtOnceAndLosesNoPictureThatEitherLinkReceived) {
    LogCapture log;
    NetworkLink links[] = {{"first", "10.1.0.1"}, {"second", "10.2.0.1"}};
    // Long enough not to loop, so that each picture can be told by its bytes.
    const std::string clip = MakeClip("clip.ts", {.frames = 750});
    // One sender feeds both links with the same packets, so what one link misses the other can
    // supply.
    const UdpSender sender(clip, {.host = "239.1.1.1", .adapters = {links[0].FarEnd(), links[1].FarEnd()}});
    Receiver receiver({.url = kGroupUrl, .local_address = links[0].Address()});
    // The chain starts without rules and so drops nothing; the third outage adds its rule here and
    // flushes it afterwards.
    Shell("nft add table ip outage && nft add chain ip outage in '{ type filter hook prerouting priority -300; }'");

    // `begin_or_end` gets true to start the outage and false to end it, hence the negation in the
    // carrier and adapter cases.
    const struct {
        const char* outage;
        std::function<void(NetworkLink&, bool)> begin_or_end;
    } outages[] = {
        {"cable pulled", [](NetworkLink& link, bool begin) { link.SetCarrier(!begin); }},
        {"adapter taken down", [](NetworkLink& link, bool begin) { link.SetUp(!begin); }},
        {"silent with its carrier up",
         [](NetworkLink& link, bool begin) {
             Shell(begin ? "nft add rule ip outage in iifname " + link.Name() + " ip daddr 239.1.1.1 drop"
                         : "nft flush chain ip outage in");
         }},
    };
    // A multicast link measures what it receives, for the outputs that take the input's rate.
    ASSERT_TRUE(WaitUntil([&] { return receiver.manager->GetParameters().bit_rate_measured; }));
    const DemuxedClip demuxed(clip);
    int64_t bytes = 0;
    for (const Packet& packet : demuxed.packets) bytes += packet->size;
    // Bits of the whole clip divided by its duration, which is packets over frame rate. For
    // example, 750 packets totalling 1,500,000 bytes at 25 a second give 8 * 1,500,000 * 25 / 750
    // = 400,000 bit/s.
    const double clip_rate = 8.0 * static_cast<double>(bytes) * av_q2d(demuxed.frame_rate) / demuxed.packets.size();
    EXPECT_NEAR(static_cast<double>(receiver.manager->GetBitrate()), clip_rate, clip_rate * 0.1);
    // Index of the link in use. It starts at 0 because the receiver was given the address of
    // `links[0]` as its preference.
    size_t active = 0;
    // Counts the expected switches per adapter, because the log keeps earlier lines. Three outages
    // go to second, first and second again, so the last one must wait for the second line naming
    // "second".
    std::map<std::string, size_t> switches;
    for (const auto& test : outages) {
        NetworkLink& standby = links[1 - active];
        test.begin_or_end(links[active], true);
        ASSERT_TRUE(log.WaitFor("switch to adapter " + standby.Name() + ",", ++switches[standby.Name()]))
            << test.outage;
        ASSERT_TRUE(receiver.WaitForMore(25)) << test.outage;
        test.begin_or_end(links[active], false);
        ASSERT_TRUE(receiver.WaitForMore(25)) << test.outage;  // time for the link to deliver again
        // The repaired link becomes the standby, so the next outage hits the one that has just
        // taken over.
        active = 1 - active;
    }
    // Receiving ends before the results are read, so the checks below all see the same finished
    // run.
    receiver.Stop();

    EXPECT_EQ(receiver.stalls, 0);
    EXPECT_LE(receiver.LongestPause(), std::chrono::milliseconds(500));
    const auto packets = receiver.packets.All();
    ExpectRisingStamps(packets);
    // The first pictures may be cut apart differently while the input learns how its sender packs them.
    ExpectUnbrokenRunOf(clip, packets, 25);
}

TEST(Multicast, BeginsOnThePreferredLinkAndStaysThroughAnOutageOfAll) {
    LogCapture log;
    Radio first("first", "10.1.0.1", 320, true);
    Radio second("second", "10.2.0.1", 480, true);
    Receiver receiver({.url = kGroupUrl, .local_address = "10.2.0.1"});
    // Both links must have joined the group before anything is sent. Otherwise the choice could
    // fall on whichever link joined first rather than on the preferred one.
    for (const char* name : {"first", "second"}) {
        const std::string memberships = std::string("ip maddress show dev ") + name;
        ASSERT_TRUE(WaitUntil([&] { return Shell(memberships).find("239.1.1.1") != std::string::npos; }));
    }
    // The link that is not preferred resumes first, so being earlier must not win it the choice.
    first.sender.Resume();
    second.sender.Resume();
    ExpectCleanPicturesOf(second, receiver);

    first.sender.Pause();
    second.sender.Pause();
    // Waiting for the stall proves that the silence was noticed before the active link comes back.
    ASSERT_TRUE(WaitUntil([&] { return receiver.stalls > 0; }));
    second.sender.Resume();
    ASSERT_TRUE(receiver.WaitForMore(2));  // A link that came back before it would rightly take over.
    first.sender.Resume();
    ExpectCleanPicturesOf(second, receiver);
    EXPECT_EQ(receiver.stalls, 1);
    EXPECT_EQ(log.Count("switch to adapter"), 0u);
}

TEST(Multicast, OpensALinkAgainWhoseSocketFailsForGood) {
    LogCapture log;
    Radio radio("first", "10.1.0.1", 320);
    Receiver receiver({.url = kGroupUrl});
    ExpectCleanPicturesOf(radio, receiver);
    ASSERT_TRUE(BreakUdpSocket(5000));
    EXPECT_TRUE(log.WaitFor("udp://239.1.1.1:5000: the reading of its socket has ended: receiving has failed "));
    // The first opening has already logged this line, so only a second occurrence shows that the
    // link was opened again.
    ASSERT_TRUE(log.WaitFor("local address '10.1.0.1' opened", 2));
    ExpectCleanPicturesOf(radio, receiver);
}

TEST(Multicast, FollowsAnAdapterThatIsPluggedInLateAndAgain) {
    // The receiver starts before the adapter exists, so it has to discover it while running.
    Receiver receiver({.url = kGroupUrl});
    std::optional<Radio> radio(std::in_place, "usb", "10.1.0.1", 320);
    ExpectCleanPicturesOf(*radio, receiver);
    // `emplace` destroys the old Radio before building the new one, so the adapter disappears and
    // returns under the same name and address. The new width tells its pictures from those sent
    // before.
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
    // Replaced while it is not the active link. The width changes from 480 to 560, so the check
    // after the switch can only be met by pictures sent through the new adapter.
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
    // Asked before this test creates its links.
    auto& adapters = *Demuxer::NetworkAdapters::Instance();
    EXPECT_FALSE(adapters.HasLan()) << "the loopback does not count";

    const NetworkLink good("good", "10.169.0.7");
    const NetworkLink unconfigured("idle", "");
    const NetworkLink link_local("local", "169.254.3.4");
    NetworkLink pulled("pulled", "10.3.0.1");
    pulled.SetCarrier(false);

    // The first refresh finds the new links and prints them; the second finds nothing changed and
    // must stay silent. Reading the captured output ends the capture, so it is started again in
    // between.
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
    // `active` and `chosen` are indices into `links`, and empty means no link. In "and else to
    // wireless", wired link 0 has failed and wired link 1 is quiet, so the delivering wireless
    // link 2 is chosen. A quiet active link is not a failed one: it keeps its place even beside a
    // delivering wired link.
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

TEST(SenderStamps, OrderPicturesAcrossTheWrapOfTheClock) {
    // MPEG time stamps have 33 bits and tick at 90 kHz, so they wrap after about 26.5 hours.
    constexpr int64_t kWrap = int64_t{1} << 33;
    const auto stamp = [](int64_t dts) {
        AVPacket packet{.pts = dts, .dts = dts};
        return *Demuxer::SenderStamp::Of(packet);
    };
    // Stamps compare modulo the wrap: kWrap + 100 follows kWrap - 3500 by 3600 ticks, or 40 ms,
    // and equals 100. `after` and `up_to` are not opposites: a stamp 20 seconds back is neither,
    // which marks a sender that began anew.
    const struct {
        const char* rule;
        int64_t dts, earlier;
        bool after, up_to;
    } cases[] = {
        {"the next picture", 3600, 0, true, false},
        {"the same", 0, 0, false, true},
        {"one before", 0, 3600, false, true},
        {"the next across the wrap", kWrap + 100, kWrap - 3500, true, false},
        {"counted on either side of the wrap", kWrap + 100, 100, false, true},
        {"a sender that began anew", 0, 20 * 90'000, false, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Demuxer::IsAfter(stamp(test.dts), stamp(test.earlier)), test.after) << test.rule;
        EXPECT_EQ(Demuxer::IsUpTo(stamp(test.dts), stamp(test.earlier)), test.up_to) << test.rule;
    }
}

TEST(SenderStamps, ALinkFallsBehindAnotherOfItsStreamThatHasHadAPictureForLong) {
    const auto now = std::chrono::steady_clock::now();
    // The time stamps depend on the number alone, so pictures of two aircraft with equal numbers
    // differ only in their first byte.
    const auto picture = [&](int number, int milliseconds_ago, uint8_t aircraft = 1) {
        const uint8_t bytes[] = {aircraft, static_cast<uint8_t>(number)};
        return Demuxer::ReceivedPicture{Packet::FromBytes(bytes),
                                        {number * 3600, number * 3600},
                                        now - std::chrono::milliseconds(milliseconds_ago)};
    };
    // The newest picture here is number 2. A link that got number 3 320 ms ago leaves this one
    // behind, while 100 ms is still too recent to tell.
    const std::vector<Demuxer::ReceivedPicture> link = {picture(1, 400), picture(2, 360)};
    const struct {
        const char* rule;
        std::vector<Demuxer::ReceivedPicture> other;
        bool behind;
    } cases[] = {
        {"it has had the next for long", {picture(1, 400), picture(2, 360), picture(3, 320)}, true},
        {"not for long", {picture(1, 400), picture(2, 360), picture(3, 100)}, false},
        {"it has had nothing more", {picture(1, 400), picture(2, 360)}, false},
        {"it is behind", {picture(1, 400)}, false},
        {"another aircraft", {picture(1, 400, 2), picture(2, 360, 2), picture(3, 320, 2)}, false},
        {"one picture in common is enough", {picture(2, 360), picture(3, 320)}, true},
    };
    // The same `now` serves the pictures and the call, so their ages are exact however slowly the
    // test runs.
    for (const auto& test : cases) EXPECT_EQ(Demuxer::FallsBehind(link, test.other, now), test.behind) << test.rule;
}

}  // namespace
}  // namespace ZEL::Test
