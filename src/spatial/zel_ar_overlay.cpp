#include "spatial/zel_ar_overlay.h"

#include "spatial/zel_ar_context.h"

namespace ZEL::Motion {
namespace {

using Kind = FeatureLook ARSettings::*;

void Show(Guarded<ARSettings>& guarded, Kind kind, bool show) {
    guarded.With([&](ARSettings& settings) { (settings.*kind).shown = show; });
}

void Colour(Guarded<ARSettings>& guarded, Kind kind, bool replace, const char* colour) {
    std::optional<std::string> text;
    if (replace && colour) text = colour;
    guarded.With([&](ARSettings& settings) { (settings.*kind).colour = std::move(text); });
}

}  // namespace

AROverlay::AROverlay(const std::string& vector_path, const std::string& camera_path, const std::string& style_path)
    : _Context(std::make_unique<ARContext>(vector_path, camera_path, style_path)) {}

AROverlay::~AROverlay() = default;

bool AROverlay::GetShowName() const {
    return _Settings.Get().names.shown;
}

void AROverlay::SetShowName(bool show) {
    Show(_Settings, &ARSettings::names, show);
}

void AROverlay::SetNameColor(bool replace, const char* colour) {
    Colour(_Settings, &ARSettings::names, replace, colour);
}

bool AROverlay::GetShowPoint() const {
    return _Settings.Get().points.shown;
}

void AROverlay::SetShowPoint(bool show) {
    Show(_Settings, &ARSettings::points, show);
}

void AROverlay::SetPointColor(bool replace, const char* colour) {
    Colour(_Settings, &ARSettings::points, replace, colour);
}

bool AROverlay::GetShowLine() const {
    return _Settings.Get().lines.shown;
}

void AROverlay::SetShowLine(bool show) {
    Show(_Settings, &ARSettings::lines, show);
}

void AROverlay::SetLineColor(bool replace, const char* colour) {
    Colour(_Settings, &ARSettings::lines, replace, colour);
}

void AROverlay::Draw(const std::shared_ptr<Render::VRenderer>& renderer, const Render::VRect& target,
                     const Pose& pose) {
    _Context->Draw(renderer, {target.w, target.h}, pose, _Settings.Get());
}

}  // namespace ZEL::Motion
