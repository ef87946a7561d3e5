// Aircraft, stored recordings and hosts all rely on these offsets.
#include <cstddef>

#include <zel/metadata.h>

namespace ZEL {

// These checks run at compile time, so a shifted member stops the build. ExternalUseParameter
// comes first in the plain records, which makes its offsets also the offsets into the bytes that
// TakeRecord copies over it.
static_assert(offsetof(ExternalUseParameter, layout) == 0);
static_assert(offsetof(ExternalUseParameter, rotation_degrees) == 8);
// The sequence has at most two bytes, 16 and 17, because inset_mode begins at 18.
static_assert(offsetof(ExternalUseParameter, snapshot_sequence) == 16);
static_assert(offsetof(ExternalUseParameter, inset_mode) == 18);
// FramePosRecord starts right behind this record, at byte 24 of the plain records. PlainSize adds
// up these sizes, so a member appended at the end would leave the offsets right and still make
// Inflate turn down existing streams.
static_assert(sizeof(ExternalUseParameter) == 24);

static_assert(offsetof(FramePosRecord, roll) == 0);
static_assert(offsetof(FramePosRecord, pitch) == 2);
static_assert(offsetof(FramePosRecord, heading) == 4);
// One byte separates the year from the month, so a full year such as 2000 does not fit. The date
// and time take bytes 6 to 11.
static_assert(offsetof(FramePosRecord, utc_year) == 6);
static_assert(offsetof(FramePosRecord, utc_month) == 7);
static_assert(offsetof(FramePosRecord, utc_day) == 8);
static_assert(offsetof(FramePosRecord, utc_hour) == 9);
static_assert(offsetof(FramePosRecord, utc_minute) == 10);
static_assert(offsetof(FramePosRecord, utc_second) == 11);
// Latitude and longitude have four bytes each, while altitude_msl at 20 has two before
// ground_speed follows.
static_assert(offsetof(FramePosRecord, latitude) == 12);
static_assert(offsetof(FramePosRecord, longitude) == 16);
static_assert(offsetof(FramePosRecord, altitude_msl) == 20);
static_assert(offsetof(FramePosRecord, ground_speed) == 22);
static_assert(offsetof(FramePosRecord, true_airspeed) == 24);
static_assert(offsetof(FramePosRecord, pdop) == 26);
static_assert(offsetof(FramePosRecord, satellite_count) == 27);
static_assert(offsetof(FramePosRecord, target_latitude) == 28);
static_assert(offsetof(FramePosRecord, target_longitude) == 32);
static_assert(offsetof(FramePosRecord, target_height) == 36);
static_assert(offsetof(FramePosRecord, slant_range) == 38);
static_assert(offsetof(FramePosRecord, engine_speed) == 40);
static_assert(offsetof(FramePosRecord, velocity_north) == 42);
static_assert(offsetof(FramePosRecord, velocity_east) == 44);
static_assert(offsetof(FramePosRecord, vertical_speed) == 46);
static_assert(offsetof(FramePosRecord, propulsion_voltage) == 48);
static_assert(offsetof(FramePosRecord, avionics_voltage) == 50);
// From avionics_voltage at 50 to here lie 14 bytes. A change in the total width of what they hold
// moves this offset and the ones after it.
static_assert(offsetof(FramePosRecord, home_distance) == 64);
static_assert(offsetof(FramePosRecord, home_bearing) == 68);
static_assert(offsetof(FramePosRecord, target_speed) == 70);
static_assert(offsetof(FramePosRecord, target_course) == 72);
static_assert(offsetof(FramePosRecord, waypoint_number) == 74);
static_assert(offsetof(FramePosRecord, throttle_command) == 76);
static_assert(offsetof(FramePosRecord, flight_phase) == 77);
static_assert(offsetof(FramePosRecord, paired_altitude) == 78);
static_assert(offsetof(FramePosRecord, paired_airspeed) == 80);
static_assert(offsetof(FramePosRecord, gimbal_control_mode) == 82);
static_assert(offsetof(FramePosRecord, dem_assist) == 84);
static_assert(offsetof(FramePosRecord, rtt_mode) == 85);
static_assert(offsetof(FramePosRecord, marker_restart) == 86);
static_assert(offsetof(FramePosRecord, aircraft_type) == 87);
static_assert(offsetof(FramePosRecord, zone_search) == 88);
static_assert(offsetof(FramePosRecord, gimbal_attitude_azimuth) == 90);
static_assert(offsetof(FramePosRecord, gimbal_attitude_pitch) == 92);
static_assert(offsetof(FramePosRecord, horizontal_fov) == 94);
static_assert(offsetof(FramePosRecord, gimbal_frame_pan) == 102);
static_assert(offsetof(FramePosRecord, gimbal_frame_tilt) == 104);
static_assert(offsetof(FramePosRecord, gimbal_voltage) == 110);
static_assert(offsetof(FramePosRecord, gimbal_servo_state) == 112);
static_assert(offsetof(FramePosRecord, gimbal_ready) == 113);
// From here to snapshot_count at 145, fourteen fields stand two bytes apart at odd offsets.
// Alignment padding would break that run, so the struct has to stay packed, and a 16-bit pointer
// to one of these members may be misaligned.
static_assert(offsetof(FramePosRecord, search_cross_width) == 119);
static_assert(offsetof(FramePosRecord, search_cross_height) == 121);
static_assert(offsetof(FramePosRecord, tracker_gate_x) == 123);
static_assert(offsetof(FramePosRecord, tracker_gate_y) == 125);
static_assert(offsetof(FramePosRecord, tracker_gate_width) == 127);
static_assert(offsetof(FramePosRecord, tracker_gate_height) == 129);
static_assert(offsetof(FramePosRecord, recognition_box_x) == 131);
static_assert(offsetof(FramePosRecord, recognition_box_y) == 133);
static_assert(offsetof(FramePosRecord, recognition_box_width) == 135);
static_assert(offsetof(FramePosRecord, recognition_box_height) == 137);
static_assert(offsetof(FramePosRecord, gimbal_version) == 139);
static_assert(offsetof(FramePosRecord, sd_capacity) == 141);
static_assert(offsetof(FramePosRecord, utc_offset_hours) == 143);
static_assert(offsetof(FramePosRecord, snapshot_count) == 145);
static_assert(offsetof(FramePosRecord, display_mode) == 151);
static_assert(offsetof(FramePosRecord, tracking_state) == 152);
static_assert(offsetof(FramePosRecord, roll_correction_mode) == 154);
static_assert(offsetof(FramePosRecord, sd_status) == 155);
static_assert(offsetof(FramePosRecord, recording) == 156);
static_assert(offsetof(FramePosRecord, ai_track_assist) == 159);
static_assert(offsetof(FramePosRecord, image_fusion) == 160);
static_assert(offsetof(FramePosRecord, ir_palette) == 161);
static_assert(offsetof(FramePosRecord, inset_box_mode) == 162);
static_assert(offsetof(FramePosRecord, box_channel) == 163);
static_assert(offsetof(FramePosRecord, recognition_locked) == 164);
static_assert(offsetof(FramePosRecord, recognition_class) == 165);
// This field spans four bytes, up to flight_time at 171, and is separate from the two-byte
// altitude_msl at 20, so code cannot swap one for the other.
static_assert(offsetof(FramePosRecord, altitude) == 167);
static_assert(offsetof(FramePosRecord, flight_time) == 171);
static_assert(offsetof(FramePosRecord, tv_zoom) == 175);
static_assert(offsetof(FramePosRecord, camera_model) == 183);
static_assert(offsetof(FramePosRecord, event_value) == 199);
// An odd size means an alignment of 1, since a greater one would round the size up. A position
// update is therefore 24 + 311 = 335 bytes, and in a full update the MetaDataBasicRecord starts at
// byte 335. The last 112 bytes, from 199 on, begin with event_value.
static_assert(sizeof(FramePosRecord) == 311);

// The mark's fields run in four-byte steps from 4 to 28. The four bytes before them and the 16
// from ir_mark_centre to the end also count towards the stride.
static_assert(offsetof(IrTemperatureEntry, ir_mark_width) == 4);
static_assert(offsetof(IrTemperatureEntry, ir_mark_height) == 8);
static_assert(offsetof(IrTemperatureEntry, ir_mark_x) == 12);
static_assert(offsetof(IrTemperatureEntry, ir_mark_y) == 16);
static_assert(offsetof(IrTemperatureEntry, ir_mark_high) == 20);
static_assert(offsetof(IrTemperatureEntry, ir_mark_low) == 24);
static_assert(offsetof(IrTemperatureEntry, ir_mark_centre) == 28);
// This size is the stride of ir_temperatures: entry 2 starts at 199 + 2 * 44 = 287 in
// MetaDataBasicRecord.
static_assert(sizeof(IrTemperatureEntry) == 44);

static_assert(offsetof(DetectionEntry, detection_x) == 0);
static_assert(offsetof(DetectionEntry, detection_y) == 4);
static_assert(offsetof(DetectionEntry, detection_width) == 8);
static_assert(offsetof(DetectionEntry, detection_height) == 12);
static_assert(offsetof(DetectionEntry, detection_class) == 16);
static_assert(offsetof(DetectionEntry, detection_value) == 20);
static_assert(offsetof(DetectionEntry, detection_track_id) == 24);
// The stride of detections is 32, of which the last eight bytes start with detection_track_id.
// Entry 3 is at 22912 + 3 * 32 = 23008.
static_assert(sizeof(DetectionEntry) == 32);

// In the plain records of a full update this count stands at byte 335 + 195 = 530.
static_assert(offsetof(MetaDataBasicRecord, ir_temperature_count) == 195);
static_assert(offsetof(MetaDataBasicRecord, ir_temperatures) == 199);
static_assert(offsetof(MetaDataBasicRecord, detection_list_valid) == 22900);
static_assert(offsetof(MetaDataBasicRecord, detection_count) == 22904);
// At most 512 entries fit before selected_track_id: 22912 + 512 * 32 = 39296, and one more would
// end at 39328, past 39320.
static_assert(offsetof(MetaDataBasicRecord, detections) == 22912);
static_assert(offsetof(MetaDataBasicRecord, selected_track_id) == 39320);
// The lrf fields advance by four bytes from an offset that is not a multiple of four, so four-byte
// alignment would move them.
static_assert(offsetof(MetaDataBasicRecord, lrf_state) == 109006);
static_assert(offsetof(MetaDataBasicRecord, lrf_distance) == 109010);
static_assert(offsetof(MetaDataBasicRecord, lrf_range_valid) == 109014);
static_assert(offsetof(MetaDataBasicRecord, lrf_target_latitude) == 109018);
static_assert(offsetof(MetaDataBasicRecord, lrf_target_longitude) == 109022);
static_assert(offsetof(MetaDataBasicRecord, lrf_target_height) == 109026);
// A full update is 24 + 311 + 109174 = 109509 bytes. A new size here changes what PlainSize
// expects for type 2 and leaves type 1 as it is.
static_assert(sizeof(MetaDataBasicRecord) == 109174);

}  // namespace ZEL
