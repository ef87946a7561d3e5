#include "zelcommon/zel_thread.h"

#include "platform/system/process.h"
#include "zelcommon/zel_exception.h"

namespace ZEL {

Thread::Thread(const char* name, std::function<void()> body)
    : _Thread([name, body = std::move(body)] {
          Platform::PrepareThread(name);
          try {
              body();
          } catch (...) {
              LogCurrentException(name);
          }
      }) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    Join();
    _Thread = std::move(other._Thread);
    return *this;
}

void Thread::Join() {
    if (_Thread.joinable()) _Thread.join();
}

void Event::Set() {
    std::lock_guard lock(_Mutex);
    _Set = true;
    _Changed.notify_all();
}

bool Event::WaitFor(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(_Mutex);
    return _Changed.wait_for(lock, timeout, [this] { return IsSet(); });
}

void Event::Wait() {
    std::unique_lock lock(_Mutex);
    _Changed.wait(lock, [this] { return IsSet(); });
}

}  // namespace ZEL
