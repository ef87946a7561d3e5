/*
 * Creates and destroys the players that hosts use, and fixes the layout of the creation record at
 * compile time. The major URL alone decides between the live and the playback player, and a failed
 * creation reaches the host as a null pointer and a call of its status callback.
 */
#include <cstddef>

#include <zel/player.h>

#include "dirododiz/zel_player_live.h"
#include "dirododiz/zel_player_playback.h"
#include "zelcommon/zel_adapters.h"
#include "zelcommon/zel_url.h"

namespace ZEL {

// Hosts are compiled against these places.
#define ZEL_PIN(field, offset) static_assert(offsetof(Player::InitParameter, field) == (offset))
// The offsets hold for 8-byte pointers and a record without padding: `device_index` takes bytes 34
// to 37, and the pointer-sized `window` follows at 38, which is no multiple of 8. A field that is
// inserted, resized or moved stops the build here.
ZEL_PIN(uav_id, 0);
ZEL_PIN(major_url, 8);
ZEL_PIN(sub_url, 16);
ZEL_PIN(reserved_text, 24);
ZEL_PIN(reserved_port, 32);
ZEL_PIN(device_index, 34);
ZEL_PIN(window, 38);
ZEL_PIN(osd_operator, 46);
ZEL_PIN(rtsp_transport, 50);
ZEL_PIN(screw_slant_correction, 54);
ZEL_PIN(language, 58);
ZEL_PIN(aspect_ratio_num, 62);
ZEL_PIN(aspect_ratio_den, 66);
ZEL_PIN(status_callback, 70);
ZEL_PIN(rtp_result_callback, 78);
ZEL_PIN(spare_status_callback, 86);
ZEL_PIN(data_callback, 94);
ZEL_PIN(capture_major_callback, 102);
ZEL_PIN(capture_sub_callback, 110);
ZEL_PIN(event_callback, 118);
ZEL_PIN(end_callback, 126);
ZEL_PIN(osd_coordinate_system, 134);
ZEL_PIN(reserved_block, 138);
ZEL_PIN(status_user, 230);
ZEL_PIN(rtp_result_user, 238);
ZEL_PIN(spare_status_user, 246);
ZEL_PIN(data_user, 254);
ZEL_PIN(capture_major_user, 262);
ZEL_PIN(capture_sub_user, 270);
ZEL_PIN(end_user, 278);
ZEL_PIN(reserved_user, 286);
ZEL_PIN(show_loading_animation, 294);
ZEL_PIN(ar_enable, 295);
ZEL_PIN(ar_camera_config_path, 296);
ZEL_PIN(ar_vector_path, 304);
ZEL_PIN(ar_style_path, 312);
ZEL_PIN(ar_show_name, 320);
ZEL_PIN(ar_show_line, 321);
ZEL_PIN(ar_show_point, 322);
ZEL_PIN(ar_name_color_override, 323);
ZEL_PIN(ar_line_color_override, 324);
ZEL_PIN(ar_point_color_override, 325);
ZEL_PIN(ar_name_color, 326);
ZEL_PIN(ar_line_color, 334);
ZEL_PIN(ar_point_color, 342);
ZEL_PIN(reserved_mode, 350);
ZEL_PIN(local_address, 354);
#undef ZEL_PIN

Player::Player() = default;
Player::~Player() = default;

Player* Player::CreateInstance(InitParameter* param) {
    // Returns without a call of the status callback, unlike a failure further down.
    if (!param || !param->major_url) return nullptr;
    try {
        if (IsNetworkInput(TextOrEmpty(param->major_url))) return new PlayerLive(*param);
        return new PlayerPlayback(*param);
    } catch (...) {
        ReportCurrentException(BindStatusCallback(param->status_callback, param->status_user));
        return nullptr;
    }
}

void Player::DestroyInstance(Player* player) {
    // When the destruction is refused, the player lives on and the host still has to destroy it
    // later.
    if (player && RefuseDestroyInCallback("Player")) return;
    delete player;
}

std::map<int, std::string> Player::getGpuList() {
    return GetAdapterMap();
}

}  // namespace ZEL
