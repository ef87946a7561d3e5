#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "companions/zu_webrtc/gstreamer.h"

namespace ZEL::Rtc {

/// What receiver and sender share: a pipeline around one webrtcbin, its opening, and the watch over its peer.
class Connection {
public:
    /// When a peer that lives is heard from. Its connectivity checks do not count: the ICE agent keeps them to itself.
    enum class Peer { AlwaysSends, OnlyReplies };

    explicit Connection(Peer peer) : _Peer(peer) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    /// The derived class closes in its own destructor, while what its callbacks use is still there.
    virtual ~Connection() = default;

    void SetStateCallback(std::function<void(int)> callback) { _OnState = std::move(callback); }

    /// 0 once connected, else an `errno` value.
    int Open(const char* url) noexcept;
    /// Why `Open` failed, or, once the end of the connection has been reported, why it ended.
    const char* Error() const { return _Error.c_str(); }
    void Close() noexcept;

protected:
    /// What is offered. Level and profile are those that every peer takes; the stream's own are in its parameter sets.
    static constexpr char kVideoCaps[] =
        "application/x-rtp,media=video,encoding-name=H264,clock-rate=90000,payload=96,packetization-mode=(string)1,"
        "profile-level-id=(string)42e01f,level-asymmetry-allowed=(string)1,rtcp-fb-nack=true,rtcp-fb-nack-pli=true";

    /// The pipeline in launch syntax. Its webrtcbin is named "webrtc".
    virtual std::string _Describe() const = 0;
    /// Adds what is to be offered.
    virtual void _Prepare(GstElement* webrtc) = 0;
    /// The connection is up, and the webrtcbin has made its inner elements.
    virtual void _OnConnected(GstElement*) {}

    /// Borrowed from the pipeline.
    GstElement* _Element(const char* name) const;

    /// Runs `use`, which returns 0 or an `errno` value, while the connection is open and cannot be closed.
    int _WhileOpen(const std::function<int()>& use) noexcept;

    /// For the pipeline's threads: runs `deliver` unless the connection has been closed.
    void _UnlessDismantled(const std::function<void()>& deliver);

    /// Something has been sent that the peer will report on.
    void _ExpectReply();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNotWaiting = Clock::time_point::max();

    void _Build();
    void _Connect(const std::string& url);
    void _Await(const bool& flag, const char* timeout_text);
    void _OnHeard();
    void _Watch();
    void _Dismantle();

    static void _OnStateChanged(GstElement* webrtc, GParamSpec* property, Connection* self);
    static GstBusSyncReply _OnMessage(GstBus* bus, GstMessage* message, void* self);
    void _End(int state, const std::string& reason);

    const Peer _Peer;
    std::function<void(int)> _OnState;
    std::stop_source _Closing;

    std::mutex _Lifecycle;  ///< Held while the pipeline is opened, used or closed.
    Object<GstElement> _Pipeline;
    std::thread _Watchdog;
    std::string _Error;

    /// Guards what the pipeline's threads share. One serves all connections, since those threads come from a pool and
    /// may be older than the connection: a lock of its own could not show a sanitizer how they came by it.
    static inline std::mutex _Mutex;
    std::condition_variable_any _Changed;
    Clock::time_point _WaitingSince = kNotWaiting;
    bool _Gathered = false;
    bool _Connected = false;
    bool _Dismantled = false;
    int _EndState = 0;
    std::string _EndReason;
};

}  // namespace ZEL::Rtc
