/// Live H.264 sources that are sent on request as GB/T 28181 prescribes: an MPEG-2 program stream in RTP.
///
/// Any thread may call; no call blocks on the network or throws. Texts are copied.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

/// Starts the network thread that sources need, unless it runs.
void mk_env_init();
/// Lets the network thread end, as soon as no source is left.
void mk_stop_all_server();

constexpr int MKCodecH264 = 0;

struct mk_track;

/// Null for any codec but H.264.
mk_track* mk_track_create(int codec);
void mk_track_unref(mk_track* track);

struct mk_frame;

/// A copy of one picture in start-code form, with its time stamps in milliseconds. Null for any codec but H.264.
mk_frame* mk_frame_create(int codec, int64_t dts, int64_t pts, const uint8_t* data, size_t size);
void mk_frame_unref(mk_frame* frame);

struct mk_media;

/// A source, named by the three texts in what is reported about it. Null before `mk_env_init`.
mk_media* mk_media_create(const char* vhost, const char* app, const char* stream);
/// Stops all its sending. Null is ignored.
void mk_media_release(mk_media* media);

void mk_media_init_track(mk_media* media, const mk_track* track);
/// Registers the source, which takes frames from now on. Registration fails when it has no track.
void mk_media_init_complete(mk_media* media);

/// `source` is null when registration failed; `registered` is 0 then, and when the source is released.
using on_mk_media_source_regist = void (*)(void* user, const mk_media* source, int registered);
/// Calls back at once when `mk_media_init_complete` has been called already.
void mk_media_set_on_regist(mk_media* media, on_mk_media_source_regist callback, void* user);

/// Hands a picture to every receiver. 0 when the frame is null or the source is not registered.
int mk_media_input_frame(mk_media* media, const mk_frame* frame);

enum { MK_TRANSPORT_UDP = 0, MK_TRANSPORT_TCP = 1 };

/// Status 0 once the way to the receiver is open; another status, with the reason, when sending has failed for good.
using on_mk_media_send_rtp_result = void (*)(void* user, uint16_t local_port, int status, const char* text);

/// Sends to a numeric address from the next key frame on, in place of any receiver with the same `ssrc`. That is a
/// decimal number, whose low 32 bits count. A receiver that falls behind skips to a later key frame.
void mk_media_start_send_rtp(mk_media* media, const char* address, uint16_t port, const char* ssrc, int transport,
                             on_mk_media_send_rtp_result callback, void* user);
void mk_media_stop_send_rtp(mk_media* media, const char* ssrc);
/// The one local port from which a source sends RTP over UDP, to every receiver; 0 when it has none.
uint16_t mk_media_get_rtp_port(const mk_media* media);

}  // extern "C"
