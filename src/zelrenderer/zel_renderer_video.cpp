/*
 * Makes the one concrete renderer behind the interface and answers questions about rectangles.
 */
#include "zelrenderer/zel_renderer_video.h"

#include "zelrenderer/zel_renderer_video_d3d11.h"

namespace ZEL::Render {

std::shared_ptr<VRenderer> VRenderer::CreateInstance(WindowHandle window, int adapter_index) {
    return std::make_shared<VRendererD3D11>(window, adapter_index);
}

bool VRenderer::IntersectRect(const VRect& a, const VRect& b, VRect& result) {
    const VRect common = Platform::Intersection(a, b);
    // An empty overlap keeps the old position of `result` and zeroes its size; `common` is
    // computed first, so `result` may alias an input.
    result = common.Empty() ? VRect{result.x, result.y, 0, 0} : common;
    return !common.Empty();
}

bool VRenderer::HasIntersection(const VRect& a, const VRect& b) {
    return !Platform::Intersection(a, b).Empty();
}

}  // namespace ZEL::Render
