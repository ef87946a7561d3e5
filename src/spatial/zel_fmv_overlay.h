#pragma once

#include <atomic>
#include <memory>

#include "spatial/zel_pose.h"
#include "zelrenderer/zel_renderer_video.h"

namespace ZEL::Motion {

/// Something drawn over the picture, under the flight display. One thread at a time draws it; any thread may call the
/// other operations meanwhile, and the next picture shows their effect.
class FMVOverlay {
public:
    virtual ~FMVOverlay() = default;

    /// The flight display skips an overlay that is not enabled.
    bool IsEnabled() const { return _Enabled; }
    void SetEnabled(bool enabled) { _Enabled = enabled; }

    virtual bool GetShowName() const = 0;
    virtual void SetShowName(bool show) = 0;
    virtual bool GetShowPoint() const = 0;
    virtual void SetShowPoint(bool show) = 0;
    virtual bool GetShowLine() const = 0;
    virtual void SetShowLine(bool show) = 0;

    /// While `replace` is set, `colour` ("#RRGGBB" or "#RRGGBBAA") is used in place of the style's. The text is copied;
    /// null leaves the style's colour in use.
    virtual void SetNameColor(bool replace, const char* colour) = 0;
    virtual void SetPointColor(bool replace, const char* colour) = 0;
    virtual void SetLineColor(bool replace, const char* colour) = 0;

    virtual int GetKind() const = 0;

    /// Draws over a picture of the size of `target`, inside the renderer's drawing bracket.
    virtual void Draw(const std::shared_ptr<Render::VRenderer>& renderer, const Render::VRect& target,
                      const Pose& pose) = 0;

private:
    std::atomic<bool> _Enabled = true;
};

}  // namespace ZEL::Motion
