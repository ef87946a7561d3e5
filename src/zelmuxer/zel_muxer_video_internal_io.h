#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "zelcommon/zel_periodic_timer.h"
#include "zelcommon/zel_thread.h"
#include "zelmuxer/zel_container_writer.h"
#include "zelmuxer/zel_muxer_timing.h"
#include "zelmuxer/zel_muxer_video.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL::Muxer {

/// Writes through FFmpeg to a URL or a file. A packet is written once its successor is known. A network output
/// gathers 50 packets first and then sends in real time, which smooths a source that comes in bursts.
class VMuxerInternalIO : public VMuxer {
public:
    explicit VMuxerInternalIO(const InitParameterInternalIO& parameter)
        : VMuxerInternalIO(parameter, parameter.url, nullptr) {}
    ~VMuxerInternalIO() override { Close(); }

    bool CanPush() final { return _Queue.CanPush(); }
    void PushPacket(Packet packet) final;
    int64_t GetPosition() final { return _Position; }
    int GetCurrentFramerate() final { return _Framerate; }
    void Flush() final { _Queue.Flush(); }
    void Stop() final;
    void Close() final;

protected:
    VMuxerInternalIO(const InitParameter& parameter, const std::string& url, std::shared_ptr<AVIOContext> custom_io);

private:
    void _WriterThread();
    void _WriteQueue();
    void _Pace(int64_t dts);
    void _UpdatePosition(int64_t pts);
    void _UpdateFramerate();
    double _Seconds(int64_t time) const { return static_cast<double>(time) * av_q2d(_Parameter.TimeBase()); }

    const InitParameter _Parameter;
    const bool _IsNetwork;
    const bool _IsFile;

    ContainerWriter _Container;
    PacketQueue _Queue;
    Pacer _Pacer;
    std::atomic<bool> _SawKeyFrame = false;

    std::atomic<int64_t> _Position = 0;
    std::atomic<int> _PacketsThisSecond = 0;
    std::atomic<int> _Framerate = 0;

    std::atomic<bool> _Stopping = false;
    Event _Closing;
    Event _Ended;
    Thread _Writer;
    PeriodicTimer _FramerateTimer;
};

}  // namespace ZEL::Muxer
