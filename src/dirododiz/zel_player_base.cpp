/*
 * Turns the host's plain C values into the settings and output requests that both players share.
 * Most setters write one display option through `_Settings()`, which the concrete player supplies,
 * while forwarding and pushing go to `_Outputs`. Calls that build strings or bind callbacks run
 * inside `Shielded`, so that a failure is logged and does not reach the host. Null text becomes
 * empty text, except for the URL of `StartPush`, which is handed on as it is.
 */
#include "dirododiz/zel_player_base.h"

namespace ZEL {
namespace {

constexpr uint16_t kMaxBrightnessLevel = 255;

void ReadArFields(const Player::InitParameter& record, DisplayOptions& options) {
    // With AR off the paths, switches and colours of the record are ignored, and `options` keeps
    // its defaults.
    if (!record.ar_enable) return;
    options.ar_files = {.camera_config = TextOrEmpty(record.ar_camera_config_path),
                        .vector = TextOrEmpty(record.ar_vector_path),
                        .style = TextOrEmpty(record.ar_style_path)};
    // The record holds these switches as whole bytes, and any value but 0 means on.
    options.ar_style = {.show_name = record.ar_show_name != 0,
                        .show_line = record.ar_show_line != 0,
                        .show_point = record.ar_show_point != 0,
                        .name_color = {record.ar_name_color_override != 0, TextOrEmpty(record.ar_name_color)},
                        .line_color = {record.ar_line_color_override != 0, TextOrEmpty(record.ar_line_color)},
                        .point_color = {record.ar_point_color_override != 0, TextOrEmpty(record.ar_point_color)}};
}

}  // namespace

void CheckPlayerRecord(const Player::InitParameter& record) {
    // Index 0 passes, -1 throws. The players call this while they are being constructed, so the
    // exception ends the creation.
    if (record.device_index < 0) {
        throw Exception("PlayerLive: device index must grater than 0", ErrorCode::InvalidParamError, ZEL_HERE);
    }
}

DisplayOptions ReadDisplayOptions(const Player::InitParameter& record) {
    DisplayOptions options{.uav_id = TextOrEmpty(record.uav_id),
                           .aspect_ratio = {record.aspect_ratio_num, record.aspect_ratio_den},
                           .screw_slant_correction = record.screw_slant_correction,
                           .language = record.language,
                           .osd_operator = record.osd_operator,
                           .coordinate_system = record.osd_coordinate_system};
    // The AR part comes second because it fills in an object that already exists, and only when
    // the record asks for it.
    ReadArFields(record, options);
    return options;
}

std::function<void(const PlainMetadata&)> BindDataCallback(DataCallback callback, void* user) {
    // An empty function lets the receiver test whether there is anyone to call.
    if (!callback) return nullptr;
    return [callback, user](const PlainMetadata& metadata) {
        // Marks the thread as being inside a host callback until the call returns.
        const HostCallbackScope inside;
        // The host gets a pointer into the metadata's own buffer; nothing is copied here, and
        // `records` must not be null.
        callback(metadata.records->data(), metadata.records->size(), metadata.type, user);
    };
}

void PlayerBase::SetAspectRatio(int32_t num, int32_t den) {
    _Settings().Set(&DisplayOptions::aspect_ratio, {num, den});
}

void PlayerBase::SetBrightness(uint16_t level) {
    // The stored value is twice the level: 100 becomes 200, and 255 becomes 510, the highest. A
    // level of 256 or more is dropped and the earlier brightness stays.
    if (level <= kMaxBrightnessLevel) _Settings().Set(&DisplayOptions::brightness, 2 * level);
}

void PlayerBase::DefogSwitch(bool on) {
    _Settings().Set(&DisplayOptions::defog, on);
}

void PlayerBase::WindowResize(int32_t /*width*/, int32_t /*height*/) {
    // The size given by the host is not used; the call only signals that the window has changed.
    _Settings().RequestResize();
}

void PlayerBase::Zoom(int32_t direction, int32_t x, int32_t y) {
    // Zoom and drag are requests, not options: they go through calls of their own instead of
    // `Set`, and `ReadDisplayOptions` has no counterpart for them.
    _Settings().RequestZoom({direction, x, y});
}

void PlayerBase::Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    _Settings().RequestDrag({x1, y1, x2, y2});
}

void PlayerBase::LanguageSwitch(ZELLanguage language) {
    _Settings().Set(&DisplayOptions::language, language);
}

void PlayerBase::SetUavId(const char* id) {
    // Building the string can throw, which the setters for plain numbers and switches need not
    // guard against.
    Shielded(__func__, [&] { _Settings().Set(&DisplayOptions::uav_id, TextOrEmpty(id)); });
}

void PlayerBase::OsdSwitch(ZELOSDOperator osd_operator) {
    _Settings().Set(&DisplayOptions::osd_operator, osd_operator);
}

void PlayerBase::SetOverlaysOnly(bool on) {
    _Settings().Set(&DisplayOptions::overlays_only, on);
}

void PlayerBase::SetLayoutOverride(uint32_t layout) {
    _Settings().Set(&DisplayOptions::layout_override, layout);
}

void PlayerBase::ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType type) {
    _Settings().Set(&DisplayOptions::screw_slant_correction, type);
}

void PlayerBase::SetCoordinateSystem(OSDCoordinateSystem system) {
    _Settings().Set(&DisplayOptions::coordinate_system, system);
}

void PlayerBase::SetMaxMajorFrameRate(uint32_t fps) {
    _Settings().Set(&DisplayOptions::max_major_frame_rate, fps);
}

void PlayerBase::SetAROverlaySwitch1(bool on) {
    // A pointer to a member of `ArStyle` picks the one switch to change; the other AR switches and
    // the colours stay as they are.
    _Settings().Set(&ArStyle::show_name, on);
}

void PlayerBase::SetAROverlaySwitch2(bool on) {
    _Settings().Set(&ArStyle::show_line, on);
}

void PlayerBase::SetAROverlaySwitch3(bool on) {
    _Settings().Set(&ArStyle::show_point, on);
}

void PlayerBase::SetAROverlayParam1(bool override_color, const char* color) {
    _SetArColor(&ArStyle::name_color, override_color, color);
}

void PlayerBase::SetAROverlayParam2(bool override_color, const char* color) {
    _SetArColor(&ArStyle::line_color, override_color, color);
}

void PlayerBase::SetAROverlayParam3(bool override_color, const char* color) {
    _SetArColor(&ArStyle::point_color, override_color, color);
}

void PlayerBase::SetDetectionFilter(uint32_t filter) {
    _Settings().Set(&DisplayOptions::detection_filter, filter);
}

uint32_t PlayerBase::GetDetectionFilter() {
    return _Settings().Get(&DisplayOptions::detection_filter);
}

void PlayerBase::DirectForwardingSwitch(bool on, uint8_t reencode, int32_t major_bit_rate,
                                        StatusCallback major_callback, void* major_user, StatusCallback sub_callback,
                                        void* sub_user, StatusCallback error_callback, void* error_user) {
    Shielded(__func__, [&] {
        // All three callbacks are bound before the call is made, so a failure in binding leaves
        // the outputs untouched. `reencode` counts as on for any value but 0.
        _Outputs.DirectForwardingSwitch(on, reencode != 0, major_bit_rate,
                                        {.major = BindStatusCallback(major_callback, major_user),
                                         .sub = BindStatusCallback(sub_callback, sub_user),
                                         .status = BindStatusCallback(error_callback, error_user)});
    });
}

void PlayerBase::SetForwardingUrls(const char* major_url, const char* sub_url) {
    Shielded(__func__, [&] { _Outputs.SetForwardingUrls(TextOrEmpty(major_url), TextOrEmpty(sub_url)); });
}

void PlayerBase::SetPushFrameRate(uint32_t fps) {
    _Outputs.SetPushFrameRate(fps);
}

bool PlayerBase::StartPush(const char* url, int64_t bit_rate, StatusCallback status_callback, void* status_user,
                           StatusCallback error_callback, void* error_user) {
    // Stays false when binding or queuing throws, so the host sees a refusal and the reason is in
    // the log. True tells only that the push was accepted, not that the output is open.
    bool queued = false;
    Shielded(__func__, [&] {
        queued = _Outputs.StartPush(url, bit_rate, BindStatusCallback(status_callback, status_user),
                                    BindStatusCallback(error_callback, error_user));
    });
    return queued;
}

void PlayerBase::StopPush(DoneCallback done, void* user) {
    Shielded(__func__, [&] { _Outputs.StopPush(BindCallback<void()>(done, user)); });
}

void PlayerBase::_SetArColor(ArColor ArStyle::*feature, bool overridden, const char* text) {
    // Switch and text are written in one `Set`, as one value. Passing true with a null text
    // therefore stores an override with an empty colour, and passing false still replaces the
    // earlier text.
    Shielded(__func__, [&] { _Settings().Set(feature, {overridden, TextOrEmpty(text)}); });
}

}  // namespace ZEL
