#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace ZEL {

/// A thread that is safe in the host's process: it takes none of the host's signals, and an exception that leaves its
/// body is logged instead of ending the process. Destruction and assignment join it, so declare it after everything
/// that its body uses.
class Thread {
public:
    Thread() = default;
    /// `name` is a literal; 15 characters of it show in debuggers.
    Thread(const char* name, std::function<void()> body);
    Thread(Thread&&) = default;
    Thread& operator=(Thread&& other) noexcept;
    ~Thread() { Join(); }

    /// Waits for the end; does nothing when there is no thread. For one caller at a time, never the thread itself.
    void Join();
    bool Joinable() const { return _Thread.joinable(); }
    bool IsCurrent() const { return _Thread.get_id() == std::this_thread::get_id(); }

private:
    std::thread _Thread;
};

/// A flag that threads can sleep on, such as a request to stop.
class Event {
public:
    void Set();
    void Reset() { _Set = false; }
    bool IsSet() const { return _Set; }

    /// Sleeps until the flag is set or the time has passed. True when it is set.
    bool WaitFor(std::chrono::nanoseconds timeout);
    void Wait();

private:
    std::mutex _Mutex;
    std::condition_variable _Changed;
    std::atomic<bool> _Set = false;
};

/// A value that can be reached only under its mutex.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : _Value(std::move(value)) {}

    /// Calls `use` with the value, under the lock, and returns a copy of its result.
    template <typename Use>
    auto With(Use&& use) {
        std::lock_guard lock(_Mutex);
        return use(_Value);
    }
    template <typename Use>
    auto With(Use&& use) const {
        std::lock_guard lock(_Mutex);
        return use(_Value);
    }

    T Get() const {
        return With([](const T& value) { return value; });
    }
    /// Returns the old value, which is thus destroyed outside the lock.
    T Exchange(T replacement) {
        return With([&](T& value) { return std::exchange(value, std::move(replacement)); });
    }
    void Set(T replacement) { Exchange(std::move(replacement)); }

private:
    mutable std::mutex _Mutex;
    T _Value{};
};

/// Runs an action when the scope is left, by any way.
template <typename Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : _Action(std::move(action)) {}
    ~ScopeExit() { _Action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action _Action;
};

}  // namespace ZEL
