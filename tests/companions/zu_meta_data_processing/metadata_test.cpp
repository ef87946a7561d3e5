/*
 * Takes metadata through the stages it passes on its way to a host: packed into an SEI unit, found
 * again in a video packet, inflated and checked, and finally kept as records by a processor. The
 * small wrappers turn the C calls with out-parameters into functions from bytes to bytes, so that
 * the tests can chain them. Refused input shows up as an empty result. The metadata is generated
 * from a picture number, so the expected value can be rebuilt wherever it is compared.
 */
#include <algorithm>
#include <new>
#include <random>

#include <gmock/gmock.h>
#include <zlib.h>

#include "companions/zu_meta_data_processing/zu_meta_data_processing.h"
#include "support/clip.h"
#include "support/process.h"

namespace ZEL::Test {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::IsEmpty;

/// Calls with out-parameters that hold rubbish, which the library must always overwrite.
Bytes Call(const std::function<void(uint8_t**, int*)>& call) {
    // A call that left its outputs alone would have this stack address freed as a library buffer,
    // or return one byte where an empty result is expected.
    uint8_t rubbish = 0;
    uint8_t* buffer = &rubbish;
    int length = 1;
    call(&buffer, &length);
    const Owned<uint8_t, zu_meta_data_processing_buffer_free> owner(buffer);
    return {buffer, buffer + length};
}

Bytes Parse(const Bytes& packet, int codec = ZU_CODEC_H264) {
    return Call([&](auto... out) { zu_video_sei_data_parse(packet.data(), packet.size(), codec, out...); });
}

Bytes Assemble(const Bytes& wire, bool annex_b = true) {
    return Call([&](auto... out) { zu_video_sei_data_assembly_h264(wire.data(), wire.size(), out..., annex_b); });
}

Bytes Check(const Bytes& wire, int* type = nullptr) {
    return Call([&](auto... out) { zu_video_sei_data_checking(wire.data(), wire.size(), out..., type); });
}

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

/// Random in every byte, the reserved ones too; odd numbers are type 2.
Metadata RandomMetadata(int number) {
    // The number is the seed, so a later call with the same number rebuilds identical metadata for
    // comparison.
    std::mt19937 random(number);
    // Type 1 has 24 + 311 = 335 bytes, and type 2 has 335 + 109174 = 109509.
    Bytes plain(24 + 311 + (number % 2 ? 109174 : 0));
    // About three bytes in four are zero, which gives the runs of zeros that emulation prevention
    // must handle.
    for (auto& byte : plain) byte = random() % 4 ? 0 : random();
    return *Metadata::FromPlain(plain);
}

TEST(Sei, AssemblyIsTheInverseOfParsingAtEverySize) {
    // Zeros need emulation prevention; the sizes cross 255 and the lengths that look like start codes.
    for (size_t size = 1; size < 600; ++size) {
        Bytes wire(size);
        // The middle byte runs through 0 to 3, the values that need an emulation prevention byte
        // after two zeros. Size 6, for example, puts a 2 at index 3.
        wire[size / 2] = size % 4;
        ASSERT_EQ(Assemble(wire), SeiUnit(wire, AV_CODEC_ID_H264)) << size;
        ASSERT_EQ(Parse(Assemble(wire)), wire) << size;
        ASSERT_EQ(Parse(Assemble(wire, false)), wire) << size;
    }
}

TEST(Sei, SurvivesRemuxingByFfmpeg) {
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC}) {
        MakeClip("source.mkv", {.codec = codec, .frames = 6, .metadata = RandomMetadata});
        // A transport stream keeps start codes, while MP4 stores a length before each unit, so the
        // parser has to find the message in both forms.
        for (const std::string copy : {"copy.ts", "copy.mp4"}) {
            SCOPED_TRACE(avcodec_get_name(codec) + (" in " + copy));
            Shell("ffmpeg -y -v error -i source.mkv -c copy " + copy);
            AVFormatContext* opened = nullptr;
            ASSERT_EQ(avformat_open_input(&opened, copy.c_str(), nullptr, nullptr), 0);
            const InputContext input(opened);
            for (int number = 0; number < 6; ++number) {
                const OwnedPacket packet(av_packet_alloc());
                ASSERT_EQ(av_read_frame(opened, packet.get()), 0);
                int type = 0;
                // The comparison yields 0 or 1, which is passed as the codec, so this line relies
                // on ZU_CODEC_H264 being 0 and ZU_CODEC_HEVC being 1.
                const Bytes wire = Parse({packet->data, packet->data + packet->size}, codec == AV_CODEC_ID_HEVC);
                EXPECT_TRUE(Check(wire, &type) == RandomMetadata(number).Plain());
                EXPECT_EQ(type, 1 + number % 2);
            }
            EXPECT_TRUE(ReadClip(copy).at(5).metadata->Plain() == RandomMetadata(5).Plain());
        }
    }
}

TEST(Sei, ForeignMessagesArePassedOverAndDamagedOnesGiveNothing) {
    const Bytes wire = NumberedMetadata(7).Wire();
    const Bytes ours = Assemble(wire);
    Bytes foreign = ours;
    foreign[10] ^= 1;  // in the UUID

    EXPECT_EQ(Parse(foreign + ours), wire);
    // Offset 5 skips the four-byte start code and the unit header, so our message follows one of
    // type 1 with two bytes of payload inside the same unit.
    const Bytes after_timing_message = Bytes{0, 0, 1, 6, 1, 2, 9, 9} + Bytes(ours.begin() + 5, ours.end());
    EXPECT_EQ(Parse(after_timing_message), wire);

    EXPECT_THAT(Parse(foreign), IsEmpty());
    EXPECT_THAT(Parse(ours, ZU_CODEC_HEVC), IsEmpty());
    // Each 0xFF adds 255 to the payload size, so this unit announces more than 25 million bytes
    // and ends before the size does.
    EXPECT_THAT(Parse(Bytes{0, 0, 1, 6, 5} + Bytes(100000, 0xFF)), IsEmpty());
    // The longest prefix tried lacks two bytes. The last byte of an SEI unit holds its trailing
    // bits, so the message is already whole without it.
    for (size_t size = 0; size < ours.size() - 1; ++size) {
        EXPECT_THAT(Parse({ours.begin(), ours.begin() + size}), IsEmpty()) << size;
    }
    EXPECT_THAT(Assemble({}), IsEmpty());
    EXPECT_EQ(zu_video_sei_data_parse(ours.data(), ours.size(), ZU_CODEC_H264, nullptr, nullptr), -1);
}

TEST(Checking, RefusesAllButAnExactStream) {
    // The wire format is one type byte followed by a zlib stream, here of zeros.
    const auto deflated = [](uint8_t type, size_t size) {
        Bytes stream(compressBound(size));
        uLongf length = stream.size();
        compress(stream.data(), &length, Bytes(size).data(), size);
        stream.resize(length);
        return Bytes{type} + stream;
    };
    const Bytes good = deflated(1, 335);
    ASSERT_EQ(Check(good).size(), 335);
    Bytes wrong_checksum = good;
    // A zlib stream ends with the Adler-32 checksum of its content, so the deflated data itself
    // stays intact.
    wrong_checksum.back() ^= 1;

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"type only", {1}},
        {"truncated", {good.begin(), good.end() - 1}},
        {"trailing byte", good + Bytes{0}},
        {"wrong checksum", wrong_checksum},
        {"short", deflated(1, 334)},
        {"long", deflated(1, 336)},
        {"bomb", deflated(2, 20'000'000)},
        {"unknown type", deflated(3, 335)},
    };
    for (const auto& [name, wire] : cases) {
        // No case has type 9, so the 0 expected below proves that a refusal overwrites the type.
        int type = 9;
        EXPECT_THAT(Check(wire, &type), IsEmpty()) << name;
        EXPECT_EQ(type, 0) << name;
    }
}

/// True when a record made with `new Record` over a dirty buffer is zero in every byte.
template <typename Record>
bool IsZeroWhenDefaultConstructed() {
    std::vector<uint8_t> memory(sizeof(Record), 0xA5);
    // Without parentheses after Record, a member that has no initializer keeps its 0xA5. Writing
    // `Record()` could zero the memory first and hide that.
    const auto* bytes = reinterpret_cast<const uint8_t*>(new (memory.data()) Record);
    return std::all_of(bytes, bytes + sizeof(Record), [](uint8_t byte) { return byte == 0; });
}

TEST(Records, AreAllZeroWhenAHostDeclaresThem) {
    EXPECT_TRUE(IsZeroWhenDefaultConstructed<ExternalUseParameter>());
    EXPECT_TRUE(IsZeroWhenDefaultConstructed<FramePosRecord>());
    EXPECT_TRUE(IsZeroWhenDefaultConstructed<MetaDataBasicRecord>());
}

TEST(Processor, KeepsItsRecordsUntilNewOnesComeAndLimitsTheLists) {
    const Owned<zu_meta_data_processor, zu_meta_data_processor_destroy> processor(zu_meta_data_processor_create());
    const auto update = [&](const Bytes& plain, int type) {
        zu_meta_data_processor_update_data(processor.get(), plain.data(), plain.size(), type);
    };
    EXPECT_EQ(zu_meta_data_processor_get_frame_pos(processor.get()), nullptr);
    update(NumberedMetadata(1).Plain(), 1);
    EXPECT_EQ(zu_meta_data_processor_get_meta_data_basic(processor.get()), nullptr);

    Metadata full = NumberedMetadata(2);
    full.basic = std::make_shared<MetaDataBasicRecord>();
    // 513 is one above the limit, and 0xFFFFFFFF would be -1 as a signed number. Both must come
    // out as 512.
    full.basic->detection_count = 513;
    full.basic->ir_temperature_count = 0xFFFFFFFF;
    update(full.Plain(), 2);
    update(NumberedMetadata(3).Plain(), 1);
    // This is what the checker hands over for refused input, and it must leave the records alone.
    update({}, 0);
    // These are the bytes of a type 1 record labelled as type 2. The flight time of 3 expected
    // below shows that nothing is taken from them.
    update(NumberedMetadata(4).Plain(), 2);

    EXPECT_EQ(+zu_meta_data_processor_get_frame_pos(processor.get())->flight_time, 3);
    EXPECT_EQ(+zu_meta_data_processor_get_external_use_parameter(processor.get())->layout, 3);
    // The basic record still comes from update 2, because the type 1 update that followed carries
    // none.
    const MetaDataBasicRecord* basic = zu_meta_data_processor_get_meta_data_basic(processor.get());
    EXPECT_EQ(+basic->detection_count, 512);
    EXPECT_EQ(+basic->ir_temperature_count, 512);
}

}  // namespace
}  // namespace ZEL::Test
