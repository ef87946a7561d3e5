#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "zeldemuxer/zel_demuxer_reactor.h"
#include "zeldemuxer/zel_input_supervisor.h"
#include "zeldemuxer/zel_network_adapters.h"

namespace ZEL::Demuxer {

/// Receives a multicast group on every usable network adapter at once. One link is active, and only its packets and
/// stalls reach the consumer; a monitor thread follows the adapters and fails over, to a link of the same stream as
/// soon as the active one falls behind it, beginning after the last picture that the consumer has had.
class MulticastInput final : public InputSupervisor {
public:
    MulticastInput(std::string url, std::string preferred_address, std::function<void()> on_stall);
    ~MulticastInput() override { Stop(); }

    /// Never fails: it waits until a link delivers.
    void Start() override;
    void Stop() override;
    std::shared_ptr<VDemuxer> Active() const override;
    void SwitchAdapter(const std::string& address) override;

private:
    struct Link {
        AdapterRecord adapter;
        std::unique_ptr<DemuxerReactor> reactor;
    };

    void _MonitorThread();
    void _CheckAdapters();
    void _SetAdapterState(const AdapterRecord& adapter);
    void _OnStall(const std::string& adapter_name);

    // These need `_Mutex`.
    std::unique_ptr<DemuxerReactor> _MakeReactor(const AdapterRecord& adapter, bool output);
    std::vector<LinkState> _States() const;
    std::optional<size_t> _Find(const std::string& address) const;
    std::chrono::milliseconds _ChooseFirst();
    void _SwitchTo(size_t index);
    void _Activate(size_t index);

    const std::string _Url;
    const std::string _PreferredAddress;
    const std::function<void()> _StallEvent;
    /// One for all links, so that a change of link does not step the time stamps back.
    const std::shared_ptr<ArrivalClock> _Clock;
    Event _Stopped;
    Event _Changed;
    Event _Started;  ///< A link is active, or none ever will be.
    std::optional<std::chrono::steady_clock::time_point> _PreferenceEnds;

    /// The reactors' events take it, so no reactor is stopped under it.
    mutable std::mutex _Mutex;
    std::vector<Link> _Links;  ///< Only grows, and only on the monitor thread.
    std::optional<size_t> _Active;

    Guarded<Thread> _Monitor;
};

}  // namespace ZEL::Demuxer
