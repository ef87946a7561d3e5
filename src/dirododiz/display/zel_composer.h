#pragma once

#include <memory>
#include <optional>

#include "dirododiz/display/zel_display_settings.h"
#include "dirododiz/display/zel_layout.h"
#include "dirododiz/display/zel_zoom_state.h"
#include "zelcommon/zel_metadata.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {

class OSDDrawer;
namespace Motion {
class FMVOverlay;
}

/// Makes the picture that the operator sees: lays the streams out on the canvas, draws the flight display and the AR
/// overlay over them, and fits the result into the window.
///
/// One thread at a time uses it, with `TakeMetadata`, `Compose` and `Present` for each picture. It calls nothing of the
/// host's, and throws what the renderer throws.
class Composer {
public:
    using Texture = std::shared_ptr<Render::VTexture>;

    /// What the host is to be told about one picture.
    struct Intake {
        PlainMetadata metadata;
        std::optional<int> event;  ///< None until the stream has brought a full record.
    };

    /// `window` may be 0. `settings` must outlive the composer. Reads the AR overlay's files.
    Composer(WindowHandle window, int device_index, DisplaySettings& settings);

    const std::shared_ptr<Render::VRenderer>& Renderer() const { return _Renderer; }
    const MetadataProcessor& Records() const { return _Records; }
    const WindowView& View() const { return _View; }

    /// Makes zoom and drag count in the major picture's own pixels instead of the canvas's.
    void ConfineZoomToPicture() { _ZoomConfined = true; }

    /// A render target of the canvas's size, for whoever does not draw into a `TexturePool`.
    Texture CreateCanvas() const;

    /// Takes in a picture's metadata bytes, which may be null. The records stay in force until others come.
    Intake TakeMetadata(const SharedBuffer& metadata);

    /// Draws one whole canvas, serving a waiting zoom and drag. `sub` is null while there is no sub picture.
    /// A `SHARED` major texture is defogged in place, so it must be filled anew for each call; others are not changed.
    void Compose(const Texture& canvas, const Texture& major, const Texture& sub);
    /// Blacks the canvas, with or without the notice that the stream is interrupted.
    void ComposeInterrupted(const Texture& canvas, bool with_notice);
    /// Marks the next few pictures, to tell the operator that a snapshot was saved.
    void StartSnapshotFlash();

    /// Shows a canvas in the window, serving a waiting resize.
    void Present(const Texture& canvas);
    void ClearWindow();

private:
    void _DrawPictures(const Texture& canvas, const Texture& major, const Texture& sub, const DisplayOptions& options);
    void _DrawMajor(const Texture& canvas, const Texture& major, double rotation, bool defog);
    void _DrawSub(const Texture& sub, double rotation);
    void _DrawDisplay(const DisplayOptions& options, bool has_sub);
    void _Clear(const Texture& target);

    DisplaySettings& _Settings;
    std::shared_ptr<Render::VRenderer> _Renderer;
    std::shared_ptr<OSDDrawer> _OsdDrawer;
    std::shared_ptr<Motion::FMVOverlay> _ArOverlay;  ///< Null unless configured.
    MetadataProcessor _Records;
    ZoomState _Zoom;
    bool _ZoomConfined = false;
    WindowView _View;
};

}  // namespace ZEL
