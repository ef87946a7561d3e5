#include "support/player_stress.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <random>
#include <thread>
#include <vector>

#include "support/wait.h"

namespace ZEL::Test {
namespace {

constexpr int kThreads = 4;
constexpr int kLeastRounds = 3;

/// One thread's arguments.
class Dice {
public:
    explicit Dice(unsigned seed) : engine(seed) {}

    template <typename T>
    T OneOf(std::initializer_list<T> values) {
        return values.begin()[engine() % values.size()];
    }
    bool Flag() { return OneOf({false, true}); }
    int Number() { return OneOf({INT_MIN, -1, 0, 1, 2, 3, 4, 25, 100, 255, 540, 960, INT_MAX}); }
    template <typename Enum>
    Enum Choice() {
        return static_cast<Enum>(OneOf({0, 1, 2, 3, 4, -1}));
    }
    const char* Text() {
        return OneOf<const char*>({nullptr, "", "127.0.0.1", "#FF0000FF", "%s%n, longer than inline"});
    }

    std::mt19937 engine;
};

void IgnoreStatus(ZELErrorCodeC, const char*, void*) {}
void IgnoreDone(void*) {}

using Operation = void (*)(Player&, Dice&);

// clang-format off
constexpr Operation kOperations[] = {
    [](Player& p, Dice& d) { p.SetAspectRatio(d.Number(), d.Number()); },
    [](Player& p, Dice& d) { p.SetBrightness(d.Number()); },
    [](Player& p, Dice&) { p.TogglePause(); },
    [](Player& p, Dice&) { p.Refresh(); },
    [](Player& p, Dice& d) { p.DefogSwitch(d.Flag()); },
    [](Player& p, Dice& d) {
        p.DirectForwardingSwitch(d.Flag(), d.Flag(), d.OneOf({0, 200000}), IgnoreStatus, nullptr, nullptr, nullptr,
                                 IgnoreStatus, nullptr);
    },
    [](Player& p, Dice& d) { p.SetGbParameters(d.Text(), d.Text(), d.Text(), d.Text(), d.Text(), d.Text()); },
    [](Player& p, Dice& d) { p.GbStreamSwitch(d.Flag(), IgnoreStatus, nullptr); },
    [](Player& p, Dice&) { p.LockFrame(); p.UnlockFrame(); },
    [](Player& p, Dice& d) { p.WindowResize(d.Number(), d.Number()); },
    [](Player& p, Dice& d) { p.Zoom(d.Number(), d.Number(), d.Number()); },
    [](Player& p, Dice& d) { p.Drag(d.Number(), d.Number(), d.Number(), d.Number()); },
    [](Player& p, Dice&) { int64_t seconds = 0; p.GetDuration(&seconds); p.GetPosition(&seconds); },
    [](Player& p, Dice&) { p.GetDuration(nullptr); p.GetPosition(nullptr); },
    [](Player& p, Dice& d) { p.SeekToRatio(d.OneOf<double>({-1, 0, 0.1, 0.3, NAN})); },
    [](Player& p, Dice&) { p.SeekForward1s(); p.SeekBackward1s(); },
    [](Player& p, Dice&) { p.SeekForward10s(); p.SeekBackward10s(); },
    [](Player& p, Dice&) { p.StepFrame(); },
    [](Player& p, Dice& d) { p.LanguageSwitch(d.Choice<ZELLanguage>()); },
    [](Player& p, Dice& d) { p.SetUavId(d.Text()); },
    [](Player& p, Dice& d) {
        p.SetForwardingUrls(d.OneOf<const char*>({nullptr, "udp://127.0.0.1:5990"}),
                            d.OneOf<const char*>({nullptr, "udp://127.0.0.1:5992"}));
    },
    [](Player& p, Dice& d) { p.OsdSwitch(d.Choice<ZELOSDOperator>()); },
    [](Player& p, Dice& d) { p.SetOverlaysOnly(d.Flag()); },
    [](Player& p, Dice& d) { p.SetLayoutOverride(d.Number()); },
    [](Player& p, Dice& d) { p.ScrewSlantCorrectionSwitch(d.Choice<ZELScrewSlantCorrectionType>()); },
    [](Player& p, Dice& d) { p.SetCoordinateSystem(d.Choice<OSDCoordinateSystem>()); },
    [](Player& p, Dice& d) { p.SetMaxMajorFrameRate(d.Number()); },
    [](Player& p, Dice& d) { p.SetPushFrameRate(d.Number()); },
    [](Player& p, Dice& d) { p.SetForwardingFrameRate(d.Number()); },
    [](Player& p, Dice& d) { p.SetTargetResolution(d.Number(), d.Number()); },
    [](Player& p, Dice& d) { p.TriggerTargetLock(d.Number(), d.Number()); },
    [](Player& p, Dice& d) { p.TriggerViewAngleControl(d.Choice<ZELViewAngleControlType>()); },
    [](Player& p, Dice& d) { p.TriggerGimbalPoseControl(d.Number(), d.Number()); },
    [](Player& p, Dice& d) {
        p.StartPush(d.OneOf<const char*>({nullptr, "stress.ts"}), 0, IgnoreStatus, nullptr, nullptr, nullptr);
    },
    [](Player& p, Dice& d) { p.StopPush(d.Flag() ? IgnoreDone : nullptr, nullptr); },
    [](Player& p, Dice& d) {
        p.StartMetaDataPlugin(d.Number(), d.Number(), d.Text(), d.Number(), IgnoreStatus, nullptr, d.Text());
    },
    [](Player& p, Dice&) { p.StopMetaDataPlugin(); },
    [](Player& p, Dice&) { p.GetFrame(); },
    [](Player& p, Dice& d) { p.CaptureMajorFrame(d.Number() == 1); p.CaptureSubFrame(d.Flag()); },
    [](Player& p, Dice& d) { p.SetPositionMask(d.Flag()); },
    [](Player& p, Dice& d) {
        p.SetAROverlaySwitch1(d.Flag()); p.SetAROverlaySwitch2(d.Flag()); p.SetAROverlaySwitch3(d.Flag());
    },
    [](Player& p, Dice& d) { p.SetAROverlayParam1(d.Flag(), d.Text()); },
    [](Player& p, Dice& d) { p.SetAROverlayParam2(d.Flag(), d.Text()); },
    [](Player& p, Dice& d) { p.SetAROverlayParam3(d.Flag(), d.Text()); },
    [](Player& p, Dice& d) { p.SetDetectionFilter(p.GetDetectionFilter() ^ d.Number()); },
    [](Player& p, Dice& d) { p.SetHideInterruptScreen(d.Flag()); },
    [](Player& p, Dice& d) { p.SwitchAdapter(d.Text()); },
    [](Player& p, Dice& d) {
        p.Reserved9(); p.Reserved23(d.Text()); p.Reserved32(d.Number()); p.Reserved33(nullptr); p.Reserved45();
    },
};
// clang-format on

}  // namespace

bool CallEveryOperation(Player& player, const std::function<bool()>& enough) {
    // Relaxed, so that the counting orders nothing and hides no race from the thread sanitizer.
    std::atomic<int> threads_done = 0;
    std::atomic<bool> stop = false;
    const auto call = [&](unsigned seed) {
        Dice dice(seed);
        std::vector<Operation> operations(std::begin(kOperations), std::end(kOperations));
        for (int round = 1; !stop.load(std::memory_order_relaxed); ++round) {
            std::shuffle(operations.begin(), operations.end(), dice.engine);
            for (const Operation operation : operations) {
                operation(player, dice);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (round == kLeastRounds) threads_done.fetch_add(1, std::memory_order_relaxed);
        }
    };

    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) threads.emplace_back(call, index);
    const bool finished =
        WaitUntil([&] { return threads_done.load(std::memory_order_relaxed) == kThreads && enough(); });
    stop = true;
    for (std::thread& thread : threads) thread.join();

    player.StopPush(nullptr, nullptr);
    player.DirectForwardingSwitch(false, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    player.SetMaxMajorFrameRate(0);
    return finished;
}

}  // namespace ZEL::Test
