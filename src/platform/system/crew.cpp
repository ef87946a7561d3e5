/*
 * Threads sleep on `_Offered` until `Run` publishes a pointer to the caller's job, and then run it
 * through `_Work`, as the caller does. `_Mutex` guards the shared state but is released around the
 * job itself. Whoever finishes first withdraws the job, so late wakers sleep on, while `Run` waits
 * on `_Left` for those still inside.
 */
#include "platform/system/crew.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/system/process.h"

namespace ZEL::Platform {

Crew::~Crew() {
    {
        std::lock_guard lock(_Mutex);
        _Stopping = true;
    }
    _Offered.notify_all();
    for (auto& thread : _Threads) thread.join();
}

void Crew::Run(const std::function<void()>& job) {
    if (_Threads.empty()) _Start();
    std::unique_lock lock(_Mutex);
    _Job = &job;
    _Offered.notify_all();
    _Work(lock);
    _Left.wait(lock, [this] { return _Working == 0; });
    if (_Failure) std::rethrow_exception(std::exchange(_Failure, nullptr));
}

void Crew::_Start() {
    constexpr unsigned kMaxHands = 4;  // the caller's among them
    // With 8 processors this gives 4 hands, so three threads start; an unknown count of 0 starts
    // none.
    const unsigned hands = std::min(std::thread::hardware_concurrency(), kMaxHands);
    try {
        while (_Threads.size() + 1 < hands) _Threads.emplace_back([this] { _Serve(); });
    } catch (const std::system_error&) {
        // Those that did start do it all.
    }
}

void Crew::_Serve() {
    PrepareThread("zel-crew");
    std::unique_lock lock(_Mutex);
    while (true) {
        _Offered.wait(lock, [this] { return _Job || _Stopping; });
        if (_Stopping) return;
        _Work(lock);
    }
}

void Crew::_Work(std::unique_lock<std::mutex>& lock) {
    // Taken under the lock, because another thread may clear `_Job` while this one still runs the
    // job.
    const auto& job = *_Job;
    ++_Working;
    lock.unlock();
    std::exception_ptr failure;
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure) _Failure = std::move(failure);
    // Whoever leaves first has found nothing left to take.
    _Job = nullptr;
    if (--_Working == 0) _Left.notify_one();
}

}  // namespace ZEL::Platform
