#pragma once

#include <cstdint>
#include <optional>

#include <zel/types.h>

namespace ZEL {

/// The operator's choices for one picture's flight display. Any values are safe.
struct OSDOptions {
    ZELLanguage language = ZELLanguage::Chinese;
    ZELOSDOperator osd_operator = ZELOSDOperator::FollowAircraft;
    OSDCoordinateSystem coordinate_system = OSDCoordinateSystem::WGS84;
    /// The picture that fills the canvas (1 major, 2 sub), when the operator overrides the aircraft's layout.
    std::optional<int> box_channel;
    /// 1 to 15 is a mask of the classes person, auto, boat and fire; 0 and above 15 show all detections, below 0 none.
    int detection_filter = 0;
    /// Only the overlays, the markers and the logo.
    bool overlays_only = false;
    /// Masks the position: seconds of arc, the satellite count and the PDOP show as 0.
    bool whole_seconds = false;
    bool ir_temperatures = false;
    /// Turns the target boxes anticlockwise while the aircraft corrects roll [1e-4 rad].
    int16_t box_rotation = 0;
};

}  // namespace ZEL
