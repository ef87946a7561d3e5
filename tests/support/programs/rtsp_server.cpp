// Serves a clip as a live stream, in an endless loop, at rtsp://127.0.0.1:PORT/clip; with no-camera, what comes to
// the UDP port PORT instead. With sets-with-key-frames, the parameter sets go with every key frame as well as in the
// description, as cameras commonly send them. With credentials=USER:PASSWORD, a client must give them. With
// busy-once, the second description asked for is refused with 503, as by a server that is still closing a session.

#include <iostream>
#include <optional>
#include <string>

#include <gst/rtsp-server/rtsp-server.h>

#include "platform/ffmpeg.h"
#include "support/peers.h"

namespace {

/// What parses and sends the clip's video as it comes out of the transport stream.
std::string PayloaderOf(const char* clip) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, clip, nullptr, nullptr) < 0) return "";
    const ZEL::InputContext input(opened);
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        switch (input->streams[index]->codecpar->codec_id) {
            case AV_CODEC_ID_H264:
                return "video/x-h264,alignment=au ! h264parse ! rtph264pay";
            case AV_CODEC_ID_HEVC:
                return "video/x-h265,alignment=au ! h265parse ! rtph265pay";
            case AV_CODEC_ID_MPEG4:
                return "video/mpeg,mpegversion=4 ! mpeg4videoparse ! rtpmp4vpay";
            default:
                break;
        }
    }
    return "";
}

/// Refuses the second DESCRIBE of all that come, to any client.
void RefuseSecondDescription(GstRTSPServer* server) {
    const auto describe = +[](GstRTSPClient*, GstRTSPContext*, gpointer) {
        static int count = 0;
        return ++count == 2 ? GST_RTSP_STS_SERVICE_UNAVAILABLE : GST_RTSP_STS_OK;
    };
    const auto connected = +[](GstRTSPServer*, GstRTSPClient* client, gpointer handler) {
        g_signal_connect(client, "pre-describe-request", G_CALLBACK(handler), nullptr);
    };
    g_signal_connect(server, "client-connected", G_CALLBACK(connected), reinterpret_cast<gpointer>(describe));
}

}  // namespace

int main(int argc, char** argv) {
    bool camera = true, sets_with_key_frames = false, busy_once = false, valid = argc >= 3;
    std::string credentials;
    for (int index = 3; index < argc; ++index) {
        const std::string option = argv[index];
        if (option == "no-camera") {
            camera = false;
        } else if (option == "sets-with-key-frames") {
            sets_with_key_frames = true;
        } else if (option == "busy-once") {
            busy_once = true;
        } else if (option.starts_with("credentials=")) {
            credentials = option.substr(option.find('=') + 1);
        } else {
            valid = false;
        }
    }
    if (!valid) {
        std::cerr << "Usage: rtsp_server CLIP PORT [no-camera] [sets-with-key-frames] [credentials=USER:PASSWORD]"
                     " [busy-once]\n";
        return 2;
    }
    const std::string port = argv[2];
    const std::string payloader = PayloaderOf(argv[1]);
    if (payloader.empty()) {
        std::cerr << "rtsp_server: " << argv[1] << " has no video of H.264, HEVC or MPEG-4\n";
        return 2;
    }
    gst_init(nullptr, nullptr);

    // The camera behind the server. It uses the UDP port of the same number.
    std::optional<ZEL::Test::UdpSender> sender;
    if (camera) sender.emplace(argv[1], std::stoi(port));
    const std::string pipeline = "( udpsrc port=" + port + " buffer-size=4000000 caps=video/mpegts,systemstream=true" +
                                 " ! tsdemux latency=0 ! " + payloader + " name=pay0" +
                                 (sets_with_key_frames ? " config-interval=-1" : "") + " )";

    GstRTSPAddressPool* groups = gst_rtsp_address_pool_new();
    gst_rtsp_address_pool_add_range(groups, "239.255.85.1", "239.255.85.9", 25000, 25019, 1);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, pipeline.c_str());
    gst_rtsp_media_factory_set_shared(factory, true);
    gst_rtsp_media_factory_set_address_pool(factory, groups);

    GstRTSPServer* server = gst_rtsp_server_new();
    if (busy_once) RefuseSecondDescription(server);
    if (const size_t colon = credentials.find(':'); colon != std::string::npos) {
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "pilot", nullptr);
        gchar* basic =
            gst_rtsp_auth_make_basic(credentials.substr(0, colon).c_str(), credentials.substr(colon + 1).c_str());
        gst_rtsp_auth_add_basic(auth, basic, token);
        gst_rtsp_server_set_auth(server, auth);
        gst_rtsp_media_factory_add_role(factory, "pilot", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, true,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, true, nullptr);
    }
    gst_rtsp_server_set_service(server, port.c_str());
    gst_rtsp_mount_points_add_factory(gst_rtsp_server_get_mount_points(server), "/clip", factory);
    if (gst_rtsp_server_attach(server, nullptr) == 0) return 1;
    g_main_loop_run(g_main_loop_new(nullptr, false));
}
