/*
 * Small services around process-wide and per-thread state: signal masks, the SIGPIPE action, the
 * heap and the executable's path. `WriteText` relies on `SigpipeGuard`, which blocks the signal on
 * construction and restores the thread's mask on destruction.
 */
#include "platform/system/process.h"

#include <filesystem>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>

namespace ZEL::Platform {
namespace {

sigset_t SigpipeOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

std::string GetExecutablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "./" : path.string();
}

void PrepareThread(const char* name) {
    // This names the calling thread, so the function must run on the new thread itself.
    prctl(PR_SET_NAME, name);

    sigset_t blocked;
    sigfillset(&blocked);
    // The host's crash handler and profiler must still see this thread.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPROF}) sigdelset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

SigpipeGuard::SigpipeGuard() {
    const sigset_t sigpipe = SigpipeOnly();
    pthread_sigmask(SIG_BLOCK, &sigpipe, &_Previous);
}

SigpipeGuard::~SigpipeGuard() {
    // It was blocked before the guard, so a pending one may be the host's and is left alone.
    if (sigismember(&_Previous, SIGPIPE)) return;
    const sigset_t sigpipe = SigpipeOnly();
    const timespec no_wait{};
    // Takes a pending SIGPIPE without waiting; left pending, it would be delivered as soon as the
    // next line unblocks it.
    sigtimedwait(&sigpipe, nullptr, &no_wait);
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
}

void KeepingSigpipeAction(const std::function<void()>& set_up) {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    set_up();
    sigaction(SIGPIPE, &action, nullptr);
}

void ReturnFreeMemory() {
    malloc_trim(0);
}

void WriteText(std::FILE* stream, std::string_view text) {
    const SigpipeGuard guard;
    std::fwrite(text.data(), 1, text.size(), stream);
    // Buffered text may reach the descriptor only here, so the flush must come while the guard
    // lives.
    std::fflush(stream);
}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace ZEL::Platform
