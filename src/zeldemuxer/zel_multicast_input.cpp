/*
 * Runs one reactor per network adapter on the same URL and lets one of them feed the consumer. The
 * monitor thread refreshes the adapters, rates the links and activates the best, while reactor
 * events wake it early through `_Changed`. `_Links` and `_Active` are shared under `_Mutex`.
 * `Start` blocks until the first link is activated or `Stop` is called.
 */
#include "zeldemuxer/zel_multicast_input.h"

#include <algorithm>

#include "zelcommon/zel_log.h"
#include "zeldemuxer/zel_arrival_clock.h"

namespace ZEL::Demuxer {
namespace {

constexpr std::chrono::milliseconds kCycle{2000};
/// How often links of one stream are compared, so that the consumer follows one that falls behind at once.
constexpr std::chrono::milliseconds kComparison{50};
/// Links that carry one stream open within moments of each other; the preferred one is given this long to follow.
constexpr std::chrono::milliseconds kPreferenceWait{500};
/// Well under the time of a stall, so that links which fall silent together do not fail over to one another.
constexpr std::chrono::milliseconds kDeliveringWithin{1000};

// Data 400 ms ago means Delivering; 1500 ms of silence means Quiet, until the reactor reports a
// stall and the link is Failed. A link that has not opened is Failed too.
LinkHealth HealthOf(const DemuxerReactor& reactor) {
    const auto demuxer = reactor.Opened();
    if (!demuxer) return LinkHealth::Failed;
    if (demuxer->SilentFor() < kDeliveringWithin) return LinkHealth::Delivering;
    return reactor.IsStalled() ? LinkHealth::Failed : LinkHealth::Quiet;
}

}  // namespace

MulticastInput::MulticastInput(std::string url, std::string preferred_address, std::function<void()> on_stall)
    : _Url(std::move(url)),
      _PreferredAddress(std::move(preferred_address)),
      _StallEvent(std::move(on_stall)),
      _Clock(std::make_shared<ArrivalClock>()) {}

// After an earlier `Stop` no thread is made, and the wait returns at once because `_Started` is
// already set.
void MulticastInput::Start() {
    LogInfo("current protocal is udp");
    _Monitor.With([&](Thread& monitor) {
        if (!_Stopped.IsSet()) monitor = Thread("zel-demux-links", [this] { _MonitorThread(); });
    });
    _Started.Wait();
}

void MulticastInput::Stop() {
    // `_Stopped` is set before `_Changed`, so that the monitor, once woken, finds it. `_Started`
    // releases a `Start` that still waits.
    _Stopped.Set();
    _Changed.Set();
    _Started.Set();
    _Monitor.With([&](Thread& monitor) {
        // With the monitor joined, `_Links` can no longer change and is read without `_Mutex`,
        // which the reactors' events may need while they stop.
        monitor.Join();
        for (const Link& link : _Links) link.reactor->Stop();
    });
}

// Null until a first link is chosen, and also while the active reactor has no open demuxer. The
// shared pointer keeps a demuxer alive for its reader across a switch.
std::shared_ptr<VDemuxer> MulticastInput::Active() const {
    std::lock_guard lock(_Mutex);
    return _Active ? _Links[*_Active].reactor->Opened() : nullptr;
}

// The request is dropped unless a link is already active and the address belongs to an adapter
// that is up and delivering.
void MulticastInput::SwitchAdapter(const std::string& address) {
    std::lock_guard lock(_Mutex);
    const auto index = _Find(address);
    if (_Active && index && _States()[*index].health == LinkHealth::Delivering) _SwitchTo(*index);
}

void MulticastInput::_MonitorThread() {
    auto adapters_due = std::chrono::steady_clock::now();
    for (auto pause = std::chrono::milliseconds::zero();;) {
        _Changed.WaitFor(pause);
        // Reset before the work, so that a change signalled during this pass ends the next wait at
        // once.
        _Changed.Reset();
        if (_Stopped.IsSet()) return;
        if (const auto now = std::chrono::steady_clock::now(); now >= adapters_due) {
            _CheckAdapters();
            adapters_due = now + kCycle;
        }

        std::lock_guard lock(_Mutex);
        pause = _Active ? kCycle : _ChooseFirst();
        if (_Links.size() > 1) pause = std::min(pause, kComparison);
        // While no link is active the choice is dropped here, because `_ChooseFirst` may be
        // holding out for the preferred adapter.
        if (const auto next = ChooseLink(_States(), _Active); _Active && next) _SwitchTo(*next);
    }
}

void MulticastInput::_CheckAdapters() {
    NetworkAdapters& adapters = *NetworkAdapters::Instance();
    adapters.Refresh();
    for (const AdapterRecord& adapter : adapters.GetLanAdapters()) _SetAdapterState(adapter);
    for (const AdapterRecord& adapter : adapters.GetWlanAdapters()) _SetAdapterState(adapter);
}

void MulticastInput::_SetAdapterState(const AdapterRecord& adapter) {
    std::unique_ptr<DemuxerReactor> retired;  // stops after the lock is released
    std::lock_guard lock(_Mutex);
    // Adapters are recognised by name. A changed index needs a new reactor, since the old one was
    // made for the former index. Links are replaced in place and never removed, so `_Active` stays
    // valid.
    const auto link = std::find_if(_Links.begin(), _Links.end(),
                                   [&](const Link& known) { return known.adapter.name == adapter.name; });
    if (link == _Links.end()) {
        if (IsUsable(adapter)) _Links.push_back({adapter, _MakeReactor(adapter, !_Active)});
    } else if (link->adapter.index == adapter.index) {
        // A socket outlives a pulled cable and a new address.
        link->adapter = adapter;
    } else if (IsUsable(adapter)) {
        const bool output = !_Active || &_Links[*_Active] == &*link;
        retired = std::exchange(link->reactor, _MakeReactor(adapter, output));
        link->adapter = adapter;
    }
}

// Stalls of links that are not active end here. The lock is released before the consumer's handler
// runs, so the handler may call `Active` or `SwitchAdapter` without deadlock.
void MulticastInput::_OnStall(const std::string& adapter_name) {
    {
        std::lock_guard lock(_Mutex);
        if (!_Active || _Links[*_Active].adapter.name != adapter_name) return;
    }
    if (_StallEvent) _StallEvent();
}

// Until one is active every link keeps its packets, so that the one chosen has them from its very first.
std::unique_ptr<DemuxerReactor> MulticastInput::_MakeReactor(const AdapterRecord& adapter, bool output) {
    VDemuxer::InitParameter parameter{
        .on_stall = [this, name = adapter.name] { _OnStall(name); }, .adapter_index = adapter.index, .clock = _Clock};
    DemuxerReactor::Events events{
        .on_opened = [address = adapter.address] { LogInfo("local address '%s' opened", address.c_str()); },
        .on_changed = [this] { _Changed.Set(); }};
    auto reactor = std::make_unique<DemuxerReactor>(_Url, std::move(parameter), std::move(events));
    reactor->SetOutput(output);
    reactor->KeepOpen();
    return reactor;
}

std::vector<LinkState> MulticastInput::_States() const {
    // The pictures of all links are gathered first, so that every comparison below uses the same
    // lists and the same `now`. A link that is not open contributes an empty list.
    std::vector<std::vector<ReceivedPicture>> recent;
    recent.reserve(_Links.size());
    for (const Link& link : _Links) {
        const auto demuxer = link.reactor->Opened();
        recent.push_back(demuxer ? demuxer->RecentPictures() : std::vector<ReceivedPicture>{});
    }

    const auto now = std::chrono::steady_clock::now();
    std::vector<LinkState> states;
    states.reserve(_Links.size());
    for (size_t index = 0; index < _Links.size(); ++index) {
        // Being behind another link outweighs recent data: such a link is rated Failed before it
        // has stalled.
        const bool behind = std::any_of(recent.begin(), recent.end(),
                                        [&](const auto& other) { return FallsBehind(recent[index], other, now); });
        const LinkHealth health = behind ? LinkHealth::Failed : HealthOf(*_Links[index].reactor);
        states.push_back({_Links[index].adapter.wireless, health});
    }
    return states;
}

std::optional<size_t> MulticastInput::_Find(const std::string& address) const {
    for (size_t index = 0; index < _Links.size(); ++index) {
        if (_Links[index].adapter.up && _Links[index].adapter.address == address) return index;
    }
    return std::nullopt;
}

/// Returns how long the monitor may wait before it looks again.
std::chrono::milliseconds MulticastInput::_ChooseFirst() {
    auto states = _States();
    for (auto& state : states) {
        if (state.health == LinkHealth::Quiet) state.health = LinkHealth::Delivering;  // having opened is enough
    }
    auto chosen = ChooseLink(states, std::nullopt);
    if (!chosen) return kCycle;

    if (const auto preferred = _Find(_PreferredAddress)) {
        const auto now = std::chrono::steady_clock::now();
        // The deadline is set once, when a link can first be chosen and the preferred adapter is
        // known. Later passes do not extend it.
        if (!_PreferenceEnds) _PreferenceEnds = now + kPreferenceWait;
        if (states[*preferred].health == LinkHealth::Delivering) {
            chosen = preferred;
        } else if (now < *_PreferenceEnds) {
            // At 120 ms into the wait this returns 380 ms, which the monitor shortens to 50 ms
            // when there are several links. Rounding up avoids waking just before the deadline.
            return std::chrono::ceil<std::chrono::milliseconds>(*_PreferenceEnds - now);
        }
    }

    const AdapterRecord& adapter = _Links[*chosen].adapter;
    LogInfo("%s network adapter opened, adapter name: %s, adapter address: %s", adapter.wireless ? "wlan" : "lan",
            adapter.name.c_str(), adapter.address.c_str());
    _Activate(*chosen);
    _Started.Set();
    return kCycle;
}

void MulticastInput::_SwitchTo(size_t index) {
    if (index == _Active) return;
    _Activate(index);
    const AdapterRecord& adapter = _Links[index].adapter;
    LogInfo("switch to adapter %s, address: %s", adapter.name.c_str(), adapter.address.c_str());
}

void MulticastInput::_Activate(size_t index) {
    if (_Active) {
        // What the consumer has not yet taken of the link before goes on from the next.
        DemuxerReactor& from = *_Links[*_Active].reactor;
        DemuxerReactor& to = *_Links[index].reactor;
        const auto before = from.Opened();
        const auto after = to.Opened();
        // Unless both demuxers are open, the streams count as different.
        const bool same_stream = before && after && CarrySameStream(before->RecentPictures(), after->RecentPictures());
        to.TakeOver(from.HandOver(), same_stream);
    }
    _Active = index;
    // Every link is set, not just the two involved, because on the first activation all the others
    // were still keeping their packets.
    for (size_t link = 0; link < _Links.size(); ++link) _Links[link].reactor->SetOutput(link == index);
}

}  // namespace ZEL::Demuxer
