#include "dirododiz/zel_decode_render_pipeline.h"

#include "dirododiz/pipeline/zel_render_thread.h"
#include "dirododiz/zel_ground_control.h"
#include "zelcommon/zel_adapters.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_periodic_timer.h"
#include "zelcommon/zel_url.h"

namespace ZEL {
namespace {

using InitParameter = DecodeRenderPipeline::InitParameter;

constexpr int kDecoderRefreshMs = 120000;
constexpr char kGroundControlAddress[] = "127.0.0.1";

void CheckParameter(const InitParameter& parameter) {
    if (parameter.major_url.empty() && parameter.sub_url.empty()) {
        throw Exception("both major_url and sub_url was empty", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    LogInfo("DecodeRenderPipeline: check input url complete, major url: %s, sub url: %s",
            MaskPasswords(parameter.major_url).c_str(), MaskPasswords(parameter.sub_url).c_str());

    if (parameter.device_index < 0) {
        throw Exception("device index must grater than 0 and equal 0", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    LogInfo("DecodeRenderPipeline: check device index complete, device index: %d", parameter.device_index);
    if (!parameter.window) LogInfo("DecodeRenderPipeline: window handle is null, well not render to window");

    if (const AVRational ratio = parameter.display.aspect_ratio; !IsPositive(ratio)) {
        throw Exception(Format("aspect_ratio_num and aspect_ratio_den must grater than 0, input aspect_ratio_num: %d, "
                               "aspect_ratio_den: %d",
                               ratio.num, ratio.den),
                        ErrorCode::InvalidParamError, ZEL_HERE);
    }
    if (parameter.major_url.empty()) {
        throw Exception("Major Url must not empty", ErrorCode::InvalidParamError, ZEL_HERE);
    }
}

void StopInput(InputStream& stream, const char* name) {
    const auto begin = std::chrono::steady_clock::now();
    stream.RequestStop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    Print("%s demuxer stop elapsed time: %lld\n", name, static_cast<long long>(took.count()));
}

}  // namespace

bool DecodeRenderPipeline::InitParameter::IsLive() const {
    if (frame_output_mode == FrameOutputMode::Display) return IsNetworkInput(major_url);
    return IsNetworkUrl(major_url) || IsWebRtcUrl(major_url);
}

/// The parts, each declared after those that it uses, and the events that join them.
struct DecodeRenderPipeline::Parts {
    explicit Parts(InitParameter checked);

    InputStream::InitParameter Describe(VideoChannel channel, const std::string& url);
    InputStream::InitParameter DescribeMajor();
    InputStream::InitParameter DescribeSub();

    void Refresh();
    void OnInputStall();
    void OnRenderEnd(StopReason reason);
    void NoteStopReason(StopReason reason);

    const InitParameter parameter;
    const bool live = parameter.IsLive();
    const bool for_player = parameter.frame_output_mode == FrameOutputMode::Display;
    DisplaySettings settings{parameter.display};
    const std::shared_ptr<TexturePool> pool = std::make_shared<TexturePool>();
    MetadataPlugins plugins;
    GroundControlNetwork ground_control{kGroundControlAddress};
    std::unique_ptr<Recording> recording =
        live && for_player ? std::make_unique<Recording>(parameter.on_status) : nullptr;
    InputStream major{DescribeMajor()};
    InputStream sub{DescribeSub()};
    RenderThread render{{parameter, settings, major, sub, *pool, plugins}};
    PeriodicTimer refresh_timer;

    Guarded<std::optional<StopReason>> stop_reason;
    std::atomic<bool> render_ended = false;
    std::mutex lifecycle_mutex;  ///< Held by `Start` and `Stop`.
    bool stopped = false;
};

DecodeRenderPipeline::Parts::Parts(InitParameter checked) : parameter(std::move(checked)) {
    pool->SetActive(!for_player);
}

InputStream::InitParameter DecodeRenderPipeline::Parts::Describe(VideoChannel channel, const std::string& url) {
    return {.channel = channel,
            .input = {.url = url,
                      .start_position = parameter.start_position,
                      .end_position = parameter.end_position,
                      .rtsp_transport = parameter.rtsp_transport,
                      .local_address = parameter.local_address,
                      .on_open_failure = parameter.on_status},
            .live = live,
            .device_index = parameter.device_index,
            .recording = recording.get()};
}

InputStream::InitParameter DecodeRenderPipeline::Parts::DescribeMajor() {
    InputStream::InitParameter stream = Describe(VideoChannel::Major, parameter.major_url);
    stream.input.on_stall = [this] { OnInputStall(); };
    stream.on_open = [this] { render.OnSourceOpen(); };
    stream.on_failure = [this](ErrorCode code, const std::string& text) {
        NoteStopReason(StopReason::Error);
        if (parameter.on_status) parameter.on_status(code, text);
    };
    stream.on_packet = [this](const Packet& packet) {
        if (parameter.on_major_packet) parameter.on_major_packet(packet);
        plugins.Serve(major.Parameters().duration);
    };
    stream.max_frame_rate = [this] { return settings.Get(&DisplayOptions::max_major_frame_rate); };
    return stream;
}

InputStream::InitParameter DecodeRenderPipeline::Parts::DescribeSub() {
    InputStream::InitParameter stream = Describe(VideoChannel::Sub, parameter.sub_url);
    stream.on_failure = parameter.on_status;
    stream.on_packet = parameter.on_sub_packet;
    return stream;
}

void DecodeRenderPipeline::Parts::Refresh() {
    major.Refresh();
    sub.Refresh();
}

void DecodeRenderPipeline::Parts::OnInputStall() {
    Refresh();
    major.Slots().MarkStall();
    if (recording) recording->NewPart();
}

void DecodeRenderPipeline::Parts::OnRenderEnd(StopReason reason) {
    NoteStopReason(reason);
    for (InputStream* stream : {&major, &sub}) {
        // A live player that has lost its window goes on recording and forwarding.
        if (live && for_player) {
            stream->Slots().Close();
        } else {
            stream->RequestStop();
        }
    }
    render_ended = true;
    pool->Close();
}

void DecodeRenderPipeline::Parts::NoteStopReason(StopReason reason) {
    stop_reason.With([&](std::optional<StopReason>& first) { first = first.value_or(reason); });
}

std::shared_ptr<DecodeRenderPipeline> DecodeRenderPipeline::CreateInstance(InitParameter parameter) {
    return std::make_shared<DecodeRenderPipeline>(std::move(parameter));
}

DecodeRenderPipeline::DecodeRenderPipeline(InitParameter parameter) {
    CheckParameter(parameter);
    if (parameter.frame_output_mode == FrameOutputMode::Display) {
        parameter.device_index = ChooseAdapter(parameter.device_index);
    }
    _Parts = std::make_unique<Parts>(std::move(parameter));
}

DecodeRenderPipeline::~DecodeRenderPipeline() {
    Stop();
}

void DecodeRenderPipeline::Start() {
    Parts& parts = *_Parts;
    std::lock_guard lock(parts.lifecycle_mutex);
    if (parts.stopped) return;
    parts.major.Start();
    parts.sub.Start();
    parts.render.Start([&parts](StopReason reason) { parts.OnRenderEnd(reason); });
    parts.refresh_timer.Start(kDecoderRefreshMs, [&parts] { parts.Refresh(); });
    LogInfo("DecodeRenderPipeline: create major, sub, and render thread complete");
}

void DecodeRenderPipeline::Stop() {
    Parts& parts = *_Parts;
    std::lock_guard lock(parts.lifecycle_mutex);
    if (std::exchange(parts.stopped, true)) return;
    parts.NoteStopReason(StopReason::ManualStop);
    parts.render.RequestStop();
    StopInput(parts.major, "major");
    StopInput(parts.sub, "sub");
    parts.refresh_timer.Stop();
    parts.render.Join();
    parts.major.Join();
    parts.sub.Join();
    parts.recording.reset();
}

bool DecodeRenderPipeline::HasRenderEnded() const {
    return _Parts->render_ended;
}

std::optional<StopReason> DecodeRenderPipeline::GetStopReason() const {
    return _Parts->stop_reason.Get();
}

DisplaySettings& DecodeRenderPipeline::Settings() {
    return _Parts->settings;
}

const std::shared_ptr<TexturePool>& DecodeRenderPipeline::Pool() const {
    return _Parts->pool;
}

MetadataPlugins& DecodeRenderPipeline::Plugins() {
    return _Parts->plugins;
}

int DecodeRenderPipeline::DeviceIndex() const {
    return _Parts->parameter.device_index;
}

Demuxer::StreamParameters DecodeRenderPipeline::MajorParameters() const {
    return _Parts->major.Parameters();
}

Demuxer::StreamParameters DecodeRenderPipeline::SubParameters() const {
    return _Parts->sub.Parameters();
}

void DecodeRenderPipeline::Refresh() {
    _Parts->Refresh();
}

void DecodeRenderPipeline::SwitchAdapter(const std::string& address) {
    _Parts->major.SwitchAdapter(address);
    _Parts->sub.SwitchAdapter(address);
}

void DecodeRenderPipeline::CaptureMajorFrame(bool on) {
    _Parts->render.MajorCapture().Request(on);
}

void DecodeRenderPipeline::CaptureSubFrame(bool on) {
    _Parts->render.SubCapture().Request(on);
}

void DecodeRenderPipeline::TriggerTargetLock(uint32_t x, uint32_t y) {
    const WindowView view = _Parts->render.View();
    const AVRational aspect_ratio = _Parts->settings.Get(&DisplayOptions::aspect_ratio);
    const auto point = MapClick(view, aspect_ratio, {static_cast<int>(x), static_cast<int>(y)});
    if (!point) return;
    const VideoChannel channel = view.sub ? VideoChannel::Sub : VideoChannel::Major;
    _Parts->ground_control.Send(TargetLockCommand(channel, point->x, point->y));
}

void DecodeRenderPipeline::TriggerViewAngleControl(ZELViewAngleControlType type) {
    _Parts->ground_control.Send(ViewAngleCommand(type));
}

void DecodeRenderPipeline::TriggerGimbalPoseControl(int32_t x, int32_t y) {
    _Parts->ground_control.Send(GimbalPoseCommand(x, y));
}

}  // namespace ZEL
