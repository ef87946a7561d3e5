/// The device side of GB/T 28181 signalling, over UDP and IPv4: registration, keep-alive, the answers to a platform's
/// queries, and its invitations to send the live stream. The media itself is the caller's business.
///
/// Any thread may call, also from inside a callback. No call throws, and only `gb_server_destroy` blocks. Texts are
/// copied, and null means empty. Callbacks come one at a time, on the server's thread.
#pragma once

#include <cstdint>

extern "C" {

/// Keeps the SIP stack, which would quote whole messages, off the standard error. May be repeated.
void gb_env_init();

struct gb_server;

/// Null on failure. A server opens no port until a stream is registered.
gb_server* gb_server_creat();
/// Makes this the server that `gb_events_listen`, `gb_stream_register` and `gb_stream_unregister` address.
void gb_add_listener(gb_server* server);
/// Unregisters, giving the platform a second to answer. No callback begins after it has returned. Null is ignored.
void gb_server_destroy(gb_server* server);

/// What a status is about. Its flag is 1 when that is up, and 0 when it has ended or could not be had.
enum { GB_STATUS_REGISTRATION = 0, GB_STATUS_STREAM = 1 };

enum {
    GB_REQUEST_START = 0,
    GB_REQUEST_STOP = 1,
    GB_REQUEST_UNREGISTER = 2,  ///< The settings or the password are wrong, so trying again is of no use.
};

/// Where a requested stream is to go. Valid during the callback, as are its texts.
struct gb_device_info;

const char* gb_device_info_get_rtp_dst_ip(const gb_device_info* info);
const char* gb_device_info_get_rtp_dst_port(const gb_device_info* info);
int gb_device_info_get_rtp_ssrc(const gb_device_info* info);
/// 0 for UDP; 1 for TCP, with the device connecting.
uint8_t gb_device_info_get_rtp_transport(const gb_device_info* info);

struct gb_events {
    void (*on_status)(void* context, int kind, int flag, const char* text);
    void (*on_request)(void* context, int request, const gb_device_info* info);
    void* context;
};

/// The table is copied.
void gb_events_listen(const gb_events* events);

/// The device's one channel, as the catalogue lists it.
struct gb_stream_info {
    const char* schema;  ///< The first four make up its address; `stream` is also its name.
    const char* vhost;
    const char* app;
    const char* stream;
    const char* channel_id;
    uint16_t rtp_port;  ///< Where RTP over UDP leaves from, which the answer to an offer names; 0 when unknown.
};

struct gb_platform_info {
    const char* device_id;
    const char* local_port;  ///< Any free port is taken when this is empty or busy.
    const char* platform_address;
    const char* platform_port;  ///< 5060 when empty.
    const char* platform_id;    ///< Its first ten digits are the SIP domain.
    const char* password;
    int32_t expires;  ///< Seconds; the registration is renewed before they have passed.
};

struct gb_extra_info {
    const char* manufacturer;
    const char* model;
    uint16_t keepalive_seconds;  ///< 0 for the standard's 60.
};

/// Registers with the platform, in place of any registration with other settings, and keeps trying when the platform
/// is away. The outcome arrives as a status.
void gb_stream_register(const gb_stream_info* stream, const gb_platform_info* platform, const gb_extra_info* extra);
/// Ends the stream and the registration, if there are any.
void gb_stream_unregister();
/// Ends the call whose stream goes to `ssrc`, if there is one, with a BYE to the platform; the caller has failed to
/// send it. The stream's end is then requested and reported as usual, with `reason` in the status text.
void gb_stream_hang_up(uint32_t ssrc, const char* reason);

}  // extern "C"
