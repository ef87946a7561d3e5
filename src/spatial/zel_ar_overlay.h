#pragma once

#include <memory>
#include <optional>
#include <string>

#include "spatial/zel_fmv_overlay.h"
#include "zelcommon/zel_thread.h"

namespace ZEL::Motion {

class ARContext;

/// How the operator wants one kind of map feature drawn.
struct FeatureLook {
    bool shown = true;
    std::optional<std::string> colour;  ///< In place of the style's.
};

struct ARSettings {
    FeatureLook names;
    FeatureLook points;
    FeatureLook lines;
};

/// Draws the points, lines and names of a map where the camera sees them.
class AROverlay final : public FMVOverlay {
public:
    /// Reads the three files, which takes as long as the map is large, and writes a style table that is missing.
    /// No file makes it throw: without a usable map or camera it draws nothing.
    AROverlay(const std::string& vector_path, const std::string& camera_path, const std::string& style_path);
    ~AROverlay() override;

    bool GetShowName() const override;
    void SetShowName(bool show) override;
    bool GetShowPoint() const override;
    void SetShowPoint(bool show) override;
    bool GetShowLine() const override;
    void SetShowLine(bool show) override;
    void SetNameColor(bool replace, const char* colour) override;
    void SetPointColor(bool replace, const char* colour) override;
    void SetLineColor(bool replace, const char* colour) override;
    int GetKind() const override { return 0; }
    void Draw(const std::shared_ptr<Render::VRenderer>& renderer, const Render::VRect& target,
              const Pose& pose) override;

private:
    Guarded<ARSettings> _Settings;
    std::unique_ptr<ARContext> _Context;
};

}  // namespace ZEL::Motion
