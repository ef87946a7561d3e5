/// A made-up flight over farmland at 30 N, 120 E, for the demo and the benchmarks. The pictures are what the camera of
/// the metadata would see, so boxes and map features (examples/demo/map.geojson) land on what they mark.
#pragma once

#include "support/clip.h"

namespace ZEL::Test {

/// Type 2 metadata that fills every panel of the full display.
Metadata SampleFlightMetadata(double seconds);

/// The options for a clip of that flight: the daylight camera at 1920 x 1080, or the thermal one at 720 x 576.
enum class SampleCamera { Major, Sub };
ClipOptions SampleFlightClip(SampleCamera camera, int seconds, int frame_rate = 30);

}  // namespace ZEL::Test
