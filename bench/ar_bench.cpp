/// What the AR overlay adds to a picture, with a map of 20,000 roads, plots and named points.
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "spatial/zel_ar_overlay.h"
#include "support/files.h"
#include "zelcommon/zel_utils.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {
namespace {

using namespace Render;

// A third of each kind: `i % 3` makes 6,667 points, 6,667 arcs and 6,666 rings.
constexpr int kFeatures = 20'000;
constexpr int kVertices = 20;
constexpr VRect kPicture{0, 0, 1920, 1080};

/// An arc, or with `turn` 1 a ring, about 100 m across.
std::string Arc(double longitude, double latitude, double turn) {
    std::string text;
    // The loop includes `kVertices`, so it writes 21 positions. With `turn` 1 the last repeats the
    // first, which closes the ring as GeoJSON demands.
    for (int i = 0; i <= kVertices; ++i) {
        const double angle = turn * i / kVertices * 360 * kRadiansPerDegree;
        text += Format("%c[%.7f,%.7f]", i == 0 ? '[' : ',', longitude + 0.0005 * std::cos(angle),
                       latitude + 0.0005 * std::sin(angle));
    }
    return text + ']';
}

/// Scattered over a square around 30 N, 120 E.
std::string MakeMap(double kilometres) {
    // The fixed seed gives every run of a build the same map.
    std::mt19937 random(1);
    // In degrees. 20 km gives offsets from -0.1 to 0.1, a square of about 22 km from north to
    // south and 19 km from west to east.
    std::uniform_real_distribution offset(-kilometres / 200, kilometres / 200);
    std::string text = R"({"type":"FeatureCollection","features":)";
    for (int i = 0; i < kFeatures; ++i) {
        const double longitude = 120 + offset(random);
        const double latitude = 30 + offset(random);
        // Each text continues the `"type":` of the geometry below, so it starts with the type's
        // name and leaves the closing brace to that format.
        const std::string geometries[] = {Format(R"("Point","coordinates":[%.7f,%.7f])", longitude, latitude),
                                          R"("LineString","coordinates":)" + Arc(longitude, latitude, 0.5),
                                          R"("Polygon","coordinates":[)" + Arc(longitude, latitude, 1) + ']'};
        // Feature 27 becomes "Bba". There are 17,576 such names, so they repeat from that feature
        // on.
        const std::string name{static_cast<char>('A' + i % 26), static_cast<char>('a' + i / 26 % 26),
                               static_cast<char>('a' + i / 676 % 26)};
        text += Format(R"(%c{"type":"Feature","properties":{"name":"%s farm"},"geometry":{"type":%s}})",
                       i == 0 ? '[' : ',', name.c_str(), geometries[i % 3].c_str());
    }
    return text + "]}";
}

void LargeMap(benchmark::State& state) {
    Test::WriteFile("map.geojson", MakeMap(static_cast<double>(state.range(0))));
    Test::WriteFile("camera.xml",
                    "<Configuration><Options><A><frameSize Width='6400' Height='3600'/></A></Options></Configuration>");
    Motion::AROverlay overlay("map.geojson", "camera.xml", "styles.txt");

    const auto renderer = VRenderer::CreateInstance(0, 0);
    const auto canvas =
        VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, kPicture.w, kPicture.h});
    renderer->SetRenderTarget(canvas);
    // Over the centre of the map. A depression of 90 becomes a pitch of minus 90 degrees, in
    // radians.
    Pose pose{.position = {30, 120, 1000},
              .gimbal = {.pitch = static_cast<double>(-state.range(1)) * kRadiansPerDegree},
              .horizontal_fov = 60 * kRadiansPerDegree};
    const auto draw = [&] {
        // About 1.1 m further north each time, so no two draws share a pose.
        pose.position.latitude += 1e-5;
        const DrawScope scope(*renderer);
        overlay.Draw(renderer, kPicture, pose);
    };

    draw();  // Loads the font.
    for ([[maybe_unused]] auto _ : state) draw();
}

BENCHMARK(LargeMap)
    ->ArgNames({"km", "depression"})
    ->ArgsProduct({{20, 100}, {90, 45, 25}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZEL
