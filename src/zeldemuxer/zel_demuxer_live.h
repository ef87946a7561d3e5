#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "zeldemuxer/zel_demuxer.h"
#include "zeldemuxer/zel_sender_stamp.h"

namespace ZEL::Demuxer {

/// The base of demuxers that receive on a thread of their own: the queue between that thread and the consumer.
/// The queue has no bound, because a packet dropped here would be missing from the recording.
class VDemuxerLive : public VDemuxer {
public:
    void EnableOutput() final;
    void DisableOutput() final;
    Packet GetLatestPacket(std::chrono::milliseconds timeout) final;
    void WaitUntilTaken(std::chrono::milliseconds timeout) final;
    Handover HandOver() final;
    void TakeOver(Handover handover, bool same_stream) final;
    std::vector<ReceivedPicture> RecentPictures() const final;

protected:
    /// Queues the packet and wakes the consumer, or drops it while the output is disabled.
    void _Deliver(Packet packet);
    /// The same for a picture stamped on arrival, which is also kept for a while in case another link needs it.
    void _Deliver(ReceivedPicture picture);

    /// For `Stop`: drops what is queued and disables the output for good.
    void _CloseOutput();

private:
    enum class Output { Disabled, Enabled, Closed };

    // These need `_Mutex`.
    void _SetOutput(Output output);
    void _Queue(Packet packet);
    void _Queue(const ReceivedPicture& picture);

    mutable std::mutex _Mutex;
    std::condition_variable _Changed;
    std::deque<Packet> _Packets;
    Output _Output = Output::Disabled;
    Demuxer::RecentPictures _Recent;
    std::optional<SenderStamp> _LastQueued;  ///< Of the last picture queued, when it came with one.
    std::optional<int64_t> _LastPts;         ///< Of the last picture stamped on arrival that was queued.
    /// After a take-over, this link's pictures up to the last that the link before gave are given already.
    std::optional<SenderStamp> _GivenUpTo;
};

}  // namespace ZEL::Demuxer
