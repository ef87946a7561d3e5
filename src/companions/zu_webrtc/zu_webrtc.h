/// Receives and publishes H.264 over WebRTC. The offer, complete with its candidates, is posted to a signalling URL
/// (HTTP, or HTTPS with a verified certificate), which answers with SDP, bare or as the "sdp" member of a JSON object.
///
/// A handle is opened once. Set its callbacks before that; they run on the library's threads, and must be quick and
/// not call the library. `close` may be called from any other thread, also to cut an `open` short, and no callback runs
/// after it has returned. No call throws.
#pragma once

#include <cstdint>

extern "C" {

/// Of the three ends, one is reported, once; none for the caller's own `close`.
enum {
    ZU_RTC_STATE_CONNECTED = 2,
    ZU_RTC_STATE_DISCONNECTED = 3,  ///< For 15 s the peer has sent neither media nor reports on ours.
    ZU_RTC_STATE_FAILED = 4,
    ZU_RTC_STATE_CLOSED = 5,
};

using zu_rtc_state_callback = void (*)(int state, void* user);

/// The next piece of the byte stream, in start-code form: one picture, followed by the delimiter that opens the next,
/// so that a parser need not wait to see where it ends. `timestamp` is the picture's RTP time at 90 kHz, as the jitter
/// buffer follows the sender's clock: from one picture to the next it advances as much as the time between them.
using zu_rtc_packet_callback = void (*)(const uint8_t* data, int size, uint32_t timestamp, int key, void* user);

struct zu_rtc_reciever;

/// Null when memory is short.
zu_rtc_reciever* zu_rtc_reciever_create();
void zu_rtc_reciever_set_packet_callback(zu_rtc_reciever* receiver, zu_rtc_packet_callback callback, void* user);
void zu_rtc_reciever_set_connect_state_changed_callback(zu_rtc_reciever* receiver, zu_rtc_state_callback callback,
                                                        void* user);
/// Blocks until the connection is up and returns 0, or returns an `errno` value. A silent server costs 5 s, and a peer
/// that cannot be reached 10 s.
int zu_rtc_reciever_open(zu_rtc_reciever* receiver, const char* url);
/// Why `open` failed, in words; after one of the three ends has been reported, why the connection ended. It belongs
/// to the handle.
const char* zu_rtc_reciever_get_error(const zu_rtc_reciever* receiver);
void zu_rtc_reciever_close(zu_rtc_reciever* receiver);
void zu_rtc_reciever_destroy(zu_rtc_reciever* receiver);

struct zu_rtc_sender;

/// Null when memory is short.
zu_rtc_sender* zu_rtc_sender_create();
void zu_rtc_sender_set_connect_state_changed_callback(zu_rtc_sender* sender, zu_rtc_state_callback callback,
                                                      void* user);
/// Adds the video stream, without which `open` fails.
void zu_rtc_sender_add_stream(zu_rtc_sender* sender);
/// As `zu_rtc_reciever_open`. `mtu` is the largest IP packet of the local link.
int zu_rtc_sender_open(zu_rtc_sender* sender, const char* url, int mtu);
const char* zu_rtc_sender_get_error(const zu_rtc_sender* sender);
/// Sends one picture in start-code form at once. `timestamp` counts at 90 kHz; `stream` is 0, the only one.
/// Returns 0 or an `errno` value.
int zu_rtc_sender_send_media(zu_rtc_sender* sender, const uint8_t* data, int size, uint32_t timestamp, int stream);
/// Sends UTF-8 text on the data channel. Returns 0 or an `errno` value: `ENOTCONN` while the channel is not open,
/// which it never is with some servers, `EMSGSIZE` above 256 KiB or the peer's limit, `ENOBUFS` when the peer is far
/// behind, `EILSEQ` for other encodings. The connection is none the worse for it.
int zu_rtc_sender_send_string(zu_rtc_sender* sender, const char* text);
void zu_rtc_sender_close(zu_rtc_sender* sender);
void zu_rtc_sender_destroy(zu_rtc_sender* sender);

}  // extern "C"
