/// The road of a 1080p picture through the renderer into a window. The display server's own time shows as wall time.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "platform/graphics/convert.h"
#include "platform/graphics/shared_picture.h"
#include "support/x_server.h"
#include "zelrenderer/zel_renderer_drawing.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL::Render {
namespace {

constexpr VSize kCanvas{1920, 1080};
// The number of output textures that take turns when the pictures also go to an encoder.
constexpr int kPoolSize = 5;

struct Scene {
    bool from_memory = false;  ///< Uploaded in three planes, as from a file, rather than shared by a decoder.
    double angle = 0;
    VRect zoom{0, 0, kCanvas.width, kCanvas.height};
    uint16_t brightness = 255;
    bool defog = false;
    bool display = false;  ///< Panels, scales and ninety changing lines.
    bool output = false;   ///< Every picture goes to an encoder's texture too.
    VSize window = kCanvas;
};

// Each shared texture has its own pair, which goes along with every access to it.
struct Keys {
    uint64_t acquire = 0;
    uint64_t release = 1;
};

/// As much as the full flight display draws.
class Overlay {
public:
    explicit Overlay(const std::shared_ptr<VRenderer>& renderer)
        : _Text(VTextFormat::CreateInstance(renderer, {L"Times New Roman", L"zh-CN", 15})),
          _Shapes(VGeometric::CreateInstance(renderer)),
          _Panel(VBitmap::CreateInstance(renderer, {0, 0, 0, 255, 1250, 170})) {
        const auto white = VColorBrush::CreateInstance(renderer, {1, 1, 1, 1});
        _Text->SetColorBrush(white);
        _Shapes->SetColorBrush(white);
    }

    void Draw(int frame) const {
        _Panel->DrawBitmap({90, 3, 1250, 320}, 0.5);
        _Panel->DrawBitmap({1495, 730, 415, 275}, 0.5);
        for (int line = 0; line < 90; ++line) {
            const std::wstring label = line % 2 == 0 ? L"Ground speed：" : L"飞行高度: ";
            _Text->DrawText(label + std::to_wstring(frame * 37 + line * 1009) + L"m",
                            {100 + line / 15 * 200, 10 + line % 15 * 20, 1350, 130});
        }
        for (int tick = 0; tick < 60; ++tick) _Shapes->DrawLine({300 + 20 * tick, 1040}, {300 + 20 * tick, 1055}, 2);
        _Shapes->DrawEllipse({1800, 500}, 80, 80, 2);
    }

private:
    std::shared_ptr<VTextFormat> _Text;
    std::shared_ptr<VGeometric> _Shapes;
    std::shared_ptr<VBitmap> _Panel;
};

class Road {
public:
    explicit Road(const Scene& scene) : _Scene(scene), _Window(scene.window.width, scene.window.height) {
        const Platform::View planes = _Decoded.Write();
        // A pattern that wraps at 256. One and a half bytes a pixel make 3,110,400 bytes, written
        // in one go from the first plane, so this relies on the three planes lying together
        // without gaps.
        std::generate_n(planes.data[0], kCanvas.width * kCanvas.height * 3 / 2, [n = 0U]() mutable { return n += 7; });
        for (int i = 0; i < (scene.output ? kPoolSize : 1); ++i) {
            _Outputs.emplace_back(_MakeTexture(PixelFormat::BGRA, VTextureAccess::TARGET_SHARED), Keys{});
        }
    }

    // Composes one picture on a canvas, with the video first and the display over it, then draws
    // the canvas into the window and presents it. With `output`, the canvas is copied to its
    // shared texture last.
    void ShowNext() {
        // Without `output` there is one canvas and the index is always 0. With it, the five take
        // turns.
        auto& [canvas, keys] = _Outputs[++_Frame % _Outputs.size()];
        _Upload();
        _Video->SetColorMod(_Scene.brightness, _Scene.brightness, _Scene.brightness, _Scene.brightness);
        if (_Scene.defog) _Video->Defog();
        _Renderer->SetRenderTarget(canvas);
        _Renderer->RenderClear();
        _Renderer->RenderCopyEx(_Video, _Scene.zoom, {}, _Scene.angle);
        if (_Scene.display) {
            // The scope ends with this block, before the render target changes.
            const DrawScope scope(*_Renderer);
            _Overlay.Draw(_Frame);
        }
        _Renderer->SetRenderTarget(nullptr);
        _Renderer->RenderClear();
        _Renderer->RenderCopyEx(canvas, {}, {});
        _Renderer->Present();
        if (_Scene.output) canvas->CopyToShared(keys.acquire, keys.release);
    }

private:
    std::shared_ptr<VTexture> _MakeTexture(PixelFormat format, VTextureAccess access) const {
        return VTexture::CreateInstance(_Renderer, {format, access, kCanvas.width, kCanvas.height});
    }

    // Brings the same decoded picture in by one of two ways: straight from its three planes, or
    // through the shared picture.
    void _Upload() {
        const Platform::ConstView in = _Decoded.Read();
        if (_Scene.from_memory) {
            return _Video->UpdateYUV({}, in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2], in.stride[2]);
        }
        // Stands in for the decoder: converts I420 to NV12 inside the shared picture, and this
        // cost is part of the measured time. It must come before `ProcessFromShared`, which takes
        // the result over.
        _Shared->Access(_Keys.acquire, _Keys.release, {},
                        [&](Platform::Picture& picture) { Platform::Converter().Convert(in, picture.Overwrite()); });
        _Video->ProcessFromShared(_Keys.acquire, _Keys.release);
    }

    // The members depend on each other in this order: the window needs the server, the renderer
    // the window, and `_Video` the scene, the renderer and the shared picture.
    const Scene _Scene;
    const Test::XServer _Server;
    const Test::XWindow _Window;
    const std::shared_ptr<VRenderer> _Renderer = VRenderer::CreateInstance(_Window.Handle(), 0);
    const Overlay _Overlay{_Renderer};

    Platform::Picture _Decoded{Platform::PixelFormat::I420, kCanvas.width, kCanvas.height};
    const std::shared_ptr<Platform::SharedPicture> _Shared =
        Platform::SharedPicture::Create(Platform::PixelFormat::Nv12, kCanvas.width, kCanvas.height);
    Keys _Keys;
    const std::shared_ptr<VTexture> _Video = _Scene.from_memory
                                                 ? _MakeTexture(PixelFormat::IYUV, VTextureAccess::STREAMING)
                                                 : VTexture::CreateInstance(_Renderer, _Shared->Handle());
    std::vector<std::pair<std::shared_ptr<VTexture>, Keys>> _Outputs;
    int _Frame = 0;
};

/// A picture that was allocated anew for each frame would show here.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void Render(benchmark::State& state, const Scene& scene) {
    Road road(scene);
    // Twenty pictures, so each of the five outputs has been used four times before the counting
    // starts and first-time allocations stay out of it.
    for (int i = 0; i < 4 * kPoolSize; ++i) road.ShowNext();

    const long faults = PageFaults();
    for ([[maybe_unused]] auto iteration : state) road.ShowNext();
    // The library divides by the iterations: 400 faults in 200 pictures show as 2.
    state.counters["new_pages"] = {1.0 * (PageFaults() - faults), benchmark::Counter::kAvgIterations};
}

// Each scene names only what differs from the defaults in `Scene`. The zoomed part, 1120 x 630,
// keeps the picture's 16:9 shape.
constexpr std::pair<const char*, Scene> kScenes[] = {
    {"live", {}},
    {"live+display", {.display = true}},
    {"live+display+output", {.display = true, .output = true}},
    {"live+rotation", {.angle = 30}},
    {"live+zoom", {.zoom = {400, 225, 1120, 630}}},
    {"live+brightness", {.brightness = 400}},
    {"live+defog", {.defog = true}},
    {"live+smaller_window", {.window = {1600, 900}}},
    {"file", {.from_memory = true}},
    {"file+slant", {.from_memory = true, .angle = 2}},
    {"file+rotation", {.from_memory = true, .angle = 30}},
    {"file+zoom", {.from_memory = true, .zoom = {400, 225, 1120, 630}}},
};

// Only the initialiser's effect counts: it runs before `main` and registers a benchmark for each
// scene, such as "Render/live+zoom".
[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [name, scene] : kScenes) {
        benchmark::RegisterBenchmark(("Render/" + std::string(name)).c_str(), Render, scene)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->Iterations(200);
    }
    return true;
}();

}  // namespace
}  // namespace ZEL::Render
