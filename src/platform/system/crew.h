#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ZEL::Platform {

/// A few threads that lend a hand with a job. They start with the first one. One thread at a time uses the crew.
class Crew {
public:
    ~Crew();

    /// Runs `job` on the caller's thread, and on every thread of the crew that wakes before the caller is through; on
    /// a busy machine that may be none. So `job` must share itself out. Returns when all have left it, and then
    /// throws what any of them threw.
    void Run(const std::function<void()>& job);

private:
    void _Start();
    void _Serve();
    void _Work(std::unique_lock<std::mutex>& lock);

    std::mutex _Mutex;
    std::condition_variable _Offered;
    std::condition_variable _Left;
    const std::function<void()>* _Job = nullptr;
    int _Working = 0;
    std::exception_ptr _Failure;
    bool _Stopping = false;
    std::vector<std::thread> _Threads;
};

}  // namespace ZEL::Platform
