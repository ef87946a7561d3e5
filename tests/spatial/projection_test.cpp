/*
 * Checks where ARView places points and lines in the picture, and how GeoCamera and the
 * georeference chain lead from pixels back to directions and ground positions. The views are built
 * from poses that start with LookingDown and are adjusted first, since the pose is handed over at
 * construction. A point that has no place in the picture comes back as nullopt, a line as an empty
 * list. Expected ground points come from Away, which follows the WGS 84 geodesic.
 */
#include <cmath>
#include <random>

#include <GeographicLib/Geodesic.hpp>
#include <gmock/gmock.h>

#include "spatial/poses.h"
#include "spatial/zel_ar_view.h"

namespace ZEL::Motion {
namespace {

using Platform::Point;

constexpr FrameSize kFrame{6.4, 3.6};
constexpr Platform::Size kPicture{1920, 1080};

/// The ground point at a bearing and distance from under the aircraft.
GeoPosition Away(double bearing, double metres) {
    GeoPosition point;
    GeographicLib::Geodesic::WGS84().Direct(30, 120, bearing, metres, point.latitude, point.longitude);
    return point;
}

MATCHER_P2(IsAbout, x, y, "") {
    *result_listener << "is " << arg.x << ", " << arg.y;
    return std::abs(arg.x - x) <= 3 && std::abs(arg.y - y) <= 3;
}

TEST(Projection, PlacesPointsUnderTheAircraft) {
    const ARView view(kFrame, LookingDown(), kPicture);
    // Half the picture, 960 pixels, spans 1000 * tan(30) = 577 m on the ground, so 1.66 pixels
    // make a metre. 0.001 degrees north is 111 m or 184 pixels up: 540 - 184 = 356.
    EXPECT_EQ(view.ProjectPoint({30.001, 120}), (Point{960, 356}));
    EXPECT_EQ(view.ProjectPoint({30, 120.001}), (Point{1120, 540}));
    // At 500 m the point is half as far below the camera, so its offset from the centre doubles
    // from about 160 to 321 pixels.
    EXPECT_THAT(view.ProjectPoint({30, 120.001, 500}), testing::Optional(IsAbout(1281, 540)));
    EXPECT_EQ(view.ProjectPoint({30, 120.001, 2000}), std::nullopt) << "above the camera";
}

TEST(Projection, PutsPointsWithoutAltitudeAndAllLinesOnTheGround) {
    Pose pose = LookingDown();
    pose.reference_height = 500;
    const ARView view(kFrame, pose, kPicture);
    EXPECT_THAT(view.ProjectPoint({30, 120.001}), testing::Optional(IsAbout(1281, 540)));
    // The altitudes 7 and 900 are ignored: the end lands where a point at the reference height of
    // 500 does.
    EXPECT_THAT(view.ProjectLine(std::vector<GeoPosition>{{30, 120, 7}, {30, 120.001, 900}}).at(0).to,
                IsAbout(1281, 540));
}

TEST(Projection, WhatTheCameraLooksAtIsInTheCentreAtAnyAngleAndZoom) {
    for (const double frame_scale : {1.0, 0.0001}) {
        for (int depression = 21; depression <= 90; ++depression) {
            SCOPED_TRACE(testing::Message() << "scale " << frame_scale << ", depression " << depression);
            Pose pose = LookingDown(depression);
            pose.platform.yaw = 100 * kRadiansPerDegree;
            // The gimbal undoes the platform's yaw of 100 degrees and adds 40 at odd depressions,
            // so the camera looks along bearing 0 or 40.
            pose.gimbal.yaw = -100 * kRadiansPerDegree + (depression % 2) * 40 * kRadiansPerDegree;
            const ARView view({kFrame.width * frame_scale, kFrame.height * frame_scale}, pose, kPicture);

            // The line of sight meets the ground 1000 / tan(depression) away: 1000 m at 45
            // degrees, 2605 m at 21.
            const GeoPosition centre = Away(depression % 2 * 40, 1000 / std::tan(depression * kRadiansPerDegree));
            EXPECT_TRUE(view.IsReliable());
            EXPECT_THAT(view.ProjectPoint(centre), testing::Optional(IsAbout(960, 540)));
        }
    }
}

TEST(Projection, FollowsTheAirframeAndDistrustsFlatViewsAndTurns) {
    Pose pose = LookingDown();
    pose.platform.roll = 4.9 * kRadiansPerDegree;  // The right wing goes down, so the belly faces left.
    const ARView banked(kFrame, pose, kPicture);
    EXPECT_TRUE(banked.IsReliable());
    // Heading north, left is west, bearing 270; a roll of 4.9 degrees shifts the view by 1000 *
    // tan(4.9) = 86 m.
    EXPECT_THAT(banked.ProjectPoint(Away(270, 1000 * std::tan(pose.platform.roll))),
                testing::Optional(IsAbout(960, 540)));

    pose.platform.roll = -5.1 * kRadiansPerDegree;
    EXPECT_FALSE(ARView(kFrame, pose, kPicture).IsReliable());
    pose = LookingDown(25);
    // The fresh pose has no roll, so pitch alone makes this view unreliable.
    pose.platform.pitch = 5.1 * kRadiansPerDegree;
    EXPECT_FALSE(ARView(kFrame, pose, kPicture).IsReliable());
}

TEST(Projection, CutsLinesThatPassBehindTheCameraAndKeepsTheirDirection) {
    const ARView view(kFrame, LookingDown(45, 0.01), kPicture);
    // The road runs from 50 km behind to 50 km ahead, passing under the aircraft. The part behind
    // the camera is cut, and both remaining ends lie outside the picture's 1080 rows, at 1160 and
    // -64.
    const std::vector<Segment> road = view.ProjectLine(std::vector{Away(180, 50'000), Away(0, 50'000)});
    ASSERT_EQ(road.size(), 1);
    EXPECT_THAT(road[0].from, IsAbout(960, 1080 + 80));
    EXPECT_THAT(road[0].to, IsAbout(960, -64));

    EXPECT_THAT(view.ProjectLine(std::vector{Away(180, 2000), Away(170, 3000)}), testing::IsEmpty());
    EXPECT_THAT(view.ProjectLine({}), testing::IsEmpty());
}

TEST(Projection, ShowsNothingFromBehindTheCameraWhileTheGroundIsSaidToLieAboveIt) {
    Pose pose = LookingDown();
    // This puts the ground 1000 m above the camera, which looks down and so has it behind. A point
    // with its own altitude of 500 is unaffected.
    pose.reference_height = 2000;
    const ARView view(kFrame, pose, kPicture);
    EXPECT_EQ(view.ProjectPoint({30, 120.001}), std::nullopt);
    EXPECT_THAT(view.ProjectLine(std::vector<GeoPosition>{{30, 120}, {30.001, 120}}), testing::IsEmpty());
    EXPECT_THAT(view.ProjectPoint({30, 120.001, 500}), testing::Optional(IsAbout(1281, 540)));
}

TEST(Projection, TheQuickTestPassesEveryLineInSightAndFewOthers) {
    std::mt19937 random(1);
    const auto between = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
    int in_sight = 0;
    int passed = 0;
    for (int round = 0; round < 5000; ++round) {
        Pose pose = LookingDown(between(21, 120), between(1, 100));
        pose.platform = {between(-3, 3), 0, between(-0.08, 0.08)};
        pose.reference_height = between(-400, 400);
        const ARView view(kFrame, pose, kPicture);
        const GeoPosition from = Away(between(0, 360), between(0, 3000));
        const GeoPosition to{from.latitude + between(-0.003, 0.003), from.longitude + between(-0.003, 0.003)};
        Eigen::AlignedBox2d bounds(Eigen::Vector2d(from.latitude, from.longitude));
        bounds.extend(Eigen::Vector2d(to.latitude, to.longitude));

        passed += view.MayShow(bounds);
        if (view.ProjectLine(std::vector{from, to}).empty()) continue;
        ++in_sight;
        // MayShow may err in one direction: it may pass a line that ProjectLine then drops, but
        // not reject one that ProjectLine shows.
        ASSERT_TRUE(view.MayShow(bounds)) << "round " << round;
    }
    // With too few visible lines the assertion in the loop would prove little. With 300 in sight,
    // fewer than 450 may pass the quick test.
    EXPECT_GT(in_sight, 200);
    EXPECT_LT(passed, in_sight * 3 / 2);
}

TEST(Projection, FarPointsDoNotPileUpOnTheHorizon) {
    const ARView view(kFrame, LookingDown(25, 100), kPicture);
    // From 1000 m the horizon is about 113 km away, so 20 km is in sight and 200 km lies beyond
    // the curve of the Earth.
    EXPECT_NE(view.ProjectPoint(Away(0, 20'000)), std::nullopt);
    EXPECT_EQ(view.ProjectPoint(Away(0, 200'000)), std::nullopt);
}

TEST(Projection, LeavesOutWhatHasNoFinitePlace) {
    Pose on_the_ground = LookingDown();
    on_the_ground.reference_height = 1000;
    const std::vector<GeoPosition> near{{30, 120}, {30.001, 120.001}};
    // In turn: a frame without size, a field of view of zero, and a camera at the height of the
    // ground.
    for (const ARView& view : {ARView({}, LookingDown(), kPicture), ARView(kFrame, LookingDown(90, 0), kPicture),
                               ARView(kFrame, on_the_ground, kPicture)}) {
        EXPECT_EQ(view.ProjectPoint(near[1]), std::nullopt);
        EXPECT_THAT(view.ProjectLine(near), testing::IsEmpty());
    }
    const ARView view(kFrame, LookingDown(21), kPicture);
    EXPECT_EQ(view.ProjectPoint({std::nan(""), 120}), std::nullopt);
    EXPECT_THAT(view.ProjectLine(std::vector<GeoPosition>{{30.01, 120}, {INFINITY, 120}}), testing::IsEmpty());
}

TEST(Georeference, FindsTheGroundAgainFromItsImage) {
    const GeoCamera camera(kFrame, LookingDown(50));
    const Spatial::Points place = Eigen::Vector3d(30.01, 120.002, 0);
    EXPECT_LT((camera.PixelToGeodetic(camera.GeodeticToPixel(place)) - place).norm(), 1e-9);
    EXPECT_TRUE(camera.PixelToGeodetic(Eigen::Vector3d(100, 0, 0)).hasNaN()) << "the sky";
}

TEST(Georeference, KnowsEveryAxisConvention) {
    using enum Spatial::AxisConvention;
    const struct {
        Spatial::AxisConvention convention;
        Eigen::Vector3d bottom_left;
        Eigen::Vector3d forward;
        double tilt;
    } cases[] = {{RightDownForward, {-2, 1, -1}, {0, 0, 1}, 0},
                 {UpLeftBack, {-1, 2, 1}, {0, 0, -1}, 30},
                 {DownRightBack, {1, -2, 1}, {0, 0, -1}, 30},
                 {RightUpBack, {-2, -1, 1}, {0, 0, -1}, 30}};
    // Yaw 1 radian and pitch -60 degrees give a unit vector: the horizontal share is cos(60) =
    // 1/2, split by the yaw into north and east, and the downward share is sin(60) = sqrt(3) / 2.
    const Eigen::Vector3d north_east_down(std::cos(1) / 2, std::sin(1) / 2, std::sqrt(3) / 2);
    const Eigen::Vector3d east_north_up(north_east_down.y(), north_east_down.x(), -north_east_down.z());
    for (const auto& c : cases) {
        Spatial::DirectGeoreferenceData chain(c.convention);
        chain.SetGimbalAttitude({.yaw = 1, .pitch = -60 * kRadiansPerDegree});
        // A frustum of 4 by 2 has its corners 2 and 1 from the axis; the conventions differ in
        // which component holds them and in the signs.
        EXPECT_EQ(chain.Frustum(4, 2).col(1), c.bottom_left);
        EXPECT_NEAR(chain.TiltAngle() / kRadiansPerDegree, c.tilt, 1e-9);
        EXPECT_TRUE((chain.GetCameraToWorld() * c.forward).isApprox(north_east_down));
        EXPECT_TRUE((chain.GetComposed() * c.forward).isApprox(east_north_up));
        EXPECT_TRUE(chain.PixelsToRays(-2 * north_east_down, c.forward).isApprox(-north_east_down));
    }
}

}  // namespace
}  // namespace ZEL::Motion
