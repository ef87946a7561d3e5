/*
 * Serves the C interface with one network thread that all sources share. Callers change a source
 * under its mutex and post the socket work to the thread's `io_context`, where a sender is
 * connected, fed and closed in the order of the posts. A picture is packed once, on the caller's
 * thread, and the senders share the result. Each source holds its own reference to the network, so
 * dropping the environment's reference ends the thread only when no source is left.
 */
#include "companions/zu_mk_api/zu_mk_api.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

#include "companions/shield.h"
#include "companions/zu_mk_api/rtp_sender.h"
#include "platform/system/process.h"

namespace ZEL::Mk {
namespace {

// Time stamps in the stream count a 90 kHz clock: a picture at 40 ms gets 40 * 90 = 3600.
constexpr uint64_t kTicksPerMillisecond = 90;

/// The thread on which every socket is served.
class Network {
public:
    Network() : _Thread([this] { _Run(); }) {}
    ~Network() {
        // Without the work guard `run` returns once its outstanding handlers are done, so a
        // `Close` that was posted earlier still runs before the join ends.
        _Work.reset();
        _Thread.join();
    }

    asio::io_context& Context() { return _Context; }

private:
    // An exception from a handler leaves `run` without stopping the context, so the loop enters it
    // again for the remaining handlers. Running out of work does stop the context, and that ends
    // the loop.
    void _Run() {
        Platform::PrepareThread("zel-gb-rtp");
        while (!_Context.stopped()) Shield([&] { _Context.run(); });
    }

    asio::io_context _Context;
    asio::executor_work_guard<asio::io_context::executor_type> _Work{_Context.get_executor()};
    // Declared last, because the thread starts in the constructor and uses `_Context` at once.
    std::thread _Thread;
};

struct Environment {
    std::mutex mutex;
    // Null before `mk_env_init` and after `mk_stop_all_server`.
    std::shared_ptr<Network> network;
};

Environment& TheEnvironment() {
    // Never destroyed: a source may still be sending when the process exits.
    static auto* const environment = new Environment;
    return *environment;
}

// Keeps the low 32 bits, so "4294967297" gives 1. Text that does not start with a number gives 0.
uint32_t ParseSsrc(const char* text) {
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

/// Null when no port can be had; sending over UDP then fails.
RtpSender::UdpSocket OpenUdpSocket(asio::io_context& context) {
    auto socket = std::make_shared<asio::ip::udp::socket>(context);
    std::error_code error;
    socket->open(asio::ip::udp::v4(), error);
    // Port 0 lets the system choose a free port, which `mk_media_create` then reads back.
    if (!error) socket->bind({asio::ip::address_v4::any(), 0}, error);
    return error ? nullptr : socket;
}

}  // namespace
}  // namespace ZEL::Mk

using namespace ZEL;
using namespace ZEL::Mk;

struct mk_track {
    int codec;
};

struct mk_frame {
    int64_t dts;
    int64_t pts;
    Bytes picture;
};

struct mk_media {
    std::string name;
    std::shared_ptr<Network> network;
    RtpSender::UdpSocket udp;  ///< Used on the network thread alone, once made.
    uint16_t udp_port = 0;

    std::mutex mutex;  ///< Guards all below. Callbacks run without it.
    bool has_track = false;
    bool complete = false;
    std::function<void(const mk_media*, int)> on_regist;
    ProgramStreamPacker packer;
    // By SSRC. An entry stays after its sending has failed, until it is stopped or replaced or the
    // source is released.
    std::map<uint32_t, std::shared_ptr<RtpSender>> senders;

    bool IsRegistered() const { return complete && has_track; }

    /// Applies a change, and then reports the outcome of the registration if there is one and somebody to hear it.
    template <typename Change>
    void UpdateRegistration(Change change) {
        std::unique_lock lock(mutex);
        change();
        // Copied under the lock and called without it, so that the callback may call into the
        // source again. Until `complete` is set nothing is reported, hence callback and completion
        // may come in either order.
        const auto report = complete ? on_regist : nullptr;
        const bool registered = IsRegistered();
        lock.unlock();
        if (report) report(registered ? this : nullptr, registered);
    }

    // Needs `mutex`, except during release. The posted handler shares ownership, which keeps the
    // sender alive until `Close` has run. An unknown SSRC changes nothing.
    void StopSending(uint32_t ssrc) {
        if (auto entry = senders.extract(ssrc)) {
            asio::post(network->Context(), [sender = entry.mapped()] { sender->Close(); });
        }
    }
};

void mk_env_init() {
    Shield([] {
        Environment& environment = TheEnvironment();
        const std::lock_guard lock(environment.mutex);
        if (!environment.network) environment.network = std::make_shared<Network>();
    });
}

void mk_stop_all_server() {
    const std::lock_guard lock(TheEnvironment().mutex);
    // If no source holds the network, this destroys it and waits here for its thread to end.
    TheEnvironment().network.reset();
}

mk_track* mk_track_create(int codec) {
    // Null also when memory runs out.
    return codec == MKCodecH264 ? new (std::nothrow) mk_track{codec} : nullptr;
}

void mk_track_unref(mk_track* track) {
    delete track;
}

mk_frame* mk_frame_create(int codec, int64_t dts, int64_t pts, const uint8_t* data, size_t size) {
    if (codec != MKCodecH264) return nullptr;
    return Shield(nullptr, [&] { return new mk_frame{dts, pts, Bytes(data, data + size)}; });
}

void mk_frame_unref(mk_frame* frame) {
    delete frame;
}

mk_media* mk_media_create(const char* vhost, const char* app, const char* stream) {
    return Shield(nullptr, [&]() -> mk_media* {
        Environment& environment = TheEnvironment();
        const std::lock_guard lock(environment.mutex);
        if (!environment.network) return nullptr;
        auto media = std::make_unique<mk_media>();
        media->name = std::string(vhost) + '/' + app + '/' + stream;
        media->network = environment.network;
        // A source without a UDP socket is still made. Its port stays 0, and it can send over TCP.
        media->udp = OpenUdpSocket(media->network->Context());
        std::error_code error;
        if (media->udp) media->udp_port = media->udp->local_endpoint(error).port();
        return media.release();
    });
}

void mk_media_release(mk_media* media) {
    if (!media) return;
    // Deletes the source at the end of the function, so the pointer is still valid in the callback
    // below. No lock is taken: no other call on this source may be running or follow.
    const std::unique_ptr<mk_media> owned(media);
    Shield([&] {
        while (!media->senders.empty()) media->StopSending(media->senders.begin()->first);
        if (media->IsRegistered() && media->on_regist) media->on_regist(media, 0);
    });
}

void mk_media_init_track(mk_media* media, const mk_track* track) {
    const std::lock_guard lock(media->mutex);
    // Has to come before `mk_media_init_complete` for a successful registration to be reported, as
    // nothing is reported from here. A null track counts as none.
    media->has_track = track && track->codec == MKCodecH264;
}

void mk_media_init_complete(mk_media* media) {
    Shield([&] { media->UpdateRegistration([&] { media->complete = true; }); });
}

void mk_media_set_on_regist(mk_media* media, on_mk_media_source_regist callback, void* user) {
    const auto report = [=](const mk_media* source, int registered) { callback(user, source, registered); };
    Shield([&] { media->UpdateRegistration([&] { media->on_regist = report; }); });
}

int mk_media_input_frame(mk_media* media, const mk_frame* frame) {
    return Shield(0, [&] {
        const std::lock_guard lock(media->mutex);
        if (!frame || !media->IsRegistered()) return 0;
        // Packed and posted under one lock, so that each sender gets the packs in the order in
        // which they were made. The last handler to finish frees the pack.
        const auto pack = std::make_shared<const Pack>(media->packer.PackPicture(
            frame->picture, frame->dts * kTicksPerMillisecond, frame->pts * kTicksPerMillisecond));
        for (const auto& entry : media->senders) {
            asio::post(media->network->Context(), [sender = entry.second, pack] { sender->Send(*pack); });
        }
        return 1;
    });
}

void mk_media_start_send_rtp(mk_media* media, const char* address, uint16_t port, const char* ssrc, int transport,
                             on_mk_media_send_rtp_result callback, void* user) {
    Shield([&] {
        const std::string host = address;
        const std::string route = "RTP from " + media->name + " to " + host + ':' + std::to_string(port);
        const auto report = [=](uint16_t local_port, const std::error_code& error) {
            if (callback) callback(user, local_port, error.value(), (route + ": " + error.message()).c_str());
        };
        asio::io_context& context = media->network->Context();
        // Any transport value other than `MK_TRANSPORT_UDP` means TCP.
        const auto sender =
            std::make_shared<RtpSender>(context, ParseSsrc(ssrc), media->udp, transport != MK_TRANSPORT_UDP, report);

        const std::lock_guard lock(media->mutex);
        // The old sender's `Close` is posted ahead of the new one's `Connect`, so the two do not
        // send under one SSRC at the same time.
        media->StopSending(ParseSsrc(ssrc));
        media->senders[ParseSsrc(ssrc)] = sender;
        // Posted while the lock is held: `mk_media_input_frame` cannot get a `Send` in before it.
        asio::post(context, [=] { sender->Connect(host, port); });
    });
}

uint16_t mk_media_get_rtp_port(const mk_media* media) {
    return media->udp_port;
}

void mk_media_stop_send_rtp(mk_media* media, const char* ssrc) {
    const std::lock_guard lock(media->mutex);
    // Packs posted before this still reach the sender's `Send`, ahead of its `Close`.
    Shield([&] { media->StopSending(ParseSsrc(ssrc)); });
}
