/*
 * Draws the video pictures and the flight display on a canvas texture and shows that canvas in the
 * window. `TakeMetadata` refreshes `_Records`, which decide the layout and rotation and feed the
 * drawer, so it comes before the `Compose` of the same picture. `Compose` draws the pictures first
 * and the display over them. On the way `_DrawMajor` and `_DrawSub` note in `_View` which picture
 * fills the canvas. Zoom, drag and resize requests are taken out of `_Settings` and served once.
 */
#include "dirododiz/display/zel_composer.h"

#include <cmath>

#include "osd/zel_osd_drawer.h"
#include "spatial/zel_ar_overlay.h"

namespace ZEL {
namespace {

constexpr uint8_t kInsetHidden = 2;
constexpr int kMajorBoxChannel = 1;
constexpr int kSubBoxChannel = 2;

std::shared_ptr<Motion::FMVOverlay> MakeArOverlay(const ArFiles& files) {
    if (files.vector.empty() || files.camera_config.empty() || files.style.empty()) return nullptr;
    return std::make_shared<Motion::AROverlay>(files.vector, files.camera_config, files.style);
}

void ApplyArStyle(Motion::FMVOverlay& overlay, const ArStyle& style) {
    // Takes the color by reference, because the pointer it returns leads into `style`; a copy's
    // text would be gone on return. Null stands for an empty text.
    const auto text = [](const ArColor& color) { return color.text.empty() ? nullptr : color.text.c_str(); };
    overlay.SetShowName(style.show_name);
    overlay.SetShowLine(style.show_line);
    overlay.SetShowPoint(style.show_point);
    overlay.SetNameColor(style.name_color.overridden, text(style.name_color));
    overlay.SetLineColor(style.line_color.overridden, text(style.line_color));
    overlay.SetPointColor(style.point_color.overridden, text(style.point_color));
}

/// The target boxes follow the operator's layout, where that replaces the aircraft's.
std::optional<int> BoxChannel(uint32_t layout_override, bool has_sub) {
    // No value leaves the choice to the drawer. With a sub picture and an override, the boxes go
    // with the picture that fills the canvas: `MajorWithInset` gives 1, and `SubWithInset` gives
    // 2.
    if (!has_sub || layout_override == 0) return std::nullopt;
    const bool major_fills_canvas = layout_override == static_cast<uint32_t>(Layout::MajorWithInset) ||
                                    layout_override == static_cast<uint32_t>(Layout::MajorOnly);
    return major_fills_canvas ? kMajorBoxChannel : kSubBoxChannel;
}

// Gives 0 when the correction is off, and also for NaN or infinity, so that such an angle from the
// records does not reach the renderer.
double Rotation(const ExternalUseParameter& wanted, ZELScrewSlantCorrectionType correction) {
    const double degrees = wanted.rotation_degrees;
    return correction == ZELScrewSlantCorrectionType::Off || !std::isfinite(degrees) ? 0 : degrees;
}

}  // namespace

// Members are initialized in the order of their declaration in the class. `_Renderer` must stay
// ahead of `_OsdDrawer` and `_View`, which use it here.
Composer::Composer(WindowHandle window, int device_index, DisplaySettings& settings)
    : _Settings(settings),
      _Renderer(Render::VRenderer::CreateInstance(window, device_index)),
      _OsdDrawer(OSDDrawer::Create(_Renderer)),
      _ArOverlay(MakeArOverlay(settings.Get(&DisplayOptions::ar_files))),
      _View{.window = _Renderer->GetOutputSize()} {
    if (_ArOverlay) _OsdDrawer->AddOverlay(_ArOverlay);
}

Composer::Texture Composer::CreateCanvas() const {
    return Render::VTexture::CreateInstance(
        _Renderer, {Render::PixelFormat::BGRA, Render::VTextureAccess::TARGET, kCanvas.w, kCanvas.h});
}

Composer::Intake Composer::TakeMetadata(const SharedBuffer& metadata) {
    _Records.SetUavId(_Settings.Get(&DisplayOptions::uav_id));
    Intake intake{.metadata = _Records.Update(metadata)};

    const FramePosRecord* position = _Records.FramePos();
    const MetaDataBasicRecord* basic = _Records.MetaDataBasic();
    _OsdDrawer->SetFramePos(position);
    _OsdDrawer->SetMetaData(basic);
    if (position && basic) {
        // Without detections the event is 0, whatever the record says: an `event_value` of 7 with
        // a count of 0 gives 0, and with a count of 3 gives 7. No event at all means that a record
        // is still missing.
        const bool has_detections = basic->detection_list_valid == 1 && basic->detection_count > 0;
        intake.event = has_detections ? static_cast<int>(position->event_value) : 0;
    }
    return intake;
}

void Composer::Compose(const Texture& canvas, const Texture& major, const Texture& sub) {
    // One copy serves the whole canvas, so a setting changed from another thread meanwhile cannot
    // show in half of it.
    const DisplayOptions options = _Settings.Get();
    // Set on the texture, so it holds for the major picture at full size and as an inset; the sub
    // picture keeps its own brightness.
    major->SetColorMod(options.brightness, options.brightness, options.brightness, options.brightness);
    _Clear(canvas);
    _DrawPictures(canvas, major, sub, options);
    _DrawDisplay(options, sub != nullptr);
}

void Composer::ComposeInterrupted(const Texture& canvas, bool with_notice) {
    _Clear(canvas);
    if (with_notice) _OsdDrawer->DrawStreamInterrupt(_Settings.Get(&DisplayOptions::language));
}

void Composer::StartSnapshotFlash() {
    _OsdDrawer->StartSnapshotFlash();
}

void Composer::Present(const Texture& canvas) {
    _Renderer->SetRenderTarget(nullptr);
    if (_Settings.TakeResize()) {
        _Renderer->OnWindowSizeChanged();
        // Must follow the renderer's own update, and comes before the viewport below is fitted to
        // the new size.
        _View.window = _Renderer->GetOutputSize();
    }
    _Renderer->RenderClear();
    const AVRational aspect_ratio = _Settings.Get(&DisplayOptions::aspect_ratio);
    _Renderer->RenderCopyEx(canvas, std::nullopt, FitViewport(_View.window, kCanvasSize, aspect_ratio));
    _Renderer->Present();
}

void Composer::ClearWindow() {
    _Clear(nullptr);
    _Renderer->Present();
}

void Composer::_DrawPictures(const Texture& canvas, const Texture& major, const Texture& sub,
                             const DisplayOptions& options) {
    const ExternalUseParameter wanted = _Records.ExternalUse() ? *_Records.ExternalUse() : ExternalUseParameter{};
    const double rotation = Rotation(wanted, options.screw_slant_correction);
    // The branches that draw `sub` do not test it, so `ChooseLayout` must pick them only when
    // there is one. Until an external-use record has come, the defaults of `ExternalUseParameter`
    // count.
    switch (ChooseLayout(wanted.layout, options.layout_override, sub != nullptr)) {
        case Layout::SubOnly:
            _DrawSub(sub, rotation);
            break;
        case Layout::MajorWithInset:
            _DrawMajor(canvas, major, rotation, options.defog);
            if (wanted.inset_mode != kInsetHidden) _Renderer->RenderCopyEx(sub, std::nullopt, kSubInset, rotation);
            break;
        case Layout::SubWithInset:
            _DrawSub(sub, rotation);
            // The inset shows the whole major picture, without zoom or defogging.
            _Renderer->RenderCopyEx(major, std::nullopt, kMajorInset, rotation);
            break;
        case Layout::MajorOnly:
            _DrawMajor(canvas, major, rotation, options.defog);
            break;
    }
}

void Composer::_DrawMajor(const Texture& canvas, const Texture& major, double rotation, bool defog) {
    _View.sub.reset();
    const Platform::Size size = major->GetSize();
    const Platform::Rect shown = FitViewport(kCanvasSize, size);
    if (_ZoomConfined) _Zoom.Confine(size);
    // Requests are taken only here, so they wait while the sub picture fills the canvas. Confining
    // comes first, as the size may change from one picture to the next.
    if (const auto zoom = _Settings.TakeZoom()) _Zoom.Zoom(*zoom, shown);
    if (const auto drag = _Settings.TakeDrag()) _Zoom.Drag(*drag, shown);

    // A `SHARED` picture is defogged before it is copied, any other one on the canvas afterwards.
    // The latter works because the canvas holds only the major picture at this point: the inset
    // and the flight display must be drawn later, or they would be defogged too.
    const bool in_place = major->GetAccess() == Render::VTextureAccess::SHARED;
    if (defog && in_place) major->Defog();
    _Renderer->RenderCopyEx(major, _Zoom.SourceRect(size), shown, rotation);
    if (defog && !in_place) canvas->Defog();
}

void Composer::_DrawSub(const Texture& sub, double rotation) {
    _View.sub = sub->GetSize();
    _Renderer->RenderCopyEx(sub, std::nullopt, FitViewport(kCanvasSize, *_View.sub), rotation);
}

void Composer::_DrawDisplay(const DisplayOptions& options, bool has_sub) {
    if (_ArOverlay) ApplyArStyle(*_ArOverlay, options.ar_style);
    _OsdDrawer->Draw({.language = options.language,
                      .osd_operator = options.osd_operator,
                      .coordinate_system = options.coordinate_system,
                      .box_channel = BoxChannel(options.layout_override, has_sub),
                      .detection_filter = static_cast<int>(options.detection_filter),
                      .overlays_only = options.overlays_only,
                      .whole_seconds = options.position_mask});
}

// Leaves `target` set, and the drawing that follows in `Compose` relies on that. Null means the
// window.
void Composer::_Clear(const Texture& target) {
    _Renderer->SetRenderTarget(target);
    _Renderer->RenderClear();
}

}  // namespace ZEL
