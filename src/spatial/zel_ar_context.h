#pragma once

#include <memory>
#include <string>

#include "spatial/zel_ar_map.h"
#include "spatial/zel_ar_overlay.h"

namespace ZEL::Motion {

/// The AR overlay's map and camera, which never change once they are read.
class ARContext {
public:
    ARContext(const std::string& vector_path, const std::string& camera_path, const std::string& style_path);

    void Draw(const std::shared_ptr<Render::VRenderer>& renderer, Render::VSize picture, const Pose& pose,
              const ARSettings& settings) const;

private:
    ARMap _Map;
    FrameSize _Frame;
};

}  // namespace ZEL::Motion
