#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <zel/types.h>

#include "platform/ffmpeg.h"
#include "zelcommon/zel_thread.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {

/// The files of the AR overlay. There is no overlay unless all three are named.
struct ArFiles {
    std::string camera_config;
    std::string vector;
    std::string style;
};

struct ArColor {
    bool overridden = false;
    std::string text;  ///< "#RRGGBBAA"
};

struct ArStyle {
    bool show_name = false;
    bool show_line = false;
    bool show_point = false;
    ArColor name_color;
    ArColor line_color;
    ArColor point_color;
};

/// How the host wants the picture shown.
struct DisplayOptions {
    std::string uav_id;
    AVRational aspect_ratio{1, 1};  ///< Stretches the canvas in the window; 1:1 unless both parts are positive.
    uint16_t brightness = 255;      ///< Multiplies the major picture by this / 255.
    bool defog = false;
    uint32_t layout_override = 0;  ///< As `Player::SetLayoutOverride` takes it.
    ZELScrewSlantCorrectionType screw_slant_correction = ZELScrewSlantCorrectionType::FollowAircraft;
    ZELLanguage language = ZELLanguage::Chinese;
    ZELOSDOperator osd_operator = ZELOSDOperator::FollowAircraft;
    OSDCoordinateSystem coordinate_system = OSDCoordinateSystem::WGS84;
    uint32_t detection_filter = 0;
    bool overlays_only = false;
    bool position_mask = false;
    bool hide_interrupt_screen = false;
    uint32_t max_major_frame_rate = 0;  ///< A limit only from 1 to 49.
    ArFiles ar_files;                   ///< Read once, when the composer is made.
    ArStyle ar_style;
};

/// Zoom and drag requests, in canvas points.
struct ZoomRequest {
    int direction = 0;  ///< 1 or more zooms in.
    int x = 0;
    int y = 0;
};

struct DragRequest {
    int from_x = 0;
    int from_y = 0;
    int to_x = 0;
    int to_y = 0;
};

/// Carries the host's settings and one-shot requests to the thread that draws. Any thread may call any operation, and
/// none waits for a picture. A new request replaces one of its kind that has not been served yet.
class DisplaySettings {
public:
    explicit DisplaySettings(DisplayOptions options = {}) : _Options(std::move(options)) {}

    DisplayOptions Get() const { return _Options.Get(); }
    /// One option: `Get(&DisplayOptions::language)`.
    template <typename T>
    T Get(T DisplayOptions::*option) const {
        return _Options.With([&](const DisplayOptions& options) { return options.*option; });
    }

    template <typename T>
    void Set(T DisplayOptions::*option, std::type_identity_t<T> value) {
        _Options.With([&](DisplayOptions& options) { options.*option = std::move(value); });
        ++_Revision;
    }
    template <typename T>
    void Set(T ArStyle::*option, std::type_identity_t<T> value) {
        _Options.With([&](DisplayOptions& options) { options.ar_style.*option = std::move(value); });
        ++_Revision;
    }

    void RequestResize();
    void RequestZoom(ZoomRequest request);
    void RequestDrag(DragRequest request);

    /// Each gives the waiting request once.
    bool TakeResize() { return _Resize.exchange(false); }
    std::optional<ZoomRequest> TakeZoom() { return _Zoom.Exchange(std::nullopt); }
    std::optional<DragRequest> TakeDrag() { return _Drag.Exchange(std::nullopt); }

    /// Rises after every change and request. Read it before drawing: while it stays, the same picture looks the same.
    uint64_t Revision() const { return _Revision; }

private:
    Guarded<DisplayOptions> _Options;
    std::atomic<bool> _Resize = false;
    Guarded<std::optional<ZoomRequest>> _Zoom;
    Guarded<std::optional<DragRequest>> _Drag;
    std::atomic<uint64_t> _Revision = 0;
};

}  // namespace ZEL
