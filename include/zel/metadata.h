/// The flight metadata that the aircraft sends with every picture; docs/metadata.md describes it on the wire.
///
/// A host receives the records as one block of bytes with a type:
///   type 1: `ExternalUseParameter`, `FramePosRecord`
///   type 2: the same, then `MetaDataBasicRecord`
///
/// The records are packed and little-endian, and all zero until filled. The engine carries the reserved bytes along
/// unchanged.
#pragma once

#include <cstdint>

namespace ZEL {

constexpr uint32_t kMaxListEntries = 512;

#pragma pack(push, 1)

/// How the aircraft wants the picture shown.
struct ExternalUseParameter {
    uint8_t layout{};  ///< 0 sub only, 1 major with sub inset, 2 sub with major inset, 3 major only
    uint8_t reserved_1[7]{};
    double rotation_degrees{};     ///< clockwise
    uint16_t snapshot_sequence{};  ///< a live player saves a snapshot whenever this reaches a new high
    uint8_t inset_mode{};          ///< 2 hides the inset of layout 1
    uint8_t reserved_19[5]{};
};

/// Position, attitude and display state at one picture.
struct FramePosRecord {
    int16_t roll{};      ///< aircraft roll [1e-4 rad]
    int16_t pitch{};     ///< aircraft pitch [1e-4 rad]
    int16_t heading{};   ///< aircraft heading [1e-4 rad]
    uint8_t utc_year{};  ///< UTC date: year (shown plus 2000) [years since 2000]
    uint8_t utc_month{};
    uint8_t utc_day{};
    uint8_t utc_hour{};
    uint8_t utc_minute{};
    uint8_t utc_second{};
    int32_t latitude{};             ///< aircraft latitude [1e-7 degree]
    int32_t longitude{};            ///< aircraft longitude [1e-7 degree]
    int16_t altitude_msl{};         ///< aircraft height above mean sea level [m]
    uint16_t ground_speed{};        ///< ground speed [0.1 m/s]
    uint16_t true_airspeed{};       ///< true airspeed [0.1 m/s]
    uint8_t pdop{};                 ///< position dilution of precision [0.1]
    uint8_t satellite_count{};      ///< satellites in use
    int32_t target_latitude{};      ///< latitude of the observed target [1e-7 degree]
    int32_t target_longitude{};     ///< longitude of the observed target [1e-7 degree]
    int16_t target_height{};        ///< observed target above mean sea level [m]
    uint16_t slant_range{};         ///< slant range to the target [m]
    uint16_t engine_speed{};        ///< engine speed [revolutions per second]
    int16_t velocity_north{};       ///< northward velocity [0.01 m/s]
    int16_t velocity_east{};        ///< eastward velocity [0.01 m/s]
    int16_t vertical_speed{};       ///< vertical speed, negative when descending [0.01 m/s]
    uint16_t propulsion_voltage{};  ///< propulsion voltage [0.02 V]
    uint16_t avionics_voltage{};    ///< avionics voltage [0.01 V]
    uint8_t reserved_52[12]{};
    int32_t home_distance{};        ///< distance to home [m]
    int16_t home_bearing{};         ///< bearing of home [0.01 rad]
    uint16_t target_speed{};        ///< speed of the target [0.01 m/s]
    int16_t target_course{};        ///< course of the target [0.01 rad]
    int16_t waypoint_number{};      ///< current waypoint
    uint8_t throttle_command{};     ///< throttle command [percent]
    uint8_t flight_phase{};         ///< flight phase
    int16_t paired_altitude{};      ///< second altitude, shown beside altitude_msl [m]
    uint16_t paired_airspeed{};     ///< second airspeed, shown beside true_airspeed [0.1 m/s]
    uint8_t gimbal_control_mode{};  ///< 0 Rate, 1 Line, 2 Point, 3 GPS, 4 F-Lock, 5 A-Rate
    uint8_t reserved_83[1]{};
    uint8_t dem_assist{};      ///< 1 when DEM assistance is on
    uint8_t rtt_mode{};        ///< RTT mode: 1 automatic, 2 manual; 0 hides the centre marker
    uint8_t marker_restart{};  ///< 1 restarts the highlight period of the centre marker
    uint8_t aircraft_type{};   ///< selects the warning limits of the aircraft panel
    uint8_t zone_search{};     ///< zone search state: 0 OFF, 1 SCH, 2 TPO, 3 CTO, 4 TRK, 5 IDL
    uint8_t reserved_89[1]{};
    int16_t gimbal_attitude_azimuth{};  ///< gimbal attitude azimuth [1e-4 rad]
    int16_t gimbal_attitude_pitch{};    ///< gimbal attitude pitch [1e-4 rad]
    uint16_t horizontal_fov{};          ///< horizontal field of view of the camera [1e-4 rad]
    uint8_t reserved_96[6]{};
    int16_t gimbal_frame_pan{};   ///< gimbal frame pan angle, relative to the airframe [1e-4 rad]
    int16_t gimbal_frame_tilt{};  ///< gimbal frame tilt angle [1e-4 rad]
    uint8_t reserved_106[4]{};
    uint16_t gimbal_voltage{};     ///< gimbal supply voltage [0.02 V]
    uint8_t gimbal_servo_state{};  ///< 2 Sleep, 3 Lock, 4 ZeroAdj, 5 Scan, 6 FrmMode; else the control mode shows
    uint8_t gimbal_ready{};        ///< 0 while the gimbal initialises
    uint8_t reserved_114[5]{};
    uint16_t search_cross_width{};      ///< width of the search cross in the major picture [pixels]
    uint16_t search_cross_height{};     ///< height of the search cross [pixels]
    uint16_t tracker_gate_x{};          ///< tracker gate left, in the tracked picture [pixels]
    uint16_t tracker_gate_y{};          ///< tracker gate top [pixels]
    uint16_t tracker_gate_width{};      ///< tracker gate width [pixels]
    uint16_t tracker_gate_height{};     ///< tracker gate height [pixels]
    uint16_t recognition_box_x{};       ///< recognition box left, in the tracked picture [pixels]
    uint16_t recognition_box_y{};       ///< recognition box top [pixels]
    uint16_t recognition_box_width{};   ///< recognition box width [pixels]
    uint16_t recognition_box_height{};  ///< recognition box height [pixels]
    uint16_t gimbal_version{};          ///< gimbal software version, major x 100 + minor x 10 + patch
    uint16_t sd_capacity{};             ///< capacity of the gimbal memory card [0.1 GB]
    int8_t utc_offset_hours{};          ///< offset of local time from UTC [hours]
    uint8_t reserved_144[1]{};
    uint16_t snapshot_count{};  ///< snapshots taken by the gimbal
    uint8_t reserved_147[4]{};
    uint8_t display_mode{};    ///< display that the aircraft asks for: 0 compact, 1 full, 2 and above hidden
    uint8_t tracking_state{};  ///< 0 tracking in the sub picture, 1 in the major picture, else not tracking
    uint8_t reserved_153[1]{};
    uint8_t roll_correction_mode{};  ///< roll correction: 1 on, 2 north, other values off
    uint8_t sd_status{};             ///< 0 normal, 1 none, 2 error, 3 error or normal by recording, 4 unmounted
    uint8_t recording{};             ///< 1 while the gimbal records
    uint8_t reserved_157[2]{};
    uint8_t ai_track_assist{};     ///< 1 when AI tracking assistance is on
    uint8_t image_fusion{};        ///< 1 when image fusion is on
    uint8_t ir_palette{};          ///< IR palette: 0 W/B, 1 B/W, 2 to 7 P-C1 to P-C6
    uint8_t inset_box_mode{};      ///< 2: no recognition box in the sub-picture inset
    uint8_t box_channel{};         ///< odd: the major picture fills the canvas; even: the sub picture
    uint8_t recognition_locked{};  ///< 1 when the target is recognised
    uint8_t recognition_class{};   ///< 1 Car, 2 Truck, 3 Bus, other values no label
    uint8_t reserved_166[1]{};
    int32_t altitude{};     ///< aircraft altitude for the AR overlay [0.01 m]
    int32_t flight_time{};  ///< flight time [s]
    uint32_t tv_zoom{};     ///< zoom factor of the TV camera (used when camera_model is 103) [0.01]
    uint8_t reserved_179[4]{};
    uint32_t camera_model{};  ///< 103: the record carries tv_zoom
    uint8_t reserved_187[12]{};
    uint32_t event_value{};  ///< given to the host's event callback while there are detections
    uint8_t reserved_203[108]{};
};

/// One temperature mark of the infrared camera.
struct IrTemperatureEntry {
    uint8_t reserved_0[4];
    int32_t ir_mark_width;   ///< mark width [pixels]
    int32_t ir_mark_height;  ///< mark height [pixels]
    int32_t ir_mark_x;       ///< mark x [canvas pixels]
    int32_t ir_mark_y;       ///< mark y [canvas pixels]
    int32_t ir_mark_high;    ///< highest temperature [degrees]
    int32_t ir_mark_low;     ///< lowest temperature [degrees]
    int32_t ir_mark_centre;  ///< centre temperature [degrees]
    uint8_t reserved_32[12];
};

/// One object that the aircraft has detected in the picture.
struct DetectionEntry {
    int32_t detection_x;          ///< box left [canvas pixels]
    int32_t detection_y;          ///< box top [canvas pixels]
    int32_t detection_width;      ///< box width [canvas pixels]
    int32_t detection_height;     ///< box height [canvas pixels]
    int32_t detection_class;      ///< 0 person, 1 auto, 2 boat, 3 fire, and on to 52
    uint32_t detection_value;     ///< number shown at the box's upper right
    uint32_t detection_track_id;  ///< track id
    uint8_t reserved_28[4];
};

/// The full metadata with its lists.
struct MetaDataBasicRecord {
    uint8_t reserved_0[195]{};
    uint32_t ir_temperature_count{};  ///< valid IR temperature entries
    IrTemperatureEntry ir_temperatures[kMaxListEntries]{};
    uint8_t reserved_22727[173]{};
    uint32_t detection_list_valid{};  ///< 1 when the AI detection list is valid
    uint32_t detection_count{};       ///< valid AI detection entries
    uint8_t reserved_22908[4]{};
    DetectionEntry detections[kMaxListEntries]{};
    uint8_t reserved_39296[24]{};
    uint32_t selected_track_id{};  ///< track id of the selected target
    uint8_t reserved_39324[69682]{};
    uint32_t lrf_state{};            ///< laser range-finder state: 0 invalid, 1 and 2 measuring, 3 closed
    uint32_t lrf_distance{};         ///< measured distance [m]
    uint32_t lrf_range_valid{};      ///< 255 when the distance is within range
    int32_t lrf_target_latitude{};   ///< latitude of the range-finder target [1e-7 degree]
    int32_t lrf_target_longitude{};  ///< longitude of the range-finder target [1e-7 degree]
    int32_t lrf_target_height{};     ///< height of the range-finder target above mean sea level [m]
    uint8_t reserved_109030[144]{};
};

#pragma pack(pop)

}  // namespace ZEL
