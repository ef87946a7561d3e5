/*
 * Simulates a camera flying over flat, patterned ground, and gives the pictures and the metadata
 * for any moment of the flight. Everything is computed from the time alone, so frames need no
 * order and the metadata fits the picture of the same time. One camera model serves both: painting
 * maps picture points to the ground and colours what lies there, while the detections map the cars
 * back into the picture. The clip options tie the two together by turning a frame number into
 * seconds.
 */
#include "support/sample_flight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace ZEL::Test {
namespace {

// Places are metres east and north of 30 N, 120 E.
constexpr double kMetresPerDegreeEast = 96486;
constexpr double kMetresPerDegreeNorth = 110852;
constexpr double kGroundHeight = 20;
// Height above the ground, not the sea: the reported altitude is 20 + 320 = 340.
constexpr double kFlightHeight = 320;
constexpr double kSpeed = 24;
// Radians clockwise from north. At 24 metres a second this moves the camera about 7.1 m east and
// 22.9 m north each second.
constexpr double kHeading = 0.3;
// The full horizontal angle in radians; half of it gives the spread.
constexpr double kFieldOfView = 0.7;
constexpr float kRoadEast = 150;
constexpr float kCanalNorth = 560;
constexpr int kCars = 3;

struct Place {
    double east = 0;
    double north = 0;

    // In units of 1e-7 degrees: 560 m north gives 300050518. Longitudes near 1.2e9 still fit 32
    // bits.
    int32_t Latitude() const { return std::lround((30 + north / kMetresPerDegreeNorth) * 1e7); }
    int32_t Longitude() const { return std::lround((120 + east / kMetresPerDegreeEast) * 1e7); }
};

/// Picture points are fractions of half the picture's width, rightwards and downwards from its middle.
struct Camera {
    // The top edge of the picture must stay below the horizon, or the divisor in Depth reaches
    // zero. The worst case is the steepest upward look, down = 0.59, with the 720x576 picture,
    // whose top is y = -0.8: the divisor is then about 0.56 - 0.24 = 0.31.
    explicit Camera(double seconds)
        : place{kSpeed * seconds * std::sin(kHeading), kSpeed * seconds * std::cos(kHeading)},
          pan(0.12 * std::sin(seconds / 2) - 0.05),
          down(0.62 + 0.03 * std::sin(seconds / 3)) {}

    /// Slant distance along the optical axis to the ground seen at this height of the picture.
    double Depth(double y) const { return kFlightHeight / (std::sin(down) + y * spread * std::cos(down)); }

    // Splits the ray to the ground into a part ahead and a part to the right, then turns both by
    // the azimuth into east and north. At 0 seconds the middle of the picture has a depth of about
    // 551 m and lies 448 m ahead.
    Place ToGround(double x, double y) const {
        const double ahead = Depth(y) * (std::cos(down) - y * spread * std::sin(down));
        const double right = Depth(y) * x * spread;
        const double azimuth = kHeading + pan;
        return {place.east + ahead * std::sin(azimuth) + right * std::cos(azimuth),
                place.north + ahead * std::cos(azimuth) - right * std::sin(azimuth)};
    }

    // The inverse of ToGround, for points on the ground in front of the camera. Nothing is
    // clipped: a point outside the picture gives x beyond -1 to 1, or y beyond the picture's
    // height.
    std::pair<double, double> ToPicture(Place point) const {
        const double east = point.east - place.east, north = point.north - place.north, azimuth = kHeading + pan;
        const double ahead = east * std::sin(azimuth) + north * std::cos(azimuth);
        const double right = east * std::cos(azimuth) - north * std::sin(azimuth);
        // The depth of the point times the spread, which is half the picture's width in metres at
        // that depth.
        const double scale = (ahead * std::cos(down) + kFlightHeight * std::sin(down)) * spread;
        return {right / scale, (kFlightHeight * std::cos(down) - ahead * std::sin(down)) / scale};
    }

    Place place;
    // Radians to the right of the heading.
    double pan;
    // Radians below the horizon, so the metadata reports it with a minus sign.
    double down;
    double spread = std::tan(kFieldOfView / 2);
};

Place Car(int index, double seconds) {
    // The cars start at 380, 435 and 490 m north and drive at 19, 20 and 21 m/s, so the gaps grow
    // and they never overlap. Ground looks for cars only on the road, so they must stay within its
    // 5 m to either side.
    return {kRoadEast + 2, 380 + 55.0 * index + (19 + index) * seconds};
}

struct Colour {
    int y, u, v;
};

/// The same random byte for every point of a cell of the ground.
int Noise(float east, float north, float cell) {
    // Shifts places so that the conversion to unsigned never sees a negative number, which would
    // be undefined; it holds down to -4096 m. East -100 with cells of 7 m gives column 3996 / 7 =
    // 570.
    constexpr float kPositive = 4096;
    const auto column = static_cast<uint32_t>((east + kPositive) / cell);
    const auto row = static_cast<uint32_t>((north + kPositive) / cell);
    uint32_t hash = column * 0x9E3779B1 + row * 0x85EBCA77;
    hash = (hash ^ hash >> 15) * 0x2C1B3C6D;
    return static_cast<int>(hash >> 24);
}

Colour Ground(float east, float north, const std::array<Place, kCars>& cars) {
    // Between 0 and 10: up to 7 from the fine cells and up to 3 from the coarse ones.
    const int grain = Noise(east, north, 0.8F) / 32 + Noise(east, north, 7) / 64;
    // The road is tested before the canal, so it crosses the water like a bridge.
    if (std::abs(east - kRoadEast) < 5) {
        const bool on_car = std::any_of(cars.begin(), cars.end(), [&](Place car) {
            return std::abs(east - car.east) < 1.2 && std::abs(north - car.north) < 3;
        });
        return {on_car ? 230 : 88 + grain / 2, 128, 128};
    }
    if (std::abs(north - kCanalNorth) < 9) return {72 + grain / 3, 146, 112};

    constexpr Colour kCrops[] = {{84, 110, 116}, {104, 104, 120}, {132, 100, 136}, {70, 116, 118}, {100, 112, 138}};
    // Scaling north by 0.6 stretches the fields to 48 m east by 80 m north.
    Colour crop = kCrops[Noise(east, north * 0.6F, 48) % std::size(kCrops)];
    crop.y += grain;
    return crop;
}

// Paints the rows from first up to but not including end. Bands are painted at the same time, so
// each must begin on an even row: two rows share one row of colour samples.
void PaintRows(AVFrame& picture, int first, int end, double seconds, bool thermal) {
    const Camera camera(seconds);
    std::array<Place, kCars> cars;
    for (int i = 0; i < kCars; ++i) cars[i] = Car(i, seconds);

    for (int y = first; y < end; ++y) {
        // Divided by the width, as Camera expects for both directions: the top of a 1920x1080
        // picture is -0.5625.
        const double height = (2.0 * y - picture.height) / picture.width;
        // Depth is the same along a row, so equal steps between the ground points at its two ends
        // are exact, and ToGround is needed only twice a row.
        const Place left = camera.ToGround(-1, height), right = camera.ToGround(1, height);
        const Place step{(right.east - left.east) / picture.width, (right.north - left.north) / picture.width};
        for (int x = 0; x < picture.width; ++x) {
            const Colour colour = Ground(left.east + x * step.east, left.north + x * step.north, cars);
            picture.data[0][y * picture.linesize[0] + x] = colour.y;
            // Each colour sample is written by four pixels, and the last one stays. 128 in both
            // planes means grey.
            picture.data[1][y / 2 * picture.linesize[1] + x / 2] = thermal ? 128 : colour.u;
            picture.data[2][y / 2 * picture.linesize[2] + x / 2] = thermal ? 128 : colour.v;
        }
    }
}

void Paint(AVFrame& picture, double seconds, bool thermal) {
    constexpr int kBandRows = 136;
    // Leaving the function joins the threads, so the picture is complete on return. A height of
    // 1080 makes seven bands of 136 rows and one of 128.
    std::vector<std::jthread> bands;
    for (int y = 0; y < picture.height; y += kBandRows) {
        bands.emplace_back(PaintRows, std::ref(picture), y, std::min(y + kBandRows, picture.height), seconds, thermal);
    }
}

// In units of 1e-4 radians: 0.3 becomes 3000. Sixteen bits hold angles up to about 3.27 either
// way.
int16_t Angle(double radians) {
    return static_cast<int16_t>(std::lround(radians * 1e4));
}

// Fields differ in unit: the speed of 24 m/s is stored as 240 in ground_speed but split into 2292
// and 709 for the velocities, and the altitude appears both as 340 and as 34000. The hour is
// fixed, so the clock starts over after 60 minutes, while flight_time goes on.
FramePosRecord Position(const Camera& camera, double seconds) {
    const Place seen = camera.ToGround(0, 0);
    const int whole = static_cast<int>(seconds);
    return {
        .heading = Angle(kHeading),
        .utc_year = 26,
        .utc_month = 5,
        .utc_day = 14,
        .utc_hour = 2,
        .utc_minute = static_cast<uint8_t>(whole / 60 % 60),
        .utc_second = static_cast<uint8_t>(whole % 60),
        .latitude = camera.place.Latitude(),
        .longitude = camera.place.Longitude(),
        .altitude_msl = static_cast<int16_t>(kGroundHeight + kFlightHeight),
        .ground_speed = static_cast<uint16_t>(kSpeed * 10),
        .true_airspeed = 252,
        .pdop = 12,
        .satellite_count = 21,
        .target_latitude = seen.Latitude(),
        .target_longitude = seen.Longitude(),
        .target_height = static_cast<int16_t>(kGroundHeight),
        .slant_range = static_cast<uint16_t>(camera.Depth(0)),
        .engine_speed = 95,
        .velocity_north = static_cast<int16_t>(100 * kSpeed * std::cos(kHeading)),
        .velocity_east = static_cast<int16_t>(100 * kSpeed * std::sin(kHeading)),
        .propulsion_voltage = 2440,
        .avionics_voltage = 2480,
        .home_distance = static_cast<int32_t>(3200 + kSpeed * seconds),
        .home_bearing = -284,
        .waypoint_number = 4,
        .throttle_command = 46,
        .flight_phase = 7,
        .paired_altitude = 340,
        .paired_airspeed = 250,
        .rtt_mode = 1,
        .gimbal_attitude_azimuth = Angle(kHeading + camera.pan),
        .gimbal_attitude_pitch = Angle(-camera.down),
        .horizontal_fov = static_cast<uint16_t>(Angle(kFieldOfView)),
        .gimbal_frame_pan = Angle(camera.pan),
        .gimbal_frame_tilt = Angle(-camera.down),
        .gimbal_voltage = 1220,
        .gimbal_ready = 1,
        .gimbal_version = 214,
        .sd_capacity = 1180,
        .utc_offset_hours = 8,
        .display_mode = 1,
        .tracking_state = 2,
        .recording = 1,
        .box_channel = 1,
        .altitude = static_cast<int32_t>(100 * (kGroundHeight + kFlightHeight)),
        .flight_time = 1260 + whole,
    };
}

}  // namespace

Metadata SampleFlightMetadata(double seconds) {
    const Camera camera(seconds);
    Metadata metadata{.position = Position(camera, seconds), .basic = std::make_shared<MetaDataBasicRecord>()};
    MetaDataBasicRecord& basic = *metadata.basic;
    basic.lrf_state = 1;
    basic.lrf_range_valid = 255;
    // The range and target repeat those of the position record, so the two records agree.
    basic.lrf_distance = metadata.position.slant_range;
    basic.lrf_target_latitude = metadata.position.target_latitude;
    basic.lrf_target_longitude = metadata.position.target_longitude;
    basic.lrf_target_height = metadata.position.target_height;

    basic.detection_list_valid = 1;
    basic.detection_count = kCars;
    for (int i = 0; i < kCars; ++i) {
        constexpr int kBox = 44;
        const auto [x, y] = camera.ToPicture(Car(i, seconds));
        // Boxes are in pixels of a 1920x1080 picture for both streams. Both directions scale by
        // 960, half the width. At 0 seconds the first car is at about x = 0.283, so its box starts
        // at 1231 - 22 = 1209.
        basic.detections[i] = {.detection_x = static_cast<int32_t>(960 + 960 * x) - kBox / 2,
                               .detection_y = static_cast<int32_t>(540 + 960 * y) - kBox / 2,
                               .detection_width = kBox,
                               .detection_height = kBox,
                               .detection_class = 1,
                               .detection_value = 90U + i,
                               .detection_track_id = 1U + i};
    }
    return metadata;
}

ClipOptions SampleFlightClip(SampleCamera camera, int seconds, int frame_rate) {
    const bool sub = camera == SampleCamera::Sub;
    // A double, so that frames get fractions of a second: at 30 a second, frame 45 is at 1.5 and
    // not 1.
    const double rate = frame_rate;
    return {.width = sub ? 720 : 1920,
            .height = sub ? 576 : 1080,
            .frames = seconds * frame_rate,
            .frame_rate = {frame_rate, 1},
            .gop = frame_rate,
            .bit_rate = sub ? 1'000'000 : 8'000'000,
            .paint = [=](AVFrame& picture, int number) { Paint(picture, number / rate, sub); },
            .metadata = [=](int number) { return SampleFlightMetadata(number / rate); }};
}

}  // namespace ZEL::Test
