#include "dirododiz/outputs/zel_output_thread.h"

#include <utility>

namespace ZEL {

namespace {

constexpr std::chrono::seconds kPartingTime{1};

}  // namespace

OutputThread::Deadline OutputThread::PartingDeadline() {
    return std::chrono::steady_clock::now() + kPartingTime;
}

void OutputThread::Start(const char* name, std::function<void(const std::stop_token&)> body) {
    _Thread = Thread(name, [this, run = std::move(body)] {
        const ScopeExit announce([this] { _Ended.Set(); });
        run(_Abort.get_token());
    });
}

void OutputThread::Join(Deadline deadline) {
    if (!_Thread.Joinable()) return;
    if (!_Ended.WaitFor(deadline - std::chrono::steady_clock::now())) _Abort.request_stop();
    _Thread.Join();
}

}  // namespace ZEL
