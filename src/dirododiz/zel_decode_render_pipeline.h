#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dirododiz/display/zel_display_settings.h"
#include "dirododiz/display/zel_texture_pool.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_metadata.h"
#include "zeldemuxer/zel_demuxer.h"

namespace ZEL {

class MetadataPlugins;

enum class FrameOutputMode : uint32_t {
    /// A player: it shows, records and takes snapshots, and its pool is inactive until a push starts.
    Display = 0,
    /// Every picture goes to the pool only: not to the window, and its metadata not to `on_data`.
    Encode = 1,
    /// Every picture goes to the pool and to the window.
    EncodeAndDisplay = 2,
};

/// The engine of one source: a thread for the major and one for the sub stream read, record and decode, and a render
/// thread composes each major picture and hands it to the window and to the pool.
///
/// Any thread may call any operation. So may the callbacks, which run on the pipeline's threads with no lock held,
/// except that they must neither stop nor destroy it.
class DecodeRenderPipeline {
public:
    using DataSink = std::function<void(const PlainMetadata&)>;
    /// Gets the picture's metadata and its packed BGRA rows.
    using CaptureSink = std::function<void(const PlainMetadata&, std::span<uint8_t> pixels, int width, int height)>;

    /// Every callback may be empty.
    struct InitParameter {
        std::string major_url;
        std::string sub_url;  ///< Empty for none.
        int device_index = 0;
        WindowHandle window = 0;      ///< 0 needs no display.
        int64_t start_position = -1;  ///< Files: percent of the duration, -1 for the beginning.
        int64_t end_position = -1;    ///< The same, -1 for the end.
        Demuxer::RtspTransport rtsp_transport = Demuxer::RtspTransport::Tcp;
        std::string local_address;  ///< Multicast: the address of the adapter to begin with.
        bool show_loading_animation = false;
        FrameOutputMode frame_output_mode = FrameOutputMode::Display;
        DisplayOptions display;  ///< Both parts of its aspect ratio must be 1 or more.

        /// Failures of the threads, and `Ok` when rendering starts and again when `Stop` has ended it.
        StatusSink on_status;
        /// Once, on the render thread, when the major input is open and before the first picture. What it throws is
        /// reported and ends rendering.
        std::function<void(const std::vector<uint64_t>&)> on_shared_handles;
        /// On the render thread: every picture's metadata when it has any, its event value, and the captures.
        DataSink on_data;
        std::function<void(int)> on_event;
        CaptureSink on_major_capture;
        CaptureSink on_sub_capture;
        /// Every packet, on its stream's thread, before it is decoded. They must neither wait nor change it.
        PacketSink on_major_packet;
        PacketSink on_sub_packet;

        /// Whether pictures that there is no time for are dropped. A transcode wants all of a file that HTTP serves.
        bool IsLive() const;
    };

    /// Runs nothing yet, so that no callback comes before the owner holds the pipeline. Throws `InvalidParamError`.
    static std::shared_ptr<DecodeRenderPipeline> CreateInstance(InitParameter parameter);
    explicit DecodeRenderPipeline(InitParameter parameter);
    ~DecodeRenderPipeline();

    /// Call once. The inputs open on the threads; when the major one cannot, that is reported and nothing is rendered.
    void Start();
    /// Returns promptly, in every state, when the threads have ended and the recordings are closed. May be repeated.
    void Stop();

    /// Raised when the render thread has left, after its last picture was queued in the pool. A file gives all its
    /// pictures first.
    bool HasRenderEnded() const;
    /// The first reason that came up; none while all is running.
    std::optional<StopReason> GetStopReason() const;

    DisplaySettings& Settings();
    /// Its pictures are stamped in the major stream's time base. Its handles exist from `on_shared_handles` on.
    const std::shared_ptr<TexturePool>& Pool() const;
    MetadataPlugins& Plugins();
    /// The adapter in use, which for a player may differ from the one asked for.
    int DeviceIndex() const;
    /// The defaults while that input is not open.
    Demuxer::StreamParameters MajorParameters() const;
    Demuxer::StreamParameters SubParameters() const;

    /// Gives both decoders a fresh codec context at their next key frame.
    void Refresh();
    void SwitchAdapter(const std::string& address);
    /// One-shot requests, used up by the next picture whether or not it can serve them.
    void CaptureMajorFrame(bool on);
    void CaptureSubFrame(bool on);

    /// Camera commands. (x, y) is a pixel of the window; one beside the picture sends nothing.
    void TriggerTargetLock(uint32_t x, uint32_t y);
    void TriggerViewAngleControl(ZELViewAngleControlType type);
    void TriggerGimbalPoseControl(int32_t x, int32_t y);

private:
    struct Parts;
    std::unique_ptr<Parts> _Parts;
};

}  // namespace ZEL
