#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "zeldemuxer/zel_demuxer.h"
#include "zeldemuxer/zel_stall_watchdog.h"

namespace ZEL::Demuxer {

/// Holds the demuxer of one input and, when asked to, replaces it whenever it ends. Any thread may call it, but its
/// events must neither stop nor destroy it. They run with no lock of its own held.
class DemuxerReactor {
public:
    struct Events {
        std::function<void()> on_opened;
        std::function<void()> on_attempt;  ///< Before each open that `KeepOpen` makes.
        /// It has opened, closed, stalled or resumed, and its getters already say so.
        std::function<void()> on_changed;
    };

    /// Every demuxer is made with `parameter`. The output begins enabled.
    DemuxerReactor(std::string url, VDemuxer::InitParameter parameter, Events events);
    ~DemuxerReactor() { Stop(); }

    /// Opens the input on this thread, with FFmpeg's reader where the one for its URL does not take what it holds.
    /// Throws what the demuxer throws; opens nothing after `Stop`.
    void Open();

    /// From now on a thread opens the input whenever it is not open: at once, and after a failure every second.
    /// A long gap between two demuxers is reported as a stall.
    void KeepOpen();

    /// Ends everything for good, an open in progress included.
    void Stop();

    /// Holds for the present demuxer and for those to come.
    void SetOutput(bool enabled);
    /// The same as `SetOutput(false)`, except that the present demuxer's queue is returned, not dropped.
    VDemuxer::Handover HandOver();
    /// `SetOutput(true)`, with the present demuxer beginning where another reactor's handover ends.
    void TakeOver(VDemuxer::Handover handover, bool same_stream);

    /// Null while the input is not open. A demuxer that has ended or been stopped stays until it is replaced.
    std::shared_ptr<VDemuxer> Opened() const;
    bool IsStalled() const { return _Stalled; }

private:
    using Factory = std::shared_ptr<VDemuxer> (*)(const std::string&, VDemuxer::InitParameter);

    /// The demuxer that `Open` is to open, made and stored; null after `Stop`.
    std::shared_ptr<VDemuxer> _Begin(Factory create);
    /// Opens with FFmpeg's reader what the first reader has declined; null after `Stop`.
    std::shared_ptr<VDemuxer> _OpenDeclined();
    void _Run();
    void _Close();
    VDemuxer::InitParameter _Watched();

    const std::string _Url;
    const VDemuxer::InitParameter _Parameter;
    const Events _Events;
    std::atomic<bool> _Stalled = false;
    Event _Stopped;
    Event _Ended;

    mutable std::mutex _Mutex;
    std::shared_ptr<VDemuxer> _Demuxer;  ///< Stored before it opens, so that `Stop` reaches it.
    bool _Opened = false;
    bool _Output = true;
    bool _OpenedBefore = false;

    StallWatchdog _GapWatchdog;  ///< Watches the time between one demuxer and the next.
    Guarded<Thread> _Thread;
};

}  // namespace ZEL::Demuxer
