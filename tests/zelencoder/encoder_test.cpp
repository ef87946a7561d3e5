/*
 * Drives the H.264 encoders with numbered pictures and checks the packets that reach the sink,
 * often by decoding them again and reading the numbers back. The fixture holds one texture, one
 * parameter set and one packet record: a test usually adjusts the parameters, creates an encoder,
 * draws and pushes pictures, and stops the encoder before it reads the record. Parameterised tests
 * run with both the FFmpeg and the Media Foundation encoder; others cover rate control, a sink
 * that blocks, the choice of an encoder and refused settings.
 */
#include <future>

#include <gmock/gmock.h>

#include "platform/codec/transform.h"
#include "support/files.h"
#include "support/numbered_texture.h"
#include "support/process.h"
#include "support/recorded.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_thread.h"
#include "zelencoder/zel_encoder_catalogue.h"
#include "zelencoder/zel_encoder_video_ffm.h"
#include "zelencoder/zel_encoder_video_mf.h"

namespace ZEL::Test {
namespace {

using Encoder::VEncoder;
using Encoder::Vendor;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

class Encoding : public testing::Test {
protected:
    /// The packets so far as a raw H.264 file.
    std::string Stream(size_t first = 0) const {
        const auto all = packets.All();
        std::string bytes;
        for (size_t i = first; i < all.size(); ++i) bytes.append(all[i].Bytes().begin(), all[i].Bytes().end());
        // Each call overwrites the same file, so a result must be used before the next call.
        WriteFile("out.h264", bytes);
        return "out.h264";
    }

    std::vector<int> KeyFrames() const {
        std::vector<int> keys;
        const auto all = packets.All();
        for (int i = 0; i < std::ssize(all); ++i) {
            if (all[i].IsKey()) keys.push_back(i);
        }
        return keys;
    }

    LogCapture log;
    NumberedTexture texture;
    Recorded<Packet> packets;
    // Declared after `texture`, whose handle its initialiser reads. Encoders are given it at
    // creation, so tests change it before that.
    VEncoder::InitParameter parameter{.width = 320,
                                      .height = 180,
                                      .bit_rate = 1'000'000,
                                      .frame_rate = {25, 1},
                                      .time_base = NumberedTexture::kTimeBase,
                                      .shared_handles = {texture.texture->Handle()},
                                      .packet_sink = [this](Packet packet) { packets.Add(std::move(packet)); }};
};

/// With libx264's own settings, the FFmpeg encoder holds dozens of pictures back.
class EachEncoder : public Encoding, public testing::WithParamInterface<std::string> {
protected:
    bool IsFfmpeg() const { return GetParam() == "Ffmpeg"; }
    std::unique_ptr<VEncoder> Create() const {
        if (IsFfmpeg()) return std::make_unique<Encoder::VEncoderFFmpegHW>(parameter, "libx264");
        return std::make_unique<Encoder::VEncoderMediaFoundation>(parameter);
    }
};
INSTANTIATE_TEST_SUITE_P(, EachEncoder, testing::Values("Ffmpeg", "Transform"),
                         [](const auto& test) { return test.param; });

TEST_P(EachEncoder, EveryPictureComesOutScaledWithItsOwnTimeAndMetadata) {
    // An odd width: 641 comes out as 640, the even number below.
    parameter.width = 641;
    parameter.height = 360;
    const auto encoder = Create();
    std::vector<int64_t> times;
    for (int number = 0; number < 100; ++number) {
        const auto& record = texture.Draw(number);
        // Pictures 0 to 59 get 50 to 109, then 60 and 61 both get 30, 62 and 63 both get 31, and
        // so on up to 49.
        times.push_back(number < 60 ? 50 + number : number / 2);  // It jumps back, and then repeats itself.
        record->pts = times.back() * NumberedTexture::kFrameTime;
        // Kept aside because the update stores it as the acquire key, the one with which the
        // texture is taken next.
        const uint64_t key = record->release_key;
        encoder->UpdateFrame(record);
        ASSERT_EQ(record->pts, times.back() * NumberedTexture::kFrameTime);
        ASSERT_EQ(record->acquire_key, key);
    }
    // Stopping brings out the pictures still held back; the file would lack them otherwise.
    encoder->Stop();

    const auto pictures = ReadClip(Stream());
    ASSERT_EQ(Column(pictures, &ClipPicture::number), Numbers(0, 100));
    EXPECT_THAT(pictures, Each(testing::Truly(NumberedTexture::HasOwnMetadata)));
    EXPECT_THAT(Column(pictures, &ClipPicture::width), Each(640));
    const auto all = packets.All();
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->pts, times[i]);

    // `at` throws if no second key frame came. Decoding from there shows that nothing before it is
    // needed.
    const int key_frame = KeyFrames().at(1);
    EXPECT_EQ(Column(ReadClip(Stream(key_frame)), &ClipPicture::number), Numbers(key_frame, 100)) << "joining late";
}

TEST_P(EachEncoder, HoldsItsBitRate) {
    const auto encoder = Create();
    for (int number = 0; number < 150; ++number) encoder->UpdateFrame(texture.Draw(number, true));
    encoder->Stop();
    // 150 pictures at 25 a second last 6 seconds, hence bytes * 8 / 6, within 20 percent of the
    // rate.
    EXPECT_NEAR(static_cast<double>(ReadFile(Stream()).size()) * 8 / 6, 1'000'000, 200'000);
}

TEST_P(EachEncoder, TakesANewBitRateWhileItRuns) {
    const auto encoder = Create();
    int number = 0;
    while (number < 150) encoder->UpdateFrame(texture.Draw(number++, true));
    encoder->SetBitRate(3'000'000);
    // The new codec takes over at a key frame once it is open, while the old one goes on.
    while (log.Count("encoder bit rate: 3000000") == 0) encoder->UpdateFrame(texture.Draw(number++, true));
    const int changed = number;
    while (number < changed + 250) encoder->UpdateFrame(texture.Draw(number++, true));
    encoder->Stop();

    const auto all = packets.All();
    // One packet for each picture, which lets picture numbers serve as packet indices below.
    ASSERT_EQ(std::ssize(all), number);
    // From a second after either start on, which the rate control takes to settle.
    const auto bits = [&](int first, int end) {
        double sum = 0;
        for (int i = first; i < end; ++i) sum += all[i]->size * 8.0;
        // Bits per second: from 25 to 150 there are 125 pictures, or 5 seconds.
        return sum / (static_cast<double>(end - first) / 25);
    };
    EXPECT_NEAR(bits(25, 150), 1'000'000, 200'000);
    EXPECT_NEAR(bits(changed + 25, number), 3'000'000, 600'000);
    // One stream that decodes from end to end, which the new codec did not cut.
    EXPECT_EQ(Column(ReadClip(Stream()), &ClipPicture::number), Numbers(0, number));
}

TEST_P(EachEncoder, MakesAKeyFrameEverySecond) {
    parameter.frame_rate = {30000, 1001};
    const auto encoder = Create();
    for (int i = 0; i < 70; ++i) encoder->UpdateFrame(texture.Draw(0));
    encoder->Stop();
    // At 29.97 pictures a second the key frames are 30 apart with the FFmpeg encoder, the rate
    // rounded up, and 29 apart with the transform, the rate cut down.
    EXPECT_EQ(KeyFrames(), IsFfmpeg() ? (std::vector{0, 30, 60}) : (std::vector{0, 29, 58}));
}

TEST_P(EachEncoder, OnlyATransformGivesItsHeaderAndNeitherTakesDecodedPictures) {
    const auto encoder = Create();
    SharedBuffer header;
    EXPECT_FALSE(encoder->GetExtraData(header));
    EXPECT_THROW(encoder->UpdateDecodedFrame({}), std::logic_error);
    encoder->UpdateFrame(texture.Draw(0));
    encoder->Stop();

    ASSERT_EQ(encoder->GetExtraData(header), !IsFfmpeg());
    if (!header) return;
    // Bytes 0 to 3 are the start code; the low five bits of the next one give the unit's type, as
    // in 0x67 & 0x1F = 7.
    EXPECT_EQ(header->at(4) & 0x1F, 7) << "it begins with the sequence parameter set";
    EXPECT_THAT(ReadFile(Stream()), HasSubstr(std::string(header->begin(), header->end())));
}

// Opens a session in each mode with otherwise equal settings and reads the outcome from the text
// that libx264 puts into the stream. There the rates are in thousands: 500'000 becomes
// `bitrate=500`, and 900'000 becomes `vbv_maxrate=900` in the peak-constrained mode, while the
// constant mode has its mean rate as the maximum.
TEST(Transform, SetsEachRateControl) {
    using Platform::RateControl;
    const struct {
        RateControl mode;
        // In the unconstrained pattern `ip_ratio` follows `qpstep=4` directly, which leaves no
        // room for the vbv fields.
        const char* settings;  ///< A pattern for those that libx264 writes into its first packet.
    } cases[] = {
        {RateControl::Constant, "rc=cbr .* bitrate=500 .* vbv_maxrate=500 vbv_bufsize=700 "},
        {RateControl::PeakConstrained, "rc=abr .* bitrate=500 .* vbv_maxrate=900 vbv_bufsize=700 "},
        {RateControl::Unconstrained, "rc=abr .* bitrate=500 .* qpstep=4 ip_ratio"},
        {RateControl::ConstantQp, "qpmin=26 qpmax=26 "},
    };
    for (const auto& test : cases) {
        const Platform::EncoderSettings settings{.width = 64,
                                                 .height = 64,
                                                 .frame_rate = {25, 1},
                                                 .rate_control = test.mode,
                                                 .bit_rate = 500'000,
                                                 .max_bit_rate = 900'000,
                                                 .buffer_size = 700'000,
                                                 .gop_size = 25};
        Platform::EncoderSession session;
        const Packet packet = Packet::Allocate();
        ASSERT_EQ(Platform::OpenTransform(session, "", settings), Platform::kResultOk);
        ASSERT_EQ(session.Send({Platform::PixelFormat::Nv12, 64, 64}, 0, false), 0);
        ASSERT_EQ(session.Receive(*packet.Get()), 0);
        const std::string bytes(packet.Bytes().begin(), packet.Bytes().end());
        EXPECT_THAT(bytes.substr(bytes.find("options:")), testing::ContainsRegex(test.settings));
    }
}

TEST_F(Encoding, AnswersEachPictureAtOnceAndAKeyFrameWhenAsked) {
    const auto encoder = VEncoder::CreateInstance(parameter, {{"Software", "", Vendor::Software}});
    for (int i = 0; i < 6; ++i) {
        // It applies to the next picture, number 3; the regular interval of a second, 25 pictures,
        // is not reached within six.
        if (i == 3) encoder->ForceKeyFrame();
        encoder->UpdateFrame(texture.Draw(0));
        // Waiting here before the next picture makes an encoder that holds any back fail.
        ASSERT_TRUE(packets.WaitForSize(i + 1));
    }
    EXPECT_THAT(KeyFrames(), ElementsAre(0, 3));
}

TEST_F(Encoding, SetsTheProfile) {
    for (const auto& [profile, name] :
         {std::pair{0, "Baseline"}, {1, "Main"}, {2, "High"}, {3, "Baseline"}, {5, "Main"}}) {
        parameter.profile = profile;
        // `packets` keeps those of the earlier profiles, so this marks where the new encoder's
        // begin.
        const size_t first = packets.Size();
        Encoder::VEncoderMediaFoundation encoder(parameter);
        encoder.UpdateFrame(texture.Draw(0));
        encoder.Stop();
        EXPECT_THAT(Shell("ffprobe -v error -show_entries stream=profile " + Stream(first)), HasSubstr(name));
    }
}

/// The sink takes the first packet and then nothing until it is released.
class StuckSink : public Encoding {
protected:
    // Returns once the sink is stuck on picture 0, so that whatever is pushed next piles up behind
    // it.
    std::shared_ptr<VEncoder> Create(bool live) {
        parameter.live = live;
        parameter.packet_sink = [this](Packet packet) {
            packets.Add(std::move(packet));
            release.Wait();
        };
        auto encoder = std::make_shared<Encoder::VEncoderMediaFoundation>(parameter);
        encoder->UpdateFrame(texture.Draw(0));
        EXPECT_TRUE(packets.WaitForSize(1));
        return encoder;
    }

    // It must stay set once set: the packets after the first pass the same wait.
    Event release;
};

TEST_F(StuckSink, ALiveSourceLosesItsOldestPictures) {
    const auto encoder = Create(true);
    for (int number = 1; number < 30; ++number) encoder->UpdateFrame(texture.Draw(number));
    release.Set();
    encoder->Stop();

    const auto pictures = ReadClip(Stream());
    // Picture 0 was already through; of 1 to 29 the ten newest stay, and 1 to 19 are dropped.
    EXPECT_THAT(Column(pictures, &ClipPicture::number), ElementsAre(0, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29));
    EXPECT_THAT(pictures, Each(testing::Truly(NumberedTexture::HasOwnMetadata)));
}

TEST_F(StuckSink, AFileSourceWaitsUntilTheEncoderIsClosed) {
    const auto encoder = Create(false);
    auto pushing = std::async(std::launch::async, [&] {
        for (int number = 1; number < 30; ++number) encoder->UpdateFrame(texture.Draw(number));
    });
    EXPECT_EQ(pushing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    auto closing = std::async(std::launch::async, [&] { encoder->Close(); });
    // The pushing thread must come free while the sink is still stuck, so closing alone has to
    // wake it. Releasing the sink any earlier would let the queue drain and hide a `Close` that
    // does not.
    pushing.get();
    release.Set();
    closing.get();
    // The first packet and at most one that was already under way; the queued pictures are
    // discarded.
    EXPECT_LE(packets.Size(), 2u);
}

TEST_P(EachEncoder, GoesOnAfterABusyOrAMissingTexture) {
    // Index 0 is the real texture, 1 has no handle, and 2 lies beyond the list.
    parameter.shared_handles.push_back(0);
    const auto encoder = Create();
    const auto wrong_key = TextureAttributes::Create(0, 7, 8);
    encoder->UpdateFrame(wrong_key);
    // An update that took the texture would have put the release key here; 7 shows that this one
    // did not.
    EXPECT_EQ(wrong_key->acquire_key, 7u);
    for (const auto& record : {TextureAttributes::Create(1), TextureAttributes::Create(2), {}}) {
        const auto update = [&] { encoder->UpdateFrame(record); };
        if (IsFfmpeg()) {
            EXPECT_NO_THROW(update());
        } else {
            EXPECT_THAT(update, ThrowsMessage<Exception>(HasSubstr("MFD3D11Manager::UpdateTexture")));
        }
    }
    encoder->UpdateFrame(texture.Draw(3));
    encoder->Stop();
    // None of the four failed updates left a packet or kept the encoder from taking picture 3.
    EXPECT_THAT(Column(ReadClip(Stream()), &ClipPicture::number), ElementsAre(3));
}

TEST_F(Encoding, FallsBackToSoftware) {
    const Platform::GraphicsAdapter adapters[] = {
        {"Software", "", Vendor::Software},    {"Generic graphics", "", Vendor::Generic},
        {"Intel graphics", "", Vendor::Intel}, {"NVIDIA graphics", "", Vendor::Nvidia},
        {"AMD graphics", "", Vendor::Amd},
    };
    for (const auto& adapter : adapters) {
        SCOPED_TRACE(adapter.description);
        parameter.device_index = -1;
        parameter.width = parameter.height = 16;  // Too small for any hardware that this machine may have.
        const LogCapture lines;
        const auto encoder = VEncoder::CreateInstance(parameter, {adapter});
        EXPECT_EQ(encoder->GetType(), 3);
        EXPECT_EQ(lines.Count("use software encoder, device index: 0"), 1u);
        EXPECT_EQ(lines.Count("[Media Foundation encoder]: Activating encoder: Software"), 1u);
        EXPECT_GE(lines.Count("[Media Foundation encoder]:     MF_MT_FRAME_SIZE: 16 x 16"), 2u);
    }
}

TEST_F(Encoding, RefusesWhatNoEncoderCanDo) {
    // Reads `parameter` by reference at each call, so the faults below add up: the bad handle is
    // still there when the size is refused, and the size of 100'000 when the device index is. The
    // messages thus also show which check comes first.
    const auto create = [&] {
        VEncoder::CreateInstance(parameter, {{"NVIDIA", "", Vendor::Nvidia}, {"Software", "", Vendor::Software}});
    };
    parameter.shared_handles.push_back(~uint64_t{0});
    EXPECT_THAT([&] { Encoder::VEncoderFFmpegHW(parameter, "libx264"); },
                ThrowsMessage<Exception>(HasSubstr("_FFMInitializeSharedTexture")));
    parameter.height = 0;
    EXPECT_THAT(create, ThrowsMessage<Exception>(HasSubstr("Invalid picture size: 320 x 0")));
    parameter.height = parameter.width = 100'000;
    EXPECT_THAT(create, ThrowsMessage<Exception>("H264Encoder initialize failed"));
    parameter.device_index = 2;
    EXPECT_THAT(create, ThrowsMessage<Exception>("MF encoder not support device, adapters size: 2"));
}

TEST(EncoderCatalogue, KnowsVendorsAndListsOnlyWhatCanBeCreated) {
    const Platform::GraphicsAdapter broken{"Intel graphics", "/dev/null", Vendor::Intel};
    const Encoder::MFInititlizer catalogue({broken, {"Software", "", Vendor::Software}});
    EXPECT_EQ(catalogue.Select(Vendor::Intel, broken), nullptr);
    // The vendor decides here: the software entry is found although the adapter passed with it is
    // the broken one.
    EXPECT_STREQ(catalogue.Select(Vendor::Software, broken)->id, "mf_h264_software");
}

}  // namespace
}  // namespace ZEL::Test
