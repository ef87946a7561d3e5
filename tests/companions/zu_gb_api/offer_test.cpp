/*
 * Changes one piece of a valid SDP offer per case and checks which address, port and SSRC
 * `Gb::ParseOffer` reads from it, or that it refuses the offer.
 */
#include <gmock/gmock.h>

#include "companions/zu_gb_api/bodies.h"
#include "support/gb_platform.h"

namespace ZEL::Test {
namespace {

TEST(GbOffers, AreTakenOnlyWhenTheyCanBeServed) {
    // An empty `expected` means refusal. The numbers probe limits: 4294967296 is one more than 32
    // bits hold, and 74536 is 65536 + 9000, which would pass for 9000 if cut to 16 bits.
    const struct {
        std::string from, to, expected;
    } cases[] = {
        {"", "", "127.0.0.1:9000 100000001"},
        {"y=0100000001", "y=4294967295", "127.0.0.1:9000 4294967295"},
        {"y=0100000001", "", "127.0.0.1:9000 1"},
        {"a=recvonly", "c=IN IP4 127.0.0.9", "127.0.0.9:9000 100000001"},
        {"y=", "m=audio 1 RTP/AVP 8\nc=IN IP4 127.0.0.9\ny=", "127.0.0.1:9000 100000001"},
        {"y=0100000001", "y=4294967296", ""},
        {"s=Play", "s=Playback", ""},
        {"a=setup:passive", "a=setup:active", ""},
        {"c=IN IP4 127.0.0.1", "c=IN IP4 example.invalid", ""},
        {"c=IN IP4 127.0.0.1", "c=", ""},
        {"9000", "0", ""},
        {"9000", "74536", ""},
        {"96 98", "98", ""},
        {"TCP/RTP/AVP", "RTP/SAVP", ""},
        {"m=video", "m=audio", ""},
    };
    for (const auto& [from, to, expected] : cases) {
        std::string sdp = GbOffer(9000, true);
        // `from` must occur in the offer, or `replace` throws; an empty one changes nothing.
        sdp.replace(sdp.find(from), from.size(), to);
        const auto target = Gb::ParseOffer(sdp);
        EXPECT_EQ(target ? target->address + ':' + target->port + ' ' + std::to_string(target->ssrc) : "", expected)
            << sdp;
    }
}

}  // namespace
}  // namespace ZEL::Test
