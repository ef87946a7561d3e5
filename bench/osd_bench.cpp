/// What the full flight display adds to a picture whose values all change. It should stay within 3 ms.
#include <vector>

#include <benchmark/benchmark.h>

#include "osd/zel_osd_drawer.h"
#include "support/sample_flight.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {
namespace {

using namespace Render;

// Ten seconds of flight at 30 pictures a second. It is also the number of iterations, so each
// picture is drawn once in the timed loop.
constexpr int kPictures = 300;
// The same number picks the label here and is cast to the enumeration in `FullDisplay`, so both
// lists must keep the order of their enumerations.
constexpr const char* kLanguages[] = {"Chinese", "English", "Russian", "Korean"};
constexpr const char* kSystems[] = {"WGS-84", "CGCS2000", "Gauss-Krueger", "UTM", "MGRS"};

void FullDisplay(benchmark::State& state) {
    const OSDOptions options{.language = static_cast<ZELLanguage>(state.range(0)),
                             .osd_operator = ZELOSDOperator::Full,
                             .coordinate_system = static_cast<OSDCoordinateSystem>(state.range(1))};
    state.SetLabel(std::string(kLanguages[state.range(0)]) + ", " + kSystems[state.range(1)]);
    // Prepared in advance, so that making the metadata is not timed.
    std::vector<Test::Metadata> flight(kPictures);
    for (int picture = 0; picture < kPictures; ++picture) flight[picture] = Test::SampleFlightMetadata(picture / 30.0);

    const auto renderer = VRenderer::CreateInstance(0, 0);
    const auto canvas =
        VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, kCanvas.w, kCanvas.h});
    renderer->SetRenderTarget(canvas);
    const auto drawer = OSDDrawer::Create(renderer);
    const auto draw = [&](const Test::Metadata& metadata) {
        drawer->SetFramePos(&metadata.position);
        drawer->SetMetaData(metadata.basic.get());
        drawer->Draw(options);
    };

    draw(flight[0]);  // Loads the fonts and builds the zone's transformation.
    size_t picture = 0;
    // Starts with picture 1, as picture 0 has just been drawn. The 300th iteration wraps round to
    // 0.
    for ([[maybe_unused]] auto _ : state) draw(flight[++picture % kPictures]);
}

// Four languages by five systems give 20 runs.
BENCHMARK(FullDisplay)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4}})
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZEL
