#include <gmock/gmock.h>

#include "platform/graphics/shared_picture.h"
#include "support/clip.h"
#include "zelcommon/zel_exception.h"
#include "zeldecoder/zel_decoder_texture.h"
#include "zeldemuxer/zel_demuxer_manager.h"

namespace ZEL::Test {
namespace {

using Decoder::DecoderType;
using Decoder::TextureFormat;
using Decoder::VDecoder;
using Decoder::VTexture;

auto ThrowsText(const char* start) {
    return testing::ThrowsMessage<Exception>(testing::StartsWith(start));
}

/// A clip's packets with a decoder for them.
struct Decoding {
    explicit Decoding(const ClipOptions& options = {}, DecoderType type = DecoderType::D3D11)
        : input({.url = MakeClip("clip.mp4", options)}) {
        input.Start();
        while (const Packet packet = input.GetLatestPacket()) packets.push_back(packet);
        decoder = VDecoder::CreateInstance(
            input.GetAVCodecContext(), [&](Frame frame) { frames.push_back(frame); }, type);
    }

    void Send(const Packet& packet) {
        decoder->SendPacket(packet);
        decoder->ReceiveFrame();
    }
    void Send(size_t first, size_t end) {
        for (size_t index = first; index < end; ++index) Send(packets[index]);
    }

    /// Checks that all pictures from `first` on came in order and that none has another's metadata; returns those that
    /// have none.
    std::vector<int> WithoutMetadata(int first = 0) const {
        std::vector<int> numbers, bare;
        for (const Frame& frame : frames) {
            numbers.push_back(ReadNumber(*frame.Get()));
            if (HasBytes(frame.Metadata())) {
                const int metadata_number = Metadata::FromWire(*frame.Metadata()).value().position.flight_time;
                EXPECT_EQ(metadata_number, numbers.back());
            } else {
                bare.push_back(numbers.back());
            }
        }
        EXPECT_EQ(numbers, Numbers(first, static_cast<int>(packets.size())));
        return bare;
    }

    Demuxer::DemuxerManager input;
    std::vector<Packet> packets;
    std::vector<Frame> frames;
    std::shared_ptr<VDecoder> decoder;
};

TEST(Decoder, GivesEachPictureAtOnceAndNeverANeighboursMetadata) {
    const auto all_but_seven = [](int number) {
        return number == 7 ? std::nullopt : std::optional(NumberedMetadata(number));
    };
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        Decoding decoding({.codec = codec, .metadata = all_but_seven});
        decoding.Send(0, 1);
        EXPECT_EQ(decoding.frames.size(), 1u);
        EXPECT_EQ(decoding.decoder->GetCodedWidth(), 320);
        EXPECT_GT(decoding.decoder->GetCodedHeight(), decoding.decoder->GetHeight());
        decoding.Send(1, 50);
        EXPECT_THAT(decoding.WithoutMetadata(), testing::ElementsAre(7));
    }
}

TEST(Decoder, BeginsAtTheFirstKeyFrame) {
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        Decoding decoding({.codec = codec, .b_frames = 2});
        decoding.Send(3, 50);
        decoding.Send(Packet());
        EXPECT_THAT(decoding.WithoutMetadata(10), testing::IsEmpty()) << avcodec_get_name(codec);
    }
}

TEST(Decoder, PairsReorderedPictures) {
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        Decoding decoding({.codec = codec, .b_frames = 3});
        decoding.Send(0, 50);
        decoding.Send(Packet());
        EXPECT_THAT(decoding.WithoutMetadata(), testing::IsEmpty());
    }
}

TEST(Decoder, ChangesContextAtTheNextKeyFrameAndLosesNoPicture) {
    Decoding decoding({.b_frames = 2});
    decoding.Send(0, 13);
    decoding.decoder->SetCodecContext(decoding.input.GetAVCodecContext());
    decoding.decoder->SetCodecContext(nullptr);
    decoding.Send(13, 50);
    decoding.Send(Packet());
    EXPECT_THAT(decoding.WithoutMetadata(), testing::IsEmpty());
}

TEST(Decoder, GivesNothingAfterAGapUntilTheNextKeyFrame) {
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        for (const int b_frames : {0, 2}) {
            SCOPED_TRACE(testing::Message() << avcodec_get_name(codec) << ", b frames " << b_frames);
            // Packets 13 and 14 are lost: those up to the key frame at 20 would be decoded against the wrong ones.
            Decoding decoding({.codec = codec, .b_frames = b_frames});
            decoding.Send(0, 13);
            Packet after_gap = decoding.packets[15];
            after_gap.MarkGap();
            decoding.Send(after_gap);
            decoding.Send(16, 50);
            decoding.Send(Packet());

            Decoding whole({.codec = codec, .b_frames = b_frames});
            whole.Send(0, 13);
            whole.Send(Packet());
            std::vector<int> expected;
            for (const Frame& frame : whole.frames) expected.push_back(ReadNumber(*frame.Get()));
            for (const int number : Numbers(20, 50)) expected.push_back(number);

            std::vector<int> numbers;
            for (const Frame& frame : decoding.frames) numbers.push_back(ReadNumber(*frame.Get()));
            EXPECT_EQ(numbers, expected);
        }
    }
}

TEST(Decoder, GoesOnWhenANewContextDoesNotOpen) {
    Decoding decoding;
    decoding.decoder->SetCodecContext(CodecContext(avcodec_alloc_context3(nullptr)));
    EXPECT_THAT([&] { decoding.Send(0, 1); }, ThrowsText("VideoDecoder: Open decoder falied, error description:"));
    decoding.decoder->ReceiveFrame();
    decoding.Send(1, 50);
    EXPECT_THAT(decoding.WithoutMetadata(), testing::IsEmpty());
}

TEST(Decoder, RefusesWhatItCannotMake) {
    EXPECT_THAT([] { Decoding({}, static_cast<DecoderType>(2)); }, ThrowsText("Unsupported type"));
    EXPECT_THROW(VDecoder::CreateInstance(nullptr, {}, DecoderType::Software), Exception);

    const auto software = Decoding({}, DecoderType::Software).decoder;
    EXPECT_THAT(
        [&] {
            VTexture::CreateInstance(software, {TextureFormat::Nv12, 64, 64});
        },
        ThrowsText("Software decoder unsupported texture"));
    const auto decoder = Decoding().decoder;
    for (const VTexture::InitParameter& parameter :
         {VTexture::InitParameter{static_cast<TextureFormat>(3), 64, 64}, {TextureFormat::Nv12, 0, 64}}) {
        EXPECT_THAT([&] { VTexture::CreateInstance(decoder, parameter); },
                    ThrowsText("VTextureD3D11::ID3D11Device::CreateTexture2D"));
    }
}

TEST(DecoderTexture, TakesPicturesOfAnySizeUnderItsKeyedMutex) {
    Decoding decoding;
    decoding.Send(0, 50);
    const auto texture = VTexture::CreateInstance(decoding.decoder, {TextureFormat::Nv12, 640, 400});
    uint64_t acquire = 0, release = 1;
    ASSERT_TRUE(texture->UpdateFromFrame(decoding.frames[37], acquire, release));
    EXPECT_EQ(std::pair(acquire, release), std::pair(uint64_t{1}, uint64_t{0}));

    const auto shared = Platform::SharedPicture::Open(texture->GetSharedHandle());
    ASSERT_TRUE(shared->Access(acquire, release, {}, [&](Platform::Picture& picture) {
        EXPECT_FALSE(texture->UpdateFromFrame(decoding.frames[38], acquire, release)) << "the reader holds it";
        const auto view = picture.Read();
        EXPECT_EQ(ReadNumber(640, 400, [&](int x, int y) { return view.Row(0, y)[x]; }), 37);
    }));
    EXPECT_TRUE(texture->UpdateFromFrame(decoding.frames[38], acquire, release));

    const auto target = VTexture::CreateInstance(decoding.decoder, {TextureFormat::Bgra, 160, 96});
    texture->ConvertTo(target);
    const auto converted = Platform::SharedPicture::Open(target->GetSharedHandle())->Unguarded().Read();
    EXPECT_EQ(ReadNumber(160, 96, [&](int x, int y) { return converted.Row(0, y)[4 * x + 1]; }), 38);
    EXPECT_THAT([&] { texture->ConvertTo(nullptr); }, ThrowsText("Invalid d3d11 texture object"));
}

TEST(MetadataPairing, GivesTheNearestEntryOnceAndForgetsOldOnes) {
    Decoder::MetadataPairing pairing;
    const auto match = [&](int64_t pts) {
        return pairing.Match(pts).value_or(Decoder::MetadataPairing::Entry{-1}).pts;
    };
    EXPECT_EQ(match(0), -1);
    for (const int64_t pts : {0, 100, 200, 300}) pairing.Add(pts, nullptr);
    EXPECT_EQ(match(10), 0) << "the first picture";
    EXPECT_EQ(match(150), 100) << "the older of two equally near";
    EXPECT_EQ(match(110), -1) << "given out before";
    EXPECT_EQ(match(290), 300);

    pairing.Add(100, nullptr);
    EXPECT_EQ(match(100), 100) << "time stamps that have stepped back";
    pairing.Add(AV_NOPTS_VALUE, nullptr);
    EXPECT_EQ(match(AV_NOPTS_VALUE), AV_NOPTS_VALUE);

    for (int64_t pts = 1000; pts < 1500; ++pts) pairing.Add(pts, nullptr);
    EXPECT_GT(match(200), 1000);
}

}  // namespace
}  // namespace ZEL::Test
