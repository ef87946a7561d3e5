#pragma once

#include <chrono>
#include <memory>

#include "dirododiz/display/zel_composer.h"
#include "zelrenderer/zel_renderer_drawing.h"

namespace ZEL {

/// The word "Loading" with dots that wander from its right to its left. The composer's thread uses it.
class LoadingScreen {
public:
    static constexpr std::chrono::milliseconds kFrameTime{500};

    explicit LoadingScreen(Composer& composer);

    /// Shows the next frame in the window.
    void Advance(ZELLanguage language);

private:
    Composer& _Composer;
    Composer::Texture _Canvas;
    std::shared_ptr<Render::VTextFormat> _Text;
    int _Frame = 0;
};

}  // namespace ZEL
