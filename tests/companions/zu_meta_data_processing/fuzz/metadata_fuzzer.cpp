// libFuzzer target for everything that reads bytes from the radio link.
#include <algorithm>
#include <cstdlib>

#include "companions/zu_meta_data_processing/zu_meta_data_processing.h"

namespace {

struct Result {
    ~Result() { zu_meta_data_processing_buffer_free(bytes); }
    uint8_t* bytes = nullptr;
    int length = 0;
};

void CheckAndProcess(const uint8_t* metadata, int size) {
    // One processor serves the whole process, so records kept from earlier inputs are still there
    // when later ones arrive.
    static zu_meta_data_processor* const processor = zu_meta_data_processor_create();
    Result plain;
    int type = 0;
    zu_video_sei_data_checking(metadata, size, &plain.bytes, &plain.length, &type);
    zu_meta_data_processor_update_data(processor, plain.bytes, plain.length, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t byte_count) {
    const int size = static_cast<int>(byte_count);
    for (const int codec : {ZU_CODEC_H264, ZU_CODEC_HEVC}) {
        Result parsed;
        zu_video_sei_data_parse(data, size, codec, &parsed.bytes, &parsed.length);
        CheckAndProcess(parsed.bytes, parsed.length);
    }
    // The raw input also goes straight to the checker, so it need not be a well-formed SEI unit to
    // reach that code.
    CheckAndProcess(data, size);

    // Whatever the bytes are, they come back from their own SEI unit.
    Result unit, parsed;
    // The parity of the size picks the start code form: 3 bytes pass 1 and 4 bytes pass 0.
    zu_video_sei_data_assembly_h264(data, size, &unit.bytes, &unit.length, size % 2);
    zu_video_sei_data_parse(unit.bytes, unit.length, ZU_CODEC_H264, &parsed.bytes, &parsed.length);
    // With four iterators, std::equal also fails when the lengths differ.
    if (!std::equal(data, data + size, parsed.bytes, parsed.bytes + parsed.length)) std::abort();
    return 0;
}
