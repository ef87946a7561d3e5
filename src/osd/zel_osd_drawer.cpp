/*
 * Holds the latest records and paints them in layers: enabled overlays, then the layout's items,
 * then the flash frame on top. Until a position record arrives the first two are left out, but a
 * flash is still painted and counted down.
 */
#include "osd/zel_osd_drawer.h"

namespace ZEL {
namespace {

constexpr int kFlashPictures = 10;
constexpr OSD::Box kFlashFrame{kCanvas, 10, OSD::Colour::Red};

// Turns the record's scaled integers into real units: a heading of 900000 becomes 90 degrees, and
// an altitude of 12345 becomes 123.45.
Pose PoseOf(const FramePosRecord& pos) {
    return {
        .platform = {pos.heading * 1e-4, pos.pitch * 1e-4, pos.roll * 1e-4},
        .position = {pos.latitude * 1e-7, pos.longitude * 1e-7, pos.altitude * 0.01},
        .gimbal = {pos.gimbal_frame_pan * 1e-4, pos.gimbal_frame_tilt * 1e-4, 0},
        .horizontal_fov = pos.horizontal_fov * 1e-4,
        .reference_height = static_cast<double>(pos.target_height),
    };
}

}  // namespace

std::shared_ptr<OSDDrawer> OSDDrawer::Create(std::shared_ptr<Render::VRenderer> renderer) {
    // The constructor is private, so `std::make_shared` could not call it.
    return std::shared_ptr<OSDDrawer>(new OSDDrawer(std::move(renderer)));
}

// The parameter is moved from first, so the painter has to take the member. This relies on
// `_Renderer` being declared before `_Painter`.
OSDDrawer::OSDDrawer(std::shared_ptr<Render::VRenderer> renderer)
    : _Renderer(std::move(renderer)), _Painter(_Renderer) {}

void OSDDrawer::SetFramePos(const FramePosRecord* record) {
    if (record) _FramePos = *record;
}

void OSDDrawer::SetMetaData(const MetaDataBasicRecord* record) {
    if (record) _MetaData = *record;
}

void OSDDrawer::AddOverlay(std::shared_ptr<Motion::FMVOverlay> overlay) {
    _Overlays.push_back(std::move(overlay));
}

void OSDDrawer::StartSnapshotFlash() {
    // Sets the count rather than adding to it, so a second snapshot during a flash starts the ten
    // again.
    _FlashesLeft = kFlashPictures;
}

void OSDDrawer::Draw(const OSDOptions& options) {
    // Has to outlive all the painting below; the bracket closes when the function is left, by an
    // exception too.
    const Render::DrawScope scope(*_Renderer);
    if (_FramePos) {
        _DrawOverlays(*_FramePos);
        const OSD::Frame frame{*_FramePos, _MetaData ? &*_MetaData : nullptr, options};
        for (const OSD::Item& item : _Layout.Next(frame)) _Painter.Paint(item);
    }
    if (_FlashesLeft > 0) {
        --_FlashesLeft;
        _Painter.Paint(kFlashFrame);
    }
}

void OSDDrawer::DrawStreamInterrupt(ZELLanguage language) {
    const Render::DrawScope scope(*_Renderer);
    _Painter.Paint(OSD::StreamInterruptBanner(language));
}

void OSDDrawer::_DrawOverlays(const FramePosRecord& pos) {
    for (const auto& overlay : _Overlays) {
        if (overlay->IsEnabled()) overlay->Draw(_Renderer, kCanvas, PoseOf(pos));
    }
}

}  // namespace ZEL
