/// Single pictures taken from the running video: snapshots for the aircraft, captures for the host.
#pragma once

#include <atomic>
#include <cstdint>

#include "dirododiz/zel_decode_render_pipeline.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {

/// Saves the canvas as a JPEG file in "snapshot" under `Config::GetOutPath()` whenever the aircraft asks for that.
/// The file is "snapshot_<local time>.jpg"; a later one of the same second is "snapshot_<local time>_1.jpg", and so on.
class Snapshots {
public:
    /// `on_failure` hears of the first snapshot that cannot be written.
    explicit Snapshots(StatusSink on_failure) : _Failures(std::move(on_failure)) {}

    /// For every picture, with its `snapshot_sequence`; one above all earlier ones is a request. True when a file has
    /// been written. A failure is logged, and uses the request up.
    bool Serve(Render::VTexture& canvas, uint16_t sequence);

private:
    uint16_t _Highest = 0;
    FirstFailure _Failures;
};

/// The host's one-shot request for a picture's pixels.
class Capture {
public:
    explicit Capture(DecodeRenderPipeline::CaptureSink sink) : _Sink(std::move(sink)) {}

    /// For any thread.
    void Request(bool on) { _Requested = on; }
    /// For every picture, on the render thread. It uses a request up, but serves it only with a texture and metadata.
    void Serve(Render::VTexture* texture, const PlainMetadata& metadata);

private:
    const DecodeRenderPipeline::CaptureSink _Sink;
    std::atomic<bool> _Requested = false;
};

}  // namespace ZEL
