/*
 * Turns queued pictures into finished canvases on a thread of its own. Start launches _Run, which
 * builds the composer, waits for the source, allocates the texture pool and then loops over the
 * major stream's slots. Each canvas is a texture taken from the pool, filled, and submitted back
 * with a time stamp. Other threads steer the loop through the events _LoadingOver and _Stopping
 * and by closing the pool.
 */
#include "dirododiz/pipeline/zel_render_thread.h"

#include "dirododiz/pipeline/zel_loading_screen.h"
#include "platform/system/process.h"
#include "platform/window/window_size.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"

namespace ZEL {
namespace {

constexpr std::chrono::milliseconds kInterruptedFrameTime{50};
constexpr char kStartReport[] = "decode render pipeline: start render video";
constexpr char kExitReport[] = "Render thread exit.";

}  // namespace

// Until the thread first sets it, _View holds the window's size at construction, or an empty size
// if that cannot be read.
RenderThread::RenderThread(const Context& context)
    : _Context(context),
      _MajorCapture(context.parameter.on_major_capture),
      _SubCapture(context.parameter.on_sub_capture),
      _View({.window = Platform::QueryWindowSize(context.parameter.window).value_or(Platform::Size{})}),
      _SubPicker(context.major, context.sub, context.parameter.IsLive()),
      _Snapshots(context.parameter.on_status) {}

void RenderThread::Start(std::function<void(StopReason)> on_end) {
    _Thread = Thread("zel-render", [this, on_end = std::move(on_end)] {
        // Stays Error when _Run throws, so that on_end gets a reason either way.
        StopReason reason = StopReason::Error;
        try {
            reason = _Run();
        } catch (...) {
            ReportCurrentException(_Context.parameter.on_status, kStdExceptionPrefix);
        }
        on_end(reason);
    });
}

void RenderThread::RequestStop() {
    // Set before _LoadingOver: the thread that wakes in _AwaitSource checks _Stopping next, and
    // would otherwise begin rendering.
    _Stopping.Set();
    _LoadingOver.Set();
    _Context.pool.Close();
}

StopReason RenderThread::_Run() {
    // Built here and not in the constructor, so that it is created on the thread that uses it and
    // a failure reaches the handler in Start.
    _Composer.emplace(_Context.parameter.window, _Context.parameter.device_index, _Context.settings);
    _AwaitSource();
    if (_Stopping.IsSet()) return StopReason::ManualStop;

    _BeginRendering();
    _RenderUntilEnd();
    // Read once, so that the handling of a failed clear and the returned reason agree even if a
    // stop is requested in between.
    const bool stopped = _Stopping.IsSet();
    try {
        if (_UsesWindow()) _Composer->ClearWindow();
    } catch (const Exception&) {
        // Hosts often close the window just before they destroy its player.
        if (!stopped) throw;
    }
    // A live input in another output mode than Display also ends here.
    if (!stopped && !_IsLivePlayer()) return StopReason::EndOfFile;
    // A live stream that ends, as HTTP does, is not opened again: its player waits for the host to destroy it, and
    // ends then as every live player does.
    _Stopping.Wait();
    _Report(kExitReport);
    return StopReason::ManualStop;
}

void RenderThread::_AwaitSource() {
    if (_Context.parameter.show_loading_animation && !_LoadingOver.IsSet()) {
        LoadingScreen screen(*_Composer);
        // Draws at least one frame. The wait sets the pace of the animation and ends early once
        // loading is over.
        do {
            screen.Advance(_Context.settings.Get(&DisplayOptions::language));
            _View.Set(_Composer->View());
        } while (!_LoadingOver.WaitFor(LoadingScreen::kFrameTime));
    }
    _LoadingOver.Wait();
}

void RenderThread::_BeginRendering() {
    // The pool needs the composer's renderer, and its handles can be passed on only after this.
    _Context.pool.Allocate(_Composer->Renderer());
    if (_Context.parameter.on_shared_handles) _Context.parameter.on_shared_handles(_Context.pool.Handles());
    // What examining the input took is free again now, and the heap would keep it.
    Platform::ReturnFreeMemory();
    _Report(kStartReport);
}

void RenderThread::_RenderUntilEnd() {
    PictureSlots& slots = _Context.major.Slots();
    bool interrupted = false;
    while (!_Stopping.IsSet()) {
        // The first wait has no limit. Once the stream is interrupted, each wait lasts at most 50
        // ms, so that the interrupted screen keeps being redrawn until a picture comes.
        auto next = interrupted ? slots.Take(kInterruptedFrameTime) : slots.Take();
        if (next && *next) {
            interrupted = false;
            _Rendering(**next);
            slots.GiveBack(std::move(*next));
        } else if (!next && slots.IsClosed()) {
            // _Run works out the reason for the end.
            return;
        } else if (_Canvas) {
            // An empty slot counts as an interruption too. Before the first canvas there is
            // nothing to replace, so the loop just waits again.
            interrupted = true;
            _RenderInterrupted();
        }
    }
}

void RenderThread::_Rendering(TextureAttributes& major) {
    TexturePool::Record output = _Context.pool.TakeFree();
    // Without a texture the picture is skipped before a sub picture is picked, and the loop looks
    // at _Stopping again.
    if (!output) return;
    _Canvas = _Context.pool.Texture(output);

    TextureAttributes* sub = _SubPicker.Pick(major.pts);
    // The major picture's metadata wins; the sub picture's is used only when the major one has
    // none. This comes before Compose so that the composer has taken it in by then.
    const PlainMetadata metadata = _TakeMetadata(major.data || !sub ? major.data : sub->data);
    // Without a new sub picture the last texture stays and is composed again.
    if (sub) _SubTexture = _Context.sub.Slots().Open(_Composer->Renderer(), *sub);
    _Composer->Compose(_Canvas, _Context.major.Slots().Open(_Composer->Renderer(), major), _SubTexture);

    // The operator sees the picture before anything slower is done with it.
    if (_UsesWindow()) _Composer->Present(_Canvas);
    _View.Set(_Composer->View());
    _TakeStills(metadata, sub != nullptr);
    const auto& on_data = _Context.parameter.on_data;
    if (_UsesWindow() && on_data && HasBytes(metadata.records)) on_data(metadata);

    _LastPts = major.pts;
    // The metadata buffer moves on with the canvas, so the slot goes back without it.
    _Context.pool.Submit(std::move(output), major.pts, std::exchange(major.data, nullptr));
    _SubPicker.Release();
}

PlainMetadata RenderThread::_TakeMetadata(const SharedBuffer& metadata) {
    const Composer::Intake intake = _Composer->TakeMetadata(metadata);
    const MetaDataBasicRecord* record = _Composer->Records().MetaDataBasic();
    // Having a record is not enough: the plugins get it only with a picture whose metadata is of
    // the full type.
    if (record && intake.metadata.type == ZU_META_DATA_FULL) _Context.plugins.SetRecord(*record);
    if (intake.event && _Context.parameter.on_event) _Context.parameter.on_event(*intake.event);
    return intake.metadata;
}

void RenderThread::_TakeStills(const PlainMetadata& metadata, bool has_new_sub) {
    const ExternalUseParameter* wanted = _Composer->Records().ExternalUse();
    // The file is saved before the flash starts, so the flash cannot be in it. In other modes
    // Serve is not called, and the sequence number is not used up.
    if (wanted && _Context.parameter.frame_output_mode == FrameOutputMode::Display &&
        _Snapshots.Serve(*_Canvas, wanted->snapshot_sequence)) {
        _Composer->StartSnapshotFlash();
    }
    _MajorCapture.Serve(_Canvas.get(), metadata);
    // A null texture still uses up a request, so one that meets a picture without a new sub is not
    // served later.
    _SubCapture.Serve(has_new_sub ? _SubTexture.get() : nullptr, metadata);
}

void RenderThread::_RenderInterrupted() {
    TexturePool::Record output = _Context.pool.TakeFree();
    if (!output) return;
    // The previous canvas is not null, because the loop comes here only when there is one. The
    // pool may hand out that same texture again, hence the comparison below.
    const Composer::Texture previous = std::exchange(_Canvas, _Context.pool.Texture(output));

    if (!_Context.settings.Get(&DisplayOptions::hide_interrupt_screen)) {
        _Composer->ComposeInterrupted(_Canvas, _Context.parameter.show_loading_animation);
    } else if (previous != _Canvas) {
        // The last picture stays, not the older one that this texture held.
        previous->CopyTo(_Canvas);
    }
    // Also when it is unchanged: a window that has been covered or resized has lost what it showed.
    _Composer->Present(_Canvas);
    _View.Set(_Composer->View());
    // Stamps keep rising through a stall: after a picture at 3000 come 3001 and 3002, until the
    // next picture sets its own.
    _Context.pool.Submit(std::move(output), ++_LastPts, nullptr);
}

void RenderThread::_Report(const char* text) const {
    if (!_Context.parameter.on_status) return;
    LogInfo("%s", text);
    _Context.parameter.on_status(ErrorCode::Ok, text);
}

}  // namespace ZEL
