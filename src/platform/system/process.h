/// What the library needs of the process that it is a guest in.
#pragma once

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace ZEL::Platform {

/// The full path of the host's executable; "./" when it cannot be read.
std::string GetExecutablePath();

/// Call first on every thread that the library starts. Names it (15 characters show) and blocks the signals that are
/// the host's business or would end the process, SIGPIPE and SIGXFSZ among them.
void PrepareThread(const char* name);

/// Keeps a write to a closed pipe or socket from killing the process, on a thread that belongs to the host.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t _Previous;
};

/// Runs the set-up of a library that would have the whole process ignore SIGPIPE, and gives the host its choice back.
void KeepingSigpipeAction(const std::function<void()>& set_up);

/// Gives the heap's free pages back to the system. Worth it once after a burst of short-lived allocations, such as an
/// input's opening: the heap would keep them for the process's lifetime.
void ReturnFreeMemory();

/// Writes and flushes, ignoring failure.
void WriteText(std::FILE* stream, std::string_view text);

std::tm LocalTime(std::time_t time);

}  // namespace ZEL::Platform
