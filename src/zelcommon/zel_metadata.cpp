/*
 * Wraps the C metadata library so that its buffers come back as vectors and none has to be freed
 * by hand. Parsing takes the metadata bytes out of a packet, and assembly turns such bytes into an
 * SEI unit again. The processor checks a picture's bytes and feeds the result to its handle, from
 * which the record getters then read.
 */
#include "zelcommon/zel_metadata.h"

namespace ZEL {
namespace {

/// Makes a library call that takes the two out-parameters, and copies its result.
template <typename Call>
std::vector<uint8_t> Fetch(Call call) {
    uint8_t* buffer = nullptr;
    int length = 0;
    call(&buffer, &length);
    // Owned before the copy is made, so the library's buffer is freed even if the vector cannot be
    // allocated. A call that leaves both out-parameters alone gives an empty vector.
    const Owned<uint8_t, zu_meta_data_processing_buffer_free> owner(buffer);
    return {buffer, buffer + length};
}

int Size(std::span<const uint8_t> bytes) {
    return static_cast<int>(bytes.size());
}

}  // namespace

SharedBuffer ParseSeiMetadata(std::span<const uint8_t> packet, AVCodecID codec) {
    if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) return nullptr;
    auto bytes = Fetch([&](uint8_t** buffer, int* length) {
        zu_video_sei_data_parse(packet.data(), Size(packet), codec == AV_CODEC_ID_H264 ? ZU_CODEC_H264 : ZU_CODEC_HEVC,
                                buffer, length);
    });
    // No bytes become null, so callers test the pointer alone.
    return bytes.empty() ? nullptr : std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

std::vector<uint8_t> AssembleSei(const SharedBuffer& metadata) {
    if (!metadata) return {};
    return Fetch([&](uint8_t** buffer, int* length) {
        zu_video_sei_data_assembly_h264(metadata->data(), Size(*metadata), buffer, length, 1);
    });
}

MetadataProcessor::MetadataProcessor() : _Handle(Allocated(zu_meta_data_processor_create())) {}

void MetadataProcessor::SetUavId(std::string_view id) {
    zu_meta_data_processor_update_uav_id(_Handle.get(), id.data(), static_cast<int>(id.size()));
}

PlainMetadata MetadataProcessor::Update(const SharedBuffer& metadata) {
    PlainMetadata plain{MakeSharedBuffer(0)};
    if (metadata) {
        *plain.records = Fetch([&](uint8_t** buffer, int* length) {
            // The check writes `plain.type` too, which stays 0 when there is no metadata.
            zu_video_sei_data_checking(metadata->data(), Size(*metadata), buffer, length, &plain.type);
        });
    }
    // Runs for a picture without metadata as well, then with no bytes and type 0.
    zu_meta_data_processor_update_data(_Handle.get(), plain.records->data(), plain.records->size(), plain.type);
    return plain;
}

const ExternalUseParameter* MetadataProcessor::ExternalUse() const {
    return zu_meta_data_processor_get_external_use_parameter(_Handle.get());
}

const FramePosRecord* MetadataProcessor::FramePos() const {
    return zu_meta_data_processor_get_frame_pos(_Handle.get());
}

const MetaDataBasicRecord* MetadataProcessor::MetaDataBasic() const {
    return zu_meta_data_processor_get_meta_data_basic(_Handle.get());
}

}  // namespace ZEL
