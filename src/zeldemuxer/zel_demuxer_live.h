#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL::Demuxer {

/// The base of demuxers that receive on a thread of their own: the queue between that thread and the consumer.
/// The queue has no bound, because a packet dropped here would be missing from the recording.
class VDemuxerLive : public VDemuxer {
public:
    void EnableOutput() final;
    void DisableOutput() final;
    Packet GetLatestPacket(std::chrono::milliseconds timeout) final;
    void WaitUntilTaken(std::chrono::milliseconds timeout) final;

protected:
    /// Queues the packet and wakes the consumer, or drops it while the output is disabled.
    void _Deliver(Packet packet);

    /// For `Stop`: drops what is queued and disables the output for good.
    void _CloseOutput();

private:
    enum class Output { Disabled, Enabled, Closed };

    void _SetOutput(Output output);

    std::mutex _Mutex;
    std::condition_variable _Changed;
    std::deque<Packet> _Packets;
    Output _Output = Output::Disabled;
};

}  // namespace ZEL::Demuxer
