/*
 * Measures sound by what SDL's disk driver writes to a file in place of a real card. The clips
 * beep at each full second, so the beeps in the file tell which part of the sound was played and
 * when. `DiskCard` sets up the driver through the environment and has to be made before the player
 * that uses it. `SyncMeter` notes the length of the file at each new picture, from which it works
 * out how far picture and sound are apart.
 */
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <gmock/gmock.h>

#include "played.h"
#include "support/files.h"
#include "support/process.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// One buffer lasts 2048 / 48000 s, about 42.7 ms, so the default delay of 42 ms in `DiskCard` is
// close to real time.
constexpr double kBufferSeconds = 2048.0 / kRate;

/// A stereo sound card that writes into a file, taking so many milliseconds for a buffer.
class DiskCard {
public:
    explicit DiskCard(std::string path, int milliseconds = 42) : _Path(std::move(path)) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_AUDIO_CHANNELS", "2", 1);
        setenv("SDL_DISKAUDIOFILE", _Path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", std::to_string(milliseconds).c_str(), 1);
    }

    // A sample takes two bytes, so a second of stereo is 192000 bytes.
    double SecondsWritten() const { return std::filesystem::file_size(_Path) / (2.0 * kChannels * kRate); }

    std::vector<int16_t> Samples() const {
        const std::string bytes = ReadFile(_Path);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    /// Where each beep begins, in seconds of what was written.
    std::vector<double> Beeps() const {
        const auto samples = Samples();
        std::vector<double> beeps;
        // Looks at the first channel only.
        for (size_t index = 0; index < samples.size(); index += kChannels) {
            const double time = static_cast<double>(index) / kChannels / kRate;
            // A beep swings above the threshold many times. Whatever follows within half a second
            // of its start is counted as the same beep.
            if (samples[index] > 4000 && (beeps.empty() || time > beeps.back() + 0.5)) beeps.push_back(time);
        }
        return beeps;
    }

private:
    std::string _Path;
};

/// Notes how much sound the card had when each picture was shown.
class SyncMeter {
public:
    SyncMeter(Played& played, const DiskCard& card) : _Card(card) {
        // The callback keeps a pointer to this meter. The tests declare the meter after the
        // player, so it is destroyed first, and they stop the player themselves before that.
        played.on_new_picture = [this](int number) { _Marks.Add({number / 25.0, _Card.SecondsWritten()}); };
    }

    /// The median of how far the pictures around the clip's last beep, at `second`, were ahead of the sound.
    double PictureLead(int second) const {
        // Turns seconds of the file into seconds of the clip. If the sound began at 4.16 s, the
        // beep of second 5 is written at 0.84 s, and the offset is 4.16.
        const double offset = second - _Card.Beeps().back();
        std::vector<double> leads;
        for (const auto& [picture, written] : _Marks.All()) {
            // On average the card has still to play the latest buffer and half of the one before.
            if (std::abs(picture - second) < 0.8) leads.push_back(picture - (written - 1.5 * kBufferSeconds + offset));
        }
        std::sort(leads.begin(), leads.end());
        // The median keeps single late pictures from counting. `at` throws if no picture was shown
        // near the beep.
        return leads.at(leads.size() / 2);
    }

private:
    const DiskCard& _Card;
    Recorded<std::pair<double, double>> _Marks;
};

class CardSpeed : public testing::TestWithParam<int> {};
// A real buffer takes 42.7 ms, so these cards run about 9% fast, nearly right and about 12% slow.
INSTANTIATE_TEST_SUITE_P(, CardSpeed, testing::Values(39, 42, 48));

TEST_P(CardSpeed, ThePictureStaysWithTheSound) {
    const DiskCard card("card.raw", GetParam());
    Played played(MakeClip("clip.ts", {.frames = 72, .sound_seconds = 2.9}));
    const SyncMeter meter(played, card);
    played.major->play();
    ASSERT_TRUE(played.WaitForEnd());
    played.major->stop();
    // The beeps are those at 0, 1 and 2 s, and the lead is measured around the last of them, where
    // the card has had the most time to drift.
    ASSERT_EQ(card.Beeps().size(), 3U);
    EXPECT_NEAR(meter.PictureLead(2), 0, 0.05);
}

TEST(Sound, IsSilentWhilePausedAndResumesWhereSeeksAndStepsHaveLed) {
    const DiskCard card("card.raw");
    Played played(MakeClip("clip.mp4", {.frames = 147, .sound_seconds = 5.9}));
    const SyncMeter meter(played, card);
    // 3.8 s is picture 95. Nine steps lead to 104, at 4.16 s, so the beep at 4 s is passed without
    // being heard and only the one at 5 s is left.
    played.major->seekRelative(3.8);
    played.StartPaused();
    ASSERT_TRUE(played.WaitFor(95));
    for (int step = 0; step < 9; ++step) played.major->stepFrame();
    ASSERT_TRUE(played.WaitFor(104));
    EXPECT_THAT(card.Beeps(), ElementsAre());

    played.major->togglePause();
    ASSERT_TRUE(played.WaitForEnd());
    played.major->stop();
    ASSERT_EQ(card.Beeps().size(), 1U) << "the beep at four seconds was stepped over";
    EXPECT_NEAR(meter.PictureLead(5), 0, 0.05);
}

TEST(Sound, ReachesTheCardWholeAtItsVolumeWhileOtherPlayersComeAndGo) {
    MakeClip("clip.ts", {.frames = 10, .sound_seconds = 0.4});
    // The left channel is a constant 0.25 and the right one -0.5, which are 8192 and -16384 in 16
    // bits. Lost, added or altered samples thus show in a simple count.
    Shell(
        "ffmpeg -v error -i clip.ts -f lavfi -i 'aevalsrc=0.25|-0.5:s=48000:d=1.2' -map 0:v -map 1 -c:v copy -c:a "
        "pcm_s16le clip.mov");
    // A volume of 150 must act as full volume, and 50 halves the samples.
    const std::pair<int, int16_t> levels[] = {{150, 8192}, {50, 4096}};
    for (const auto& [volume, level] : levels) {
        const DiskCard card("card.raw");
        Played played("clip.mov", {.startupVolume = volume});
        played.major->play();
        {
            // The settings of a card are in the environment of the whole process, so this one must
            // come after `played` was opened, or both would write to the same file.
            const DiskCard other_card("other.raw");
            Played other("clip.ts");
            other.major->play();
            ASSERT_TRUE(other.WaitForEnd());
            other.major->stop();
            EXPECT_EQ(other_card.Beeps().size(), 1U);
        }
        ASSERT_TRUE(played.WaitForEnd());
        played.major->stop();
        EXPECT_EQ(played.shown, 9);
        const auto samples = card.Samples();
        // 1.2 s at 48000 make 57600 samples for each channel. An exact match means that the sound
        // was neither cut nor stretched.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), level), kRate * 12 / 10);
        EXPECT_EQ(std::count(samples.begin(), samples.end(), -2 * level), kRate * 12 / 10);
    }
}

TEST(Sound, ShorterThanThePictureDoesNotHoldItUp) {
    Played played(MakeClip("clip.ts", {.frames = 75, .sound_seconds = 0.3}));
    played.major->play();
    ASSERT_TRUE(played.WaitForEnd());
    const auto pictures = played.pictures.All();
    EXPECT_EQ(pictures.back().number, 74);
    // Against a frozen clock every picture would stay twice as long.
    EXPECT_NEAR(pictures.back().time - pictures.front().time, 3, 1.5);
}

TEST(Sound, ThatBeginsLateWaitsForItsTime) {
    MakeClip("clip.ts", {.frames = 50, .sound_seconds = 0.5});
    // `-itsoffset` moves the input after it, so the sound starts at 1.5 s, about picture 37. The
    // check below allows no beep up to picture 25, at 1 s.
    Shell("ffmpeg -v error -i clip.ts -itsoffset 1.5 -i clip.ts -map 0:v -map 1:a -c copy late.ts");
    const DiskCard card("card.raw");
    Played played("late.ts");
    played.on_new_picture = [&](int number) { EXPECT_TRUE(number > 25 || card.Beeps().empty()) << number; };
    played.major->play();
    ASSERT_TRUE(played.WaitForEnd());
    played.major->stop();
    EXPECT_EQ(card.Beeps().size(), 1U);
}

TEST(Sound, OfAFollowerIsHeardWithTheLeadersPictures) {
    MakeClip("major.ts", {.frames = 100});
    MakeClip("sub.ts", {.frames = 100, .sound_seconds = 3.9});
    Shell("ffmpeg -v error -i sub.ts -vn sound.wav");
    for (const char* sub : {"sub.ts", "sound.wav"}) {
        const DiskCard card("card.raw");
        Played played("major.ts");
        // `sound.wav` would be refused without this option, as it has no picture.
        played.sub = PlayerPlaybackReactor::videoOpen(sub, {.needsPicture = false});
        ASSERT_NE(played.sub, nullptr) << sub;
        played.major->seekRelative(1.5);
        played.major->play();
        ASSERT_TRUE(played.WaitForEnd());
        played.sub->stop();
        // Playback starts at 1.5 s and the sound ends at 3.9 s, which leaves the beeps at 2 and 3
        // s.
        EXPECT_EQ(card.Beeps().size(), 2U) << sub;
    }
}

TEST(Sound, WithoutACardTheFilePlaysSilently) {
    // No SDL driver has this name, so opening the sound fails and the player must do without.
    setenv("SDL_AUDIODRIVER", "none at all", 1);
    Played played(MakeClip("clip.ts", {.frames = 10, .sound_seconds = 0.4}));
    EXPECT_FALSE(played.major->hasSound());
    played.major->play();
    ASSERT_TRUE(played.WaitForEnd());
    EXPECT_EQ(played.shown, 9);
}

TEST(Sound, LeavesTheHostsSignalsAlone) {
    for (const int number : {SIGINT, SIGTERM}) std::signal(number, SIG_DFL);
    const auto device = AudioDevice::audioOpen({kRate, kChannels});
    ASSERT_NE(device, nullptr);
    // `std::signal` returns the handler that was set before. SDL can install its own for these two
    // signals, which would show here.
    for (const int number : {SIGINT, SIGTERM}) EXPECT_EQ(std::signal(number, SIG_DFL), SIG_DFL);
}

TEST(Sound, FallsBackToFewerChannelsAndThenToLowerRates) {
    // All channel counts are tried at one rate before the rate is lowered.
    const std::vector<AudioParams> expected{{48000, 6}, {48000, 4}, {48000, 2}, {48000, 1},
                                            {44100, 6}, {44100, 4}, {44100, 2}, {44100, 1}};
    EXPECT_EQ(audioFallbacks({48000, 6}), expected);
    EXPECT_EQ(audioFallbacks({22050, 40}).size(), 5U);
}

TEST(Sound, TheResamplerFollowsChangesOfFormatAndStretches) {
    AudioResampler resampler({kRate, kChannels});
    // `wanted` counts samples at the rate of the input. At 24000 Hz, 1000 of 1000 is no stretch
    // but comes out as 2000 at 48000 Hz, while 1100 of 1000 stretches by a tenth.
    const struct {
        AVSampleFormat format;
        int rate, channels, wanted, expected;
    } cases[] = {{AV_SAMPLE_FMT_S16, 48000, 2, 1000, 1000},
                 {AV_SAMPLE_FMT_FLTP, 24000, 6, 1000, 2000},
                 {AV_SAMPLE_FMT_S16, 48000, 1, 1100, 1100}};
    for (const auto& test : cases) {
        const Frame frame = Frame::Allocate();
        frame->format = test.format;
        frame->sample_rate = test.rate;
        frame->nb_samples = 1000;
        av_channel_layout_default(&frame->ch_layout, test.channels);
        // The format, the number of samples and the channel layout must be set before this call,
        // which works out the buffer size from them.
        ASSERT_EQ(av_frame_get_buffer(frame.Get(), 0), 0);
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, test.channels, test.format);
        EXPECT_NEAR(resampler.convert(*frame.Get(), test.wanted).size() / 2.0, test.expected, 40) << test.rate;
    }
}

}  // namespace
}  // namespace ZEL::Test
