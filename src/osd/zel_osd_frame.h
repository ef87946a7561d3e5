#pragma once

#include <algorithm>
#include <span>

#include <zel/metadata.h>

#include "osd/zel_osd_label.h"
#include "osd/zel_osd_options.h"

namespace ZEL::OSD {

/// All that one picture's display is worked out from.
struct Frame {
    const FramePosRecord& pos;
    const MetaDataBasicRecord* meta;  ///< Null until the aircraft has sent one.
    OSDOptions options;

    Speaker Say() const { return {options.language}; }
    /// Russian texts are the longest, and have wider panels.
    bool IsRussian() const { return options.language == ZELLanguage::Russian; }
    /// While the picture is turned to the north, the gimbal's own angles say nothing about it.
    bool IsNorthUp() const { return pos.roll_correction_mode == 2; }

    std::span<const DetectionEntry> Detections() const {
        if (!meta || meta->detection_list_valid != 1) return {};
        return {meta->detections, std::min(uint32_t{meta->detection_count}, kMaxListEntries)};
    }
    std::span<const IrTemperatureEntry> IrTemperatures() const {
        if (!meta) return {};
        return {meta->ir_temperatures, std::min(uint32_t{meta->ir_temperature_count}, kMaxListEntries)};
    }
};

}  // namespace ZEL::OSD
