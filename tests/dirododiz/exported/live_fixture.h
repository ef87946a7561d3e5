#pragma once

#include <optional>

#include <gmock/gmock.h>

#include "support/host.h"
#include "support/peers.h"

namespace ZEL::Test {

/// Expects that the files, one after another, decode to an unbroken run of the clip's own pictures, and returns their
/// numbers.
inline std::vector<int> ExpectUnbrokenCopy(const std::vector<std::string>& files, const std::string& clip) {
    const std::vector<ClipPicture> sent = ReadClip(clip);
    std::vector<int> numbers;
    for (const std::string& file : files) {
        for (const ClipPicture& picture : ReadClip(file)) {
            const int expected = numbers.empty() ? picture.number : (numbers.back() + 1) % sent.size();
            EXPECT_EQ(picture.number, expected) << file;
            EXPECT_EQ(picture.checksum, sent.at(picture.number).checksum) << file << ' ' << picture.number;
            EXPECT_TRUE(picture.metadata) << file << ' ' << picture.number;
            numbers.push_back(picture.number);
        }
    }
    return numbers;
}

/// A live player in a window of 640 x 360, a third of the canvas each way, and an aircraft that sends to it.
class LivePlayerTest : public testing::Test {
protected:
    static constexpr int kSubPort = 5002;
    static constexpr char kStartReport[] = "decode render pipeline: start render video";

    /// Sends the clips in a loop, and returns when the player has shown pictures with metadata.
    void Play(const ClipOptions& major_clip = {}, const std::optional<ClipOptions>& sub_clip = std::nullopt) {
        MakeClip("major.ts", major_clip);
        if (sub_clip) sub.emplace(MakeClip("sub.ts", *sub_clip), kSubPort);
        major.emplace("major.ts");
        ASSERT_TRUE(host.Open(major->Url(), sub ? sub->Url() : ""));
        ASSERT_TRUE(host.WaitForPictures());
    }

    /// Without the loading animation, that is the interrupted screen.
    [[nodiscard]] bool WaitForBlackWindow() const {
        return WaitUntil([&] { return host.window->Read().InkBounds().Empty(); });
    }

    LogCapture log;
    XServer display{1280, 720};
    std::optional<UdpSender> major;
    std::optional<UdpSender> sub;
    Host host{640, 360};
};

}  // namespace ZEL::Test
