/// Reads and writes the flight metadata that travels in SEI messages (docs/metadata.md).
///
/// "Metadata bytes" are what follows the message's UUID: a type and a zlib stream. "Plain records" are that stream
/// inflated. The calls with out-parameters always set them, to null and 0 when there is no result, and return 0 for a
/// result and -1 for none. Buffers are given back with `zu_meta_data_processing_buffer_free`. No call throws.
#pragma once

#include <cstdint>

#include <zel/metadata.h>

extern "C" {

enum { ZU_CODEC_H264 = 0, ZU_CODEC_HEVC = 1 };
enum { ZU_META_DATA_POSITION = 1, ZU_META_DATA_FULL = 2 };

/// The metadata bytes of one packet, whose units have start codes or length prefixes. Other SEI is passed over.
int zu_video_sei_data_parse(const uint8_t* packet, int size, int codec, uint8_t** buffer, int* length);

/// The H.264 SEI unit that carries these metadata bytes, behind a start code when `annex_b` is not 0 and behind a
/// four-byte length otherwise.
int zu_video_sei_data_assembly_h264(const uint8_t* metadata, int size, uint8_t** buffer, int* length, uint8_t annex_b);

/// The plain records and the type of these metadata bytes; no result unless they are exactly right.
int zu_video_sei_data_checking(const uint8_t* metadata, int size, uint8_t** buffer, int* length, int* type);

/// Null is ignored.
void zu_meta_data_processing_buffer_free(uint8_t* buffer);

/// Keeps the latest records of one stream. One thread at a time uses a processor.
struct zu_meta_data_processor;

zu_meta_data_processor* zu_meta_data_processor_create();
void zu_meta_data_processor_destroy(zu_meta_data_processor* processor);

/// Names the aircraft that the stream comes from. The records do not depend on it.
void zu_meta_data_processor_update_uav_id(zu_meta_data_processor* processor, const char* id, int length);

/// Takes plain records. An empty or ill-sized update changes nothing; type 1 keeps the `MetaDataBasicRecord`.
void zu_meta_data_processor_update_data(zu_meta_data_processor* processor, const uint8_t* records, uint64_t length,
                                        int type);

/// Each is null until such a record has come, belongs to the processor, and changes with the next update.
const ZEL::ExternalUseParameter* zu_meta_data_processor_get_external_use_parameter(
    const zu_meta_data_processor* processor);
const ZEL::FramePosRecord* zu_meta_data_processor_get_frame_pos(const zu_meta_data_processor* processor);
const ZEL::MetaDataBasicRecord* zu_meta_data_processor_get_meta_data_basic(const zu_meta_data_processor* processor);

}  // extern "C"
