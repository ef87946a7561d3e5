#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <zel/export.h>
#include <zel/types.h>

namespace ZEL {

/// Converts a file or a live stream without a player. It works in one of two ways, chosen by the record given:
///
/// - A *transcode* decodes the input, draws the flight display into it and encodes it as H.264 at 1920 x 1080, each
///   picture with its flight metadata. It needs neither a window nor a display.
/// - A *copy* moves the video of up to two inputs into other containers, or onto the network, without decoding.
///
/// An output is a file, whose format follows from its name, or a "udp://", "rtsp://" or "rtmp://" URL. A file input is
/// converted as fast as the output takes it, which for a network output is in real time.
///
/// Texts in the records are copied during `CreateInstance`, and null counts as empty. Each callback may be null, and
/// gets its user value as the last argument. Callbacks run on the engine's threads, possibly before `CreateInstance`
/// has returned; they may call every operation except `DestroyInstance`, which is refused there. Any thread may call
/// the operations.
class ZEL_API Transcoder {
public:
    using BoolCallback = bool (*)(void* user);
    using PositionCallback = void (*)(int64_t seconds, void* user);
    using FramerateCallback = void (*)(int64_t frames_per_second, void* user);
    using FinishedCallback = void (*)(void* user);
    /// Receives the next block of the output, valid during the call only.
    using SinkCallback = void (*)(uint8_t* bytes, size_t size, void* user);

#pragma pack(push, 1)
    /// What the two transcode records begin with.
    struct TranscodeFields {
        uint8_t reserved_head[2] = {};
        int32_t device_index = 0;        ///< The graphics adapter; see `GPUUtils`.
        WindowHandle window_handle = 0;  ///< Shows the picture while it is sent to a network output.
        int32_t aspect_ratio_num = 1;    ///< The shape of a pixel in that window.
        int32_t aspect_ratio_den = 1;
        const char* major_url = nullptr;  ///< Required.
        const char* sub_url = nullptr;    ///< The second camera's stream, which is laid out as the aircraft asks.
        const char* reserved_text = nullptr;
        uint16_t reserved_port = 0;
        ZELLanguage language = ZELLanguage::Chinese;
        ZELOSDOperator osd_operator = ZELOSDOperator::FollowAircraft;
        ZELScrewSlantCorrectionType screw_slant_correction_type = ZELScrewSlantCorrectionType::FollowAircraft;
        bool reserved_flag = false;
        std::string reserved_string_1;
        std::string reserved_string_2;
        int64_t start_position = 0;  ///< Files: percent of the duration, 1 to 100; else the beginning.
        int64_t end_position = 0;    ///< Files: percent of the duration, above the start, to the picture; else the end.
        int64_t bitrate = 0;         ///< Bits per second. Below 1, and always for a byte sink, the major input's.

        /// A failed creation; then the statuses (code 1) and failures of opening, decoding and drawing, and an output
        /// that cannot be opened.
        StatusCallback error_callback = nullptr;
        BoolCallback bool_callback = nullptr;            ///< Never called.
        PositionCallback position_callback = nullptr;    ///< Whenever the output reaches another whole second.
        FramerateCallback framerate_callback = nullptr;  ///< Every second, with the pictures written in it.
        DataCallback data_callback = nullptr;            ///< Network outputs only: each picture's metadata.
        /// Failures of encoding and writing. A lost network output comes back by itself; a file's failure is final.
        StatusCallback error2_callback = nullptr;
        /// Once, when the output is complete and closed: at the end of the input, after a failure that ends the work,
        /// or during `DestroyInstance`. It does not come when the input or the output could not be opened.
        FinishedCallback finished_callback = nullptr;
        void* error_user = nullptr;
        void* bool_user = nullptr;
        void* position_user = nullptr;
        void* framerate_user = nullptr;
        void* data_user = nullptr;
        void* finished_user = nullptr;
        void* error2_user = nullptr;

        /// Draws map features over the picture, provided that all three paths are given. Not for a byte sink.
        bool ar_enable = false;
        const char* ar_camera_xml_path = nullptr;
        const char* ar_vector_data_path = nullptr;
        const char* ar_style_path = nullptr;
        bool ar_show_names = false;
        bool ar_show_lines = false;
        bool ar_show_points = false;
        bool ar_name_color_set = false;  ///< Whether the colour below overrides the style's; likewise the next two.
        bool ar_line_color_set = false;
        bool ar_point_color_set = false;
        const char* ar_name_color = nullptr;
        const char* ar_line_color = nullptr;
        const char* ar_point_color = nullptr;
    };

    /// A transcode into a file or onto the network.
    struct InitParameterTranscodeInternalIO : TranscodeFields {
        const char* output_url = nullptr;
    };

    /// A transcode whose output the host receives as bytes.
    struct InitParameterTranscodeCustomIO : TranscodeFields {
        const char* output_format = nullptr;  ///< Must not be empty. The output is always MPEG-TS: give "mpegts".
        SinkCallback sink_callback = nullptr;
        void* sink_user = nullptr;
    };

    /// What the two copy records begin with. At least one input must be given.
    struct CopyFields {
        const char* major_url = nullptr;
        const char* sub_url = nullptr;
        bool reserved_flag = false;
        const char* reserved_text_1 = nullptr;
        uint16_t reserved_port_1 = 0;
        const char* reserved_text_2 = nullptr;
        uint16_t reserved_port_2 = 0;
        int64_t start_position = 0;  ///< As for a transcode; for both inputs.
        int64_t end_position = 0;

        /// A failed creation; an input or an output that cannot be opened; and code 1, with an empty text, once the
        /// major output is open.
        StatusCallback error_callback = nullptr;
        PositionCallback position_callback = nullptr;    ///< Of the major output.
        FramerateCallback framerate_callback = nullptr;  ///< Of the major output.
        DataCallback data_callback = nullptr;            ///< Never called.
        StatusCallback error2_callback = nullptr;        ///< Failures to write, as for a transcode.
        /// Once, when every output is complete and closed: at the end of the inputs, after failures that end the work,
        /// or during `DestroyInstance`. It does not come when nothing could be opened.
        FinishedCallback finished_callback = nullptr;
        void* error_user = nullptr;
        void* position_user = nullptr;
        void* framerate_user = nullptr;
        void* reserved_user = nullptr;
        void* data_user = nullptr;
        void* finished_user = nullptr;
        void* error2_user = nullptr;
    };

    /// A copy of each input into a file or onto the network.
    struct InitParameterCopyInternalIO : CopyFields {
        const char* major_output_url = nullptr;
        const char* sub_output_url = nullptr;
    };

    /// A copy into a byte sink is not supported: creation reports `ZELErrorCodeC_Unsupported`.
    struct InitParameterCopyCustomIO : CopyFields {};
#pragma pack(pop)

    /// Starts the work and returns at once; inputs and outputs open in the background. Null for a null record, and
    /// after one call of `error_callback` for a record that is refused.
    static Transcoder* CreateInstance(InitParameterTranscodeInternalIO* parameter);
    static Transcoder* CreateInstance(InitParameterTranscodeCustomIO* parameter);
    static Transcoder* CreateInstance(InitParameterCopyInternalIO* parameter);
    static Transcoder* CreateInstance(InitParameterCopyCustomIO* parameter);

    /// Ends the work and returns once no callback can come any more. A file that is not finished yet is closed as a
    /// shorter, playable one. Null is ignored.
    ///
    /// Until then, callbacks still come on the engine's threads: those that have begun, the position, frame-rate and
    /// failure reports of the output as it closes, and `finished_callback`. So do not hold, while you call it, a lock
    /// that a callback of the transcoder takes. Called from inside any callback of the engine, it is refused with an
    /// error in the log and the transcoder stays, because it would have to wait for the thread that runs the callback.
    static void DestroyInstance(Transcoder* transcoder);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    /// Of the major input, in whole seconds: -1 while it is not open or when it states none, 0 when there is none.
    int64_t GetDuration();
    /// How far the major output has come, in whole seconds of the input.
    int64_t GetPosition();
    /// The pictures written to the major output in the last full second.
    int64_t GetCurrentFramerate();

    // The rest does nothing on a copy.

    /// Tells that the window has another size. The engine measures it, and ignores the two numbers.
    void WindowResize(int width, int height);
    /// Holds or releases the output. Nothing of a file is lost.
    void Pause(bool pause);
    /// Restarts the decoders at the next key frame.
    void Refresh();

    void LanguageSwitch(ZELLanguage language);
    void OsdSwitch(ZELOSDOperator osd_operator);
    void ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType type);

    /// Camera commands, as those of `Player`.
    void TriggerTargetLock(unsigned int x, unsigned int y);
    void TriggerViewAngleControl(ZELViewAngleControlType type);
    void TriggerGimbalPoseControl(int x, int y);

private:
    struct Private;
    explicit Transcoder(std::unique_ptr<Private> parts);

    std::unique_ptr<Private> _Private;
};

}  // namespace ZEL
