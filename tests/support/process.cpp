#include "support/process.h"

#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#include "support/wait.h"

namespace ZEL::Test {
namespace {

/// Looks through the kernel's IPv4 and IPv6 socket tables for the inode of the first such socket; an empty
/// `wanted_state` takes any.
std::optional<std::string> FindSocket(const std::string& protocol, int port, std::string_view wanted_state) {
    const std::string table = "/proc/thread-self/net/" + protocol;
    std::istringstream lines(ReadFile(table) + ReadFile(table + "6"));
    for (std::string line; std::getline(lines, line);) {
        std::string slot, local, remote, state, queues, timer, retransmits, user, timeout, inode;
        std::istringstream(line) >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user >>
            timeout >> inode;
        const size_t colon = local.find(':');
        if (colon == local.npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
        if (wanted_state.empty() || state == wanted_state) return inode;
    }
    return std::nullopt;
}

bool HasSocket(const std::string& protocol, int port, std::string_view wanted_state) {
    return FindSocket(protocol, port, wanted_state).has_value();
}

}  // namespace

Process::Process(const std::string& command) : _Output(memfd_create("output", MFD_CLOEXEC)) {
    fcntl(_Output, F_SETFL, O_APPEND);
    // An ordinary user's path lacks the network tools.
    const std::string script = "PATH=$PATH:/usr/sbin; " + command;
    _Pid = fork();
    if (_Pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    // On both sides, so that the group exists whichever runs first.
    setpgid(_Pid, _Pid);
    if (_Pid > 0) return;

    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(_Output, STDOUT_FILENO);
    dup2(_Output, STDERR_FILENO);
    // A socket that lived on in the child would keep its port taken.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    execl("/bin/bash", "bash", "-o", "pipefail", "-c", script.c_str(), nullptr);
    _exit(127);
}

Process::~Process() {
    Signal(SIGKILL);
    if (!_ExitCode) waitpid(_Pid, nullptr, 0);
    close(_Output);
}

std::string Process::Output() const {
    return ReadFile("/proc/self/fd/" + std::to_string(_Output));
}

void Process::Signal(int signal) {
    kill(-_Pid, signal);
}

bool Process::Running() {
    int status = 0;
    if (!_ExitCode && waitpid(_Pid, &status, WNOHANG) == _Pid) {
        _ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !_ExitCode;
}

int Process::Wait() {
    return WaitUntil([this] { return !Running(); }) ? *_ExitCode : -1;
}

std::string Shell(const std::string& command) {
    Process process(command);
    if (const int code = process.Wait(); code != 0) {
        throw std::runtime_error(command + "\nended with " + std::to_string(code) + ":\n" + process.Output());
    }
    return process.Output();
}

bool IsTcpPortListening(int port) {
    constexpr std::string_view kListening = "0A";
    return HasSocket("tcp", port, kListening);
}

bool IsUdpPortBound(int port) {
    return HasSocket("udp", port, "");
}

bool BreakUdpSocket(int port) {
    const auto inode = FindSocket("udp", port, "");
    if (!inode) return false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) != "socket:[" + *inode + "]") continue;
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const bool broken = dup2(null, std::stoi(entry.path().filename())) >= 0;
        close(null);
        return broken;
    }
    return false;
}

int ThreadCount() {
    // The thread sanitizer starts a thread of its own, for good, with the program's first. Having that happen here
    // keeps it out of the difference between two counts.
    static std::once_flag first_thread;
    std::call_once(first_thread, [] { std::thread([] {}).join(); });
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

}  // namespace ZEL::Test
