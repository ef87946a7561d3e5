#pragma once

#include <functional>
#include <optional>

#include "dirododiz/display/zel_composer.h"
#include "dirododiz/pipeline/zel_input_stream.h"
#include "dirododiz/pipeline/zel_metadata_plugins.h"
#include "dirododiz/pipeline/zel_stills.h"
#include "dirododiz/pipeline/zel_sub_picker.h"
#include "dirododiz/zel_decode_render_pipeline.h"

namespace ZEL {

/// The pipeline's third thread. It shows the loading screen until the source is open, then composes one canvas for each
/// major picture, and the interrupted screen while the major stream is stalled. Any thread may call it.
class RenderThread {
public:
    /// The parts of the pipeline that it works with. They outlive it.
    struct Context {
        const DecodeRenderPipeline::InitParameter& parameter;
        DisplaySettings& settings;
        InputStream& major;
        InputStream& sub;
        TexturePool& pool;
        MetadataPlugins& plugins;
    };

    explicit RenderThread(const Context& context);

    /// `on_end` is the thread's last step, after it has reported why it ends.
    void Start(std::function<void(StopReason)> on_end);
    void OnSourceOpen() { _LoadingOver.Set(); }
    /// Ends every wait of the thread but that for a picture, which ends when the major stream does.
    void RequestStop();
    void Join() { _Thread.Join(); }

    Capture& MajorCapture() { return _MajorCapture; }
    Capture& SubCapture() { return _SubCapture; }
    WindowView View() const { return _View.Get(); }

private:
    bool _UsesWindow() const { return _Context.parameter.frame_output_mode != FrameOutputMode::Encode; }
    bool _IsLivePlayer() const {
        return _Context.parameter.frame_output_mode == FrameOutputMode::Display && _Context.parameter.IsLive();
    }

    StopReason _Run();
    void _AwaitSource();
    void _BeginRendering();
    void _RenderUntilEnd();
    void _Rendering(TextureAttributes& major);
    /// Gives the picture's metadata to the composer, to the plugins and, as an event, to the host.
    PlainMetadata _TakeMetadata(const SharedBuffer& metadata);
    void _TakeStills(const PlainMetadata& metadata, bool has_new_sub);
    void _RenderInterrupted();
    void _Report(const char* text) const;

    const Context _Context;
    Event _LoadingOver;
    Event _Stopping;
    Capture _MajorCapture;
    Capture _SubCapture;
    Guarded<WindowView> _View;

    // The thread's own.
    std::optional<Composer> _Composer;
    SubPicker _SubPicker;
    Snapshots _Snapshots;
    Composer::Texture _SubTexture;  ///< The latest sub picture; null until there has been one.
    Composer::Texture _Canvas;      ///< The latest canvas; null until there has been one.
    int64_t _LastPts = 0;

    Thread _Thread;
};

}  // namespace ZEL
