/// Hosts are compiled against these offsets, so a change here breaks them.
#include <cstddef>

#include <zel/transcoder.h>

// The records have no virtual parts, so their offsets are well defined although they derive from a common head.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace ZEL {

namespace {

using Transcode = Transcoder::InitParameterTranscodeInternalIO;
// The last field starts at 0x13C, which is 316, and takes 8 bytes: 316 + 8 = 324. So there is no
// padding at the end.
static_assert(sizeof(Transcode) == 324);
static_assert(offsetof(Transcode, reserved_head) == 0x00);
static_assert(offsetof(Transcode, device_index) == 0x02);
// An 8-byte field at offset 6 is possible only in a packed record; natural alignment would move it
// to 0x08 and shift all that follows.
static_assert(offsetof(Transcode, window_handle) == 0x06);
static_assert(offsetof(Transcode, aspect_ratio_num) == 0x0E);
static_assert(offsetof(Transcode, aspect_ratio_den) == 0x12);
// The text pointers take 8 bytes each, from 0x16 to 0x1E for this one, so the layout holds for
// 64-bit builds alone.
static_assert(offsetof(Transcode, major_url) == 0x16);
static_assert(offsetof(Transcode, sub_url) == 0x1E);
// Reserved fields keep their place because removing one would shift everything behind it.
static_assert(offsetof(Transcode, reserved_text) == 0x26);
static_assert(offsetof(Transcode, reserved_port) == 0x2E);
// Three enumerations of 4 bytes each, so their underlying types must stay 32 bits wide.
static_assert(offsetof(Transcode, language) == 0x30);
static_assert(offsetof(Transcode, osd_operator) == 0x34);
static_assert(offsetof(Transcode, screw_slant_correction_type) == 0x38);
static_assert(offsetof(Transcode, reserved_flag) == 0x3C);
// This field and the next lie inside the record with 32 bytes each: 0x3D + 0x20 = 0x5D, and 0x5D +
// 0x20 = 0x7D.
static_assert(offsetof(Transcode, reserved_string_1) == 0x3D);
static_assert(offsetof(Transcode, reserved_string_2) == 0x5D);
static_assert(offsetof(Transcode, start_position) == 0x7D);
static_assert(offsetof(Transcode, end_position) == 0x85);
static_assert(offsetof(Transcode, bitrate) == 0x8D);
static_assert(offsetof(Transcode, error_callback) == 0x95);
static_assert(offsetof(Transcode, bool_callback) == 0x9D);
static_assert(offsetof(Transcode, position_callback) == 0xA5);
static_assert(offsetof(Transcode, framerate_callback) == 0xAD);
static_assert(offsetof(Transcode, data_callback) == 0xB5);
static_assert(offsetof(Transcode, error2_callback) == 0xBD);
static_assert(offsetof(Transcode, finished_callback) == 0xC5);
static_assert(offsetof(Transcode, error_user) == 0xCD);
static_assert(offsetof(Transcode, bool_user) == 0xD5);
static_assert(offsetof(Transcode, position_user) == 0xDD);
static_assert(offsetof(Transcode, framerate_user) == 0xE5);
static_assert(offsetof(Transcode, data_user) == 0xED);
// The user pointers do not follow the order of the callbacks: finished_user comes before
// error2_user, while error2_callback comes before finished_callback. Swapping them would leave the
// size unchanged and hand each callback the other's pointer.
static_assert(offsetof(Transcode, finished_user) == 0xF5);
static_assert(offsetof(Transcode, error2_user) == 0xFD);
static_assert(offsetof(Transcode, ar_enable) == 0x105);
static_assert(offsetof(Transcode, ar_camera_xml_path) == 0x106);
static_assert(offsetof(Transcode, ar_vector_data_path) == 0x10E);
static_assert(offsetof(Transcode, ar_style_path) == 0x116);
// Six flags of one byte each run from here to 0x123, so the first colour pointer starts at 0x124.
static_assert(offsetof(Transcode, ar_show_names) == 0x11E);
static_assert(offsetof(Transcode, ar_show_lines) == 0x11F);
static_assert(offsetof(Transcode, ar_show_points) == 0x120);
static_assert(offsetof(Transcode, ar_name_color_set) == 0x121);
static_assert(offsetof(Transcode, ar_line_color_set) == 0x122);
static_assert(offsetof(Transcode, ar_point_color_set) == 0x123);
static_assert(offsetof(Transcode, ar_name_color) == 0x124);
static_assert(offsetof(Transcode, ar_line_color) == 0x12C);
static_assert(offsetof(Transcode, ar_point_color) == 0x134);
static_assert(offsetof(Transcode, output_url) == 0x13C);

using ByteSink = Transcoder::InitParameterTranscodeCustomIO;
static_assert(sizeof(ByteSink) == 340);
// Starts where output_url does in the other record, which shows that the shared head has the same
// length in both. Its fields are therefore not repeated here.
static_assert(offsetof(ByteSink, output_format) == 0x13C);
static_assert(offsetof(ByteSink, sink_callback) == 0x144);
static_assert(offsetof(ByteSink, sink_user) == 0x14C);

using Copy = Transcoder::InitParameterCopyInternalIO;
// This record does not begin with the head of the transcode records but with its URLs, and is
// packed as well: 0xA5 + 8 = 173.
static_assert(sizeof(Copy) == 173);
static_assert(offsetof(Copy, major_url) == 0x00);
static_assert(offsetof(Copy, sub_url) == 0x08);
static_assert(offsetof(Copy, reserved_flag) == 0x10);
static_assert(offsetof(Copy, reserved_text_1) == 0x11);
static_assert(offsetof(Copy, reserved_port_1) == 0x19);
static_assert(offsetof(Copy, reserved_text_2) == 0x1B);
static_assert(offsetof(Copy, reserved_port_2) == 0x23);
static_assert(offsetof(Copy, start_position) == 0x25);
static_assert(offsetof(Copy, end_position) == 0x2D);
static_assert(offsetof(Copy, error_callback) == 0x35);
static_assert(offsetof(Copy, position_callback) == 0x3D);
static_assert(offsetof(Copy, framerate_callback) == 0x45);
static_assert(offsetof(Copy, data_callback) == 0x4D);
static_assert(offsetof(Copy, error2_callback) == 0x55);
static_assert(offsetof(Copy, finished_callback) == 0x5D);
static_assert(offsetof(Copy, error_user) == 0x65);
static_assert(offsetof(Copy, position_user) == 0x6D);
static_assert(offsetof(Copy, framerate_user) == 0x75);
// Has no callback to match: seven user pointers stand against six callbacks, so data_user is not
// at the place its callback's position suggests.
static_assert(offsetof(Copy, reserved_user) == 0x7D);
static_assert(offsetof(Copy, data_user) == 0x85);
static_assert(offsetof(Copy, finished_user) == 0x8D);
static_assert(offsetof(Copy, error2_user) == 0x95);
static_assert(offsetof(Copy, major_output_url) == 0x9D);
static_assert(offsetof(Copy, sub_output_url) == 0xA5);

}  // namespace

}  // namespace ZEL
