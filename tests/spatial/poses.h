#pragma once

#include "spatial/zel_pose.h"

namespace ZEL {

/// 1000 m above ground at 30 N, 120 E, heading north, with the camera `depression` degrees below the horizon.
constexpr Pose LookingDown(double depression = 90, double field_of_view = 60) {
    return {.position = {30, 120, 1000},
            .gimbal = {.pitch = -depression * kRadiansPerDegree},
            .horizontal_fov = field_of_view * kRadiansPerDegree};
}

}  // namespace ZEL
