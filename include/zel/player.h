#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <zel/export.h>
#include <zel/frame.h>
#include <zel/types.h>

namespace ZEL {

/// Receives a captured picture with its flight metadata (as for `DataCallback`). `pixels` holds `height` packed rows
/// of `width` BGRA pixels. Both blocks are valid during the call only.
using CaptureCallback = void (*)(uint8_t* data, uint64_t size, int type, uint8_t* pixels, int width, int height,
                                 void* user);

/// Receives each picture's `FramePosRecord::event_value`, or 0 when the picture has no detections.
using EventCallback = void (*)(int value, void* user);

/// Announces that something has ended.
using DoneCallback = void (*)(void* user);

/// Shows one video source, with its flight display, in a window of the host.
///
/// A major URL that begins with "udp://", "rtsp://", "rtmp://", "http://", "webrtc://" or "webrtcs://" makes a live
/// player, which also records what it receives under "video" in `Config::GetOutPath()`. Anything else is a file and
/// makes a playback player. An operation marked "Live" or "Playback" does nothing in the other kind.
///
/// A "udp://host:port" source takes only what its host names: 0.0.0.0 (or "@") what any sender sends to any adapter;
/// a loopback address what this machine sends; an address of one of its adapters what comes to that address through
/// that adapter or from this machine; a broadcast address what is sent to it; any other host only what that host
/// sends. It shares its port with no other program or player: a second one is refused with "Address already in use".
/// A multicast group shares its port, as its receivers must, and each adapter takes only that group.
///
/// The picture is composed on a canvas of 1920 x 1080, which is then fitted into the window.
///
/// Any thread may call any operation. None throws; settings return at once and show in the next picture. Texts are
/// UTF-8 and are copied, and a null text counts as empty. Callbacks run on the engine's threads and hold up the
/// picture, so they must be quick; only what a call finds out at once is reported on the caller's thread. They may call
/// every operation except `DestroyInstance`, which is refused there.
///
/// The order of the virtual operations and the layout of `InitParameter` are part of the binary interface.
class ZEL_API Player {
public:
#pragma pack(push, 1)
    /// Read during `CreateInstance` only. A null callback is not called.
    struct InitParameter {
        const char* uav_id = nullptr;     ///< Names the aircraft; the GB/T 28181 stream id.
        const char* major_url = nullptr;  ///< The high-definition stream. Required.
        const char* sub_url = nullptr;    ///< The standard-definition stream, if there is one.
        const char* reserved_text = nullptr;
        uint16_t reserved_port = 0;
        int32_t device_index = 0;  ///< See `getGpuList`. An NVIDIA adapter is preferred to it.
        WindowHandle window = 0;   ///< Required by a live player.
        ZELOSDOperator osd_operator = ZELOSDOperator::FollowAircraft;
        uint32_t rtsp_transport = 2;  ///< Live: 0 UDP, 1 UDP multicast, 2 TCP.
        ZELScrewSlantCorrectionType screw_slant_correction = ZELScrewSlantCorrectionType::FollowAircraft;
        ZELLanguage language = ZELLanguage::Chinese;
        int32_t aspect_ratio_num = 1;  ///< Live: see `SetAspectRatio`. Both must be 1 or more.
        int32_t aspect_ratio_den = 1;

        /// Failures, those of `CreateInstance` included, and from a live player the first failure to write its
        /// recording and the first to write a snapshot. `Ok` announces that the source is open, and comes from a
        /// live player once more, with "Render thread exit.", while it is destroyed.
        StatusCallback status_callback = nullptr;
        /// Live: whether the process's GB/T 28181 sender could be set up for this player once the source was open.
        /// It cannot when the source is not H.264, or while another player has it.
        StatusCallback rtp_result_callback = nullptr;
        /// Never called.
        StatusCallback spare_status_callback = nullptr;
        /// The metadata of every picture shown that has any. A playback player repeats this call and the event callback
        /// about every 10 ms for the picture on show, also while paused.
        DataCallback data_callback = nullptr;
        /// Live: see `CaptureMajorFrame` and `CaptureSubFrame`.
        CaptureCallback capture_major_callback = nullptr;
        CaptureCallback capture_sub_callback = nullptr;
        /// Called for every picture once type 2 metadata has come. Its user value is `status_user`.
        EventCallback event_callback = nullptr;
        /// Playback: the major file has been played to its end, or playing has failed. It comes once; the window is
        /// then black, and pausing and seeking have no further effect.
        DoneCallback end_callback = nullptr;

        OSDCoordinateSystem osd_coordinate_system = OSDCoordinateSystem::WGS84;
        uint8_t reserved_block[92] = {};

        void* status_user = nullptr;
        void* rtp_result_user = nullptr;
        void* spare_status_user = nullptr;
        void* data_user = nullptr;
        void* capture_major_user = nullptr;
        void* capture_sub_user = nullptr;
        void* end_user = nullptr;
        void* reserved_user = nullptr;

        /// Live: show "Loading" until the source is open, and a notice instead of a black picture during an outage.
        uint8_t show_loading_animation = 0;

        /// Draws map features over the picture. It needs all three files.
        uint8_t ar_enable = 0;
        const char* ar_camera_config_path = nullptr;  ///< The camera's XML description.
        const char* ar_vector_path = nullptr;         ///< The features, in any vector format of GDAL.
        const char* ar_style_path = nullptr;          ///< An OGR style table; written with defaults when missing.
        uint8_t ar_show_name = 0;                     ///< From here on: see the `SetAROverlay...` operations.
        uint8_t ar_show_line = 0;
        uint8_t ar_show_point = 0;
        uint8_t ar_name_color_override = 0;
        uint8_t ar_line_color_override = 0;
        uint8_t ar_point_color_override = 0;
        const char* ar_name_color = nullptr;
        const char* ar_line_color = nullptr;
        const char* ar_point_color = nullptr;

        uint32_t reserved_mode = 0;
        const char* local_address = nullptr;  ///< Live multicast: the address of the adapter to begin with.
    };
#pragma pack(pop)

    /// Null on failure, which `status_callback` is told first unless `param` or its `major_url` is null.
    /// A live player returns at once and opens its source in the background; when that fails, it does not try again.
    static Player* CreateInstance(InitParameter* param);
    /// Returns when the player's threads have ended; no callback follows. Null is ignored.
    ///
    /// Until then, callbacks still come on the engine's threads: those that have begun, those of the last pictures,
    /// the `done` of each `StopPush` not yet served, the reports of outputs as they close, and from a live player
    /// always `status_callback` with (`Ok`, "Render thread exit.") from its render thread. So do not hold, while you
    /// call it, a lock that a callback of the player takes: the callback would wait for you, and you for it.
    ///
    /// Called from inside any callback of the engine, it is refused with an error in the log and the player stays,
    /// because it would have to wait for the thread that runs the callback. Destroy it from a thread of your own.
    static void DestroyInstance(Player* player);
    /// The graphics adapters by `device_index`.
    static std::map<int, std::string> getGpuList();

    virtual ~Player();

    /// Stretches the canvas in the window by num / den; 1 and 1 keep it at 16:9. With a part below 1, a live player
    /// takes 1 and 1, and a playback player ignores the call.
    virtual void SetAspectRatio(int32_t num, int32_t den) = 0;
    /// 0 is black, about 128 leaves the major picture as it is, 255 doubles it. Higher levels are ignored.
    virtual void SetBrightness(uint16_t level) = 0;
    /// Playback.
    virtual void TogglePause() = 0;
    /// Live: renews the decoders at the next key frame.
    virtual void Refresh() = 0;
    virtual void DefogSwitch(bool on) = 0;

    /// Starts or stops sending the received streams on to the URLs of `SetForwardingUrls`: unchanged, or (live only)
    /// re-encoded at `major_bit_rate`, where 0 means the input's. A sub stream that is not H.264 is always re-encoded.
    ///
    /// A stream sent on unchanged reports to its own callback, `major_callback` or `sub_callback`: `Ok` whenever its
    /// output has opened, and why it could not. A re-encoded stream reports its start, `Ok` or why it could not, to
    /// `error_callback`, and only its later failures to write to its own callback. `error_callback` also receives a
    /// switch that is refused. After any report there other than `Ok`, no stream is forwarded until forwarding is
    /// switched on again.
    ///
    /// Re-encoding needs a size from `SetTargetResolution` first. Without one, forwarding as a whole reports
    /// (`InvalidParamError`, "DirectForwardingPipeline: target resolution is not set") through `error_callback`, and
    /// neither stream is forwarded until forwarding is switched on again.
    virtual void DirectForwardingSwitch(bool on, uint8_t reencode, int32_t major_bit_rate,
                                        StatusCallback major_callback, void* major_user, StatusCallback sub_callback,
                                        void* sub_user, StatusCallback error_callback, void* error_user) = 0;

    /// Live: how the next `GbStreamSwitch` registers with a GB/T 28181 platform (SIP over UDP and IPv4). The texts are
    /// copied, and null means empty.
    ///   device_id         the twenty digits of this device, and of its one channel; also the login name
    ///   platform_id       the twenty digits of the platform's SIP server; the first ten are the SIP domain
    ///   platform_address  its IP address or host name; requests from any other are refused
    ///   platform_port     its SIP port in decimal; 5060 when empty
    ///   password          for the digest login; never logged
    ///   local_port        the device's SIP port in decimal; any free one when empty or busy
    virtual void SetGbParameters(const char* device_id, const char* platform_id, const char* platform_address,
                                 const char* platform_port, const char* password, const char* local_port) = 0;
    /// Live: registers the major stream, which must be H.264, or unregisters it. Returns at once; the callback, which
    /// replaces the previous one, receives the codes 16 to 19. The player then sends the stream whenever the platform
    /// asks for it, over UDP or over a TCP connection that the player opens.
    ///
    /// Registration waits for the source to open, and is tried again every 5 s while the platform is away; invalid
    /// settings or a wrong password end it. Only one player of a process can be registered at a time.
    virtual void GbStreamSwitch(bool on, StatusCallback callback, void* user) = 0;
    virtual void Reserved9() = 0;

    /// Playback: holds the picture in the window still, while the file plays on, until each call has had its
    /// `UnlockFrame`. That may come from another thread.
    virtual void LockFrame() = 0;
    virtual void UnlockFrame() = 0;

    /// Call it whenever the window's size has changed. The player measures the window itself.
    virtual void WindowResize(int32_t width, int32_t height) = 0;
    /// One step into (`direction` 1 or more) or out of the major picture, about the middle of what is shown.
    /// (x, y) is a point of the canvas and must hit the picture. One request is served per picture: the latest.
    virtual void Zoom(int32_t direction, int32_t x, int32_t y) = 0;
    /// Moves the zoomed picture from one point of the canvas to another. One request is served per picture.
    virtual void Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;

    /// Playback: in whole seconds.
    virtual void GetDuration(int64_t* seconds) = 0;
    virtual void GetPosition(int64_t* seconds) = 0;
    /// Playback: `ratio` runs from 0 to 1. Every seek lands on the very picture, takes the sub file along, and leaves
    /// a paused player paused.
    virtual void SeekToRatio(double ratio) = 0;
    virtual void SeekForward1s() = 0;
    virtual void SeekBackward1s() = 0;
    virtual void SeekForward10s() = 0;
    virtual void SeekBackward10s() = 0;
    /// Playback: shows the next picture and pauses.
    virtual void StepFrame() = 0;
    virtual void Reserved23(const char* text) = 0;

    virtual void LanguageSwitch(ZELLanguage language) = 0;
    /// For the metadata processing, whose records have no place for it: nothing that the host sees changes.
    virtual void SetUavId(const char* id) = 0;
    /// For the next `DirectForwardingSwitch`. An empty URL leaves that stream out.
    virtual void SetForwardingUrls(const char* major_url, const char* sub_url) = 0;
    virtual void OsdSwitch(ZELOSDOperator osd_operator) = 0;
    /// Leaves out the text panels; overlays, markers and the logo stay.
    virtual void SetOverlaysOnly(bool on) = 0;
    /// 0 as the aircraft asks, 1 major with sub inset, 2 sub with major inset, 3 major only, 4 sub only.
    virtual void SetLayoutOverride(uint32_t layout) = 0;
    virtual void ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType type) = 0;
    virtual void SetCoordinateSystem(OSDCoordinateSystem system) = 0;
    virtual void Reserved32(uint32_t value) = 0;
    virtual void Reserved33(const void* data) = 0;

    /// Shows at most this many major pictures a second, for 1 to 49; any other value means all of them.
    virtual void SetMaxMajorFrameRate(uint32_t fps) = 0;
    /// The highest frame rate of `StartPush`; 0 means the input's.
    virtual void SetPushFrameRate(uint32_t fps) = 0;
    /// Live: the frame rate and the size of re-encoded forwarding. A re-encode cannot start without a size of at least
    /// 1 x 1; see `DirectForwardingSwitch`.
    virtual void SetForwardingFrameRate(uint32_t fps) = 0;
    virtual void SetTargetResolution(int64_t width, int64_t height) = 0;

    // Live: camera commands, sent as `GroundControl` datagrams to UDP port 8192 of 127.0.0.1.

    /// Lets the camera follow what is at this pixel of the window. A point beside the picture sends nothing.
    virtual void TriggerTargetLock(uint32_t x, uint32_t y) = 0;
    virtual void TriggerViewAngleControl(ZELViewAngleControlType type) = 0;
    /// In percent for each axis; 0 and 0 stop the gimbal.
    virtual void TriggerGimbalPoseControl(int32_t x, int32_t y) = 0;

    /// Starts encoding the composed picture as H.264 to a file or URL. A live player sends 1920 x 1080 at `bit_rate`,
    /// where 0 means the input's; a playback player the file's own size at 5 Mbit/s. Returns at once, false when `url`
    /// is null or another push is opening or runs, until the `StopPush` that ends it has been served. `status_callback`
    /// then receives `Ok` or why it could not start, and `error_callback` the failures of the running output. While a
    /// file is paused, the picture on show goes on at the push's frame rate. A push that a later `StopPush` overtakes
    /// before it opens is not opened.
    virtual bool StartPush(const char* url, int64_t bit_rate, StatusCallback status_callback, void* status_user,
                           StatusCallback error_callback, void* error_user) = 0;
    /// Returns at once; `done` is called when the output is closed, also when there was none. It ends the push that is
    /// opening or runs when it is called, and none that is started after it; that push's last report comes before
    /// `done`.
    virtual void StopPush(DoneCallback done, void* user) = 0;

    /// Live: passes the metadata through the plugins of these two types (see plugin.h), in place of any earlier ones.
    /// Before this returns, `callback` receives `Ok` or the failure; it is not called when there is no such provider.
    /// Does nothing when `address` is null.
    virtual void StartMetaDataPlugin(uint32_t assembly_type, uint32_t provider_type, const char* address, uint16_t port,
                                     StatusCallback callback, void* user, const char* text) = 0;
    virtual void StopMetaDataPlugin() = 0;
    virtual void Reserved45() = 0;

    /// Always null: no player queues decoded frames for its host. Use the captures.
    virtual ZELFrame* GetFrame() = 0;
    /// Live: gives the next canvas, flight display included, to `capture_major_callback`; false withdraws the request.
    /// A picture without metadata uses the request up without a call. A new player has one request waiting.
    virtual void CaptureMajorFrame(bool on) = 0;
    /// Live: the same for the bare sub picture at its own size, provided that one comes with the next major picture.
    virtual void CaptureSubFrame(bool on) = 0;
    /// Live: shows the satellite count, the PDOP and the seconds of positions as 0.
    virtual void SetPositionMask(bool on) = 0;

    /// Whether the AR overlay shows names (1), lines (2) and points (3).
    virtual void SetAROverlaySwitch1(bool on) = 0;
    virtual void SetAROverlaySwitch2(bool on) = 0;
    virtual void SetAROverlaySwitch3(bool on) = 0;
    /// Whether names (1), lines (2) and points (3) take this colour, "#RRGGBBAA", instead of the style table's.
    virtual void SetAROverlayParam1(bool override_color, const char* color) = 0;
    virtual void SetAROverlayParam2(bool override_color, const char* color) = 0;
    virtual void SetAROverlayParam3(bool override_color, const char* color) = 0;

    /// Which detections are drawn: 0 all, else a sum of 1 persons, 2 cars, 4 boats and 8 fires.
    virtual void SetDetectionFilter(uint32_t filter) = 0;
    virtual uint32_t GetDetectionFilter() = 0;
    /// Live: keeps the last picture in the window during an outage.
    virtual void SetHideInterruptScreen(bool on) = 0;
    /// Live multicast: receives from the network adapter with this address from now on.
    virtual void SwitchAdapter(const char* address) = 0;

protected:
    Player();
};

static_assert(sizeof(Player::InitParameter) == 362);

}  // namespace ZEL
