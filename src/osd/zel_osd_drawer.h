#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <zel/metadata.h>

#include "osd/zel_osd_layout.h"
#include "osd/zel_osd_options.h"
#include "osd/zel_osd_painter.h"
#include "spatial/zel_fmv_overlay.h"
#include "zelrenderer/zel_renderer_video.h"

namespace ZEL {

/// Draws the flight display over the renderer's current target, a canvas of 1920 x 1080. It is used by the thread that
/// uses its renderer.
class OSDDrawer {
public:
    /// Throws what the renderer's factories throw.
    static std::shared_ptr<OSDDrawer> Create(std::shared_ptr<Render::VRenderer> renderer);

    /// The records are copied, and shown until others come. Null is ignored.
    void SetFramePos(const FramePosRecord* record);
    void SetMetaData(const MetaDataBasicRecord* record);

    /// Overlays lie under the display, in the order of their addition.
    void AddOverlay(std::shared_ptr<Motion::FMVOverlay> overlay);

    /// The next ten pictures get a red frame.
    void StartSnapshotFlash();

    /// Draws one picture's display, in a drawing bracket of its own. No content of a record makes it throw.
    void Draw(const OSDOptions& options);

    /// Draws the banner for a stream without pictures, in a drawing bracket of its own.
    void DrawStreamInterrupt(ZELLanguage language);

private:
    explicit OSDDrawer(std::shared_ptr<Render::VRenderer> renderer);
    void _DrawOverlays(const FramePosRecord& pos);

    std::shared_ptr<Render::VRenderer> _Renderer;
    OSD::Painter _Painter;
    OSD::DisplayLayout _Layout;
    std::vector<std::shared_ptr<Motion::FMVOverlay>> _Overlays;
    std::optional<FramePosRecord> _FramePos;
    std::optional<MetaDataBasicRecord> _MetaData;
    int _FlashesLeft = 0;
};

}  // namespace ZEL
