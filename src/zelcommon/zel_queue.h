#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ZEL {

/// A first-in, first-out queue between threads. The producer chooses what happens when the consumer falls behind.
/// Closing it wakes every waiter and refuses new items; those already queued can still be taken.
template <typename T>
class BlockingQueue {
public:
    /// Never blocks. False when the queue is closed.
    bool Push(T item) {
        std::lock_guard lock(_Mutex);
        return _Append(std::move(item));
    }

    /// Never blocks; drops the oldest items so that at most `limit` are queued. Returns how many it dropped.
    size_t PushDroppingOldest(T item, size_t limit) {
        std::lock_guard lock(_Mutex);
        size_t dropped = 0;
        if (!_Append(std::move(item))) return dropped;
        for (; _Items.size() > limit; ++dropped) _Items.pop_front();
        return dropped;
    }

    /// Waits until fewer than `limit` items are queued. False when the queue is closed.
    bool PushWaiting(T item, size_t limit) {
        std::unique_lock lock(_Mutex);
        _Changed.wait(lock, [&] { return _Closed || _Items.size() < limit; });
        return _Append(std::move(item));
    }

    /// Puts an item back, to be taken next.
    void PushFront(T item) {
        std::lock_guard lock(_Mutex);
        _Items.push_front(std::move(item));
        _Changed.notify_all();
    }

    std::optional<T> TryPop() {
        std::lock_guard lock(_Mutex);
        return _Take();
    }

    /// Waits for an item. Empty once the queue is closed and drained.
    std::optional<T> Pop() {
        std::unique_lock lock(_Mutex);
        _Changed.wait(lock, [&] { return _Closed || !_Items.empty(); });
        return _Take();
    }

    /// As `Pop`, but also empty when the time has passed.
    std::optional<T> PopFor(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(_Mutex);
        _Changed.wait_for(lock, timeout, [&] { return _Closed || !_Items.empty(); });
        return _Take();
    }

    std::deque<T> TakeAll() {
        std::lock_guard lock(_Mutex);
        _Changed.notify_all();
        return std::exchange(_Items, {});
    }
    void Clear() { TakeAll(); }

    void Close() {
        std::lock_guard lock(_Mutex);
        _Closed = true;
        _Changed.notify_all();
    }
    /// Closes and empties it in one step, so that a consumer that is woken takes nothing more. Returns what was queued.
    std::deque<T> Discard() {
        std::lock_guard lock(_Mutex);
        _Closed = true;
        _Changed.notify_all();
        return std::exchange(_Items, {});
    }

    bool IsClosed() const {
        std::lock_guard lock(_Mutex);
        return _Closed;
    }

    size_t Size() const {
        std::lock_guard lock(_Mutex);
        return _Items.size();
    }

private:
    bool _Append(T&& item) {
        if (_Closed) return false;
        _Items.push_back(std::move(item));
        _Changed.notify_all();
        return true;
    }

    std::optional<T> _Take() {
        if (_Items.empty()) return std::nullopt;
        std::optional<T> item(std::move(_Items.front()));
        _Items.pop_front();
        _Changed.notify_all();
        return item;
    }

    mutable std::mutex _Mutex;
    std::condition_variable _Changed;
    std::deque<T> _Items;
    bool _Closed = false;
};

}  // namespace ZEL
