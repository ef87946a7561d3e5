// From metadata bytes to plain records, and the processor that keeps the latest of them.
#include <cstring>
#include <new>
#include <optional>

#include <zlib.h>

#include "companions/zu_meta_data_processing/result_buffer.h"
#include "companions/zu_meta_data_processing/zu_meta_data_processing.h"

using namespace zu::metadata;

namespace {

/// 0 for an unknown type.
size_t PlainSize(int type) {
    constexpr size_t kPositionSize = sizeof(ZEL::ExternalUseParameter) + sizeof(ZEL::FramePosRecord);
    if (type == ZU_META_DATA_POSITION) return kPositionSize;
    if (type == ZU_META_DATA_FULL) return kPositionSize + sizeof(ZEL::MetaDataBasicRecord);
    return 0;
}

Bytes Inflate(ByteView metadata) {
    if (metadata.empty()) return {};
    // The type byte alone sets the output size, so the stream cannot make the buffer grow. An
    // unknown type gives size 0 and ends on the next line.
    Bytes plain(PlainSize(metadata.front()));
    if (plain.empty()) return {};

    const ByteView stream = metadata.subspan(1);
    uLongf written = plain.size();
    uLong read = stream.size();
    // On return the two counts hold the bytes produced and consumed. Comparing both turns down a
    // stream that inflates to too little and one with bytes left over behind it.
    const int result = uncompress2(plain.data(), &written, stream.data(), &read);
    if (result != Z_OK || written != plain.size() || read != stream.size()) return {};
    return plain;
}

// Moves the caller's pointer past the record, so the order of the calls is the order of the
// records. It checks no length: the caller must have done so. Copying bytewise lets the source
// have any alignment.
template <typename Record>
void TakeRecord(const uint8_t*& bytes, std::optional<Record>& record) {
    // Later updates overwrite the same object, so a pointer from a getter stays valid and shows
    // the new values.
    if (!record) record.emplace();
    std::memcpy(&*record, bytes, sizeof(Record));
    bytes += sizeof(Record);
}

template <typename Record>
const Record* OrNull(const std::optional<Record>& record) {
    return record ? &*record : nullptr;
}

}  // namespace

struct zu_meta_data_processor {
    std::optional<ZEL::ExternalUseParameter> external;
    std::optional<ZEL::FramePosRecord> position;
    std::optional<ZEL::MetaDataBasicRecord> basic;
};

int zu_video_sei_data_checking(const uint8_t* metadata, int size, uint8_t** buffer, int* length, int* type) {
    const int result = Deliver(buffer, length, [&] { return Inflate(Input(metadata, size)); });
    // A result of 0 implies that Input was not empty, so the first byte can be read.
    if (type) *type = result == 0 ? metadata[0] : 0;
    return result;
}

zu_meta_data_processor* zu_meta_data_processor_create() {
    return new (std::nothrow) zu_meta_data_processor;
}

void zu_meta_data_processor_destroy(zu_meta_data_processor* processor) {
    // Pointers that the getters returned end with the processor.
    delete processor;
}

void zu_meta_data_processor_update_uav_id(zu_meta_data_processor*, const char*, int) {
    // No record has a field for the aircraft's name.
}

void zu_meta_data_processor_update_data(zu_meta_data_processor* processor, const uint8_t* records, uint64_t length,
                                        int type) {
    // The test for 0 is needed because an unknown type has plain size 0, which an empty update
    // would match.
    if (!processor || !records || length == 0 || length != PlainSize(type)) return;
    TakeRecord(records, processor->external);
    TakeRecord(records, processor->position);
    // A position update leaves the basic record from an earlier full update in place, so it can be
    // older than the position beside it.
    if (type != ZU_META_DATA_FULL) return;

    TakeRecord(records, processor->basic);
    auto& basic = *processor->basic;
    // The counts come straight from the stream. They are lowered in the stored copy; the caller's
    // bytes stay as they were.
    if (basic.ir_temperature_count > ZEL::kMaxListEntries) basic.ir_temperature_count = ZEL::kMaxListEntries;
    if (basic.detection_count > ZEL::kMaxListEntries) basic.detection_count = ZEL::kMaxListEntries;
}

const ZEL::ExternalUseParameter* zu_meta_data_processor_get_external_use_parameter(
    const zu_meta_data_processor* processor) {
    return processor ? OrNull(processor->external) : nullptr;
}

const ZEL::FramePosRecord* zu_meta_data_processor_get_frame_pos(const zu_meta_data_processor* processor) {
    return processor ? OrNull(processor->position) : nullptr;
}

const ZEL::MetaDataBasicRecord* zu_meta_data_processor_get_meta_data_basic(const zu_meta_data_processor* processor) {
    return processor ? OrNull(processor->basic) : nullptr;
}
