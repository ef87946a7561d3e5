#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ZEL::Test {

/// Another program, such as a network peer. It is killed, with its children, when this object goes, and also when the
/// thread that started it dies.
class Process {
public:
    /// Runs `command` with the shell. Standard output and standard error are collected together.
    explicit Process(const std::string& command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return _Pid; }
    std::string Output() const;
    void Signal(int signal = SIGTERM);
    bool Running();

    /// The exit code, 128 plus the signal that ended it, or -1 when it outlasts `kPatience`.
    int Wait();

private:
    pid_t _Pid = -1;
    int _Output = -1;
    std::optional<int> _ExitCode;
};

/// Runs a shell command to its end and returns its output. Throws, with that output, when it fails.
std::string Shell(const std::string& command);

/// Whether a socket of this network namespace listens on the TCP port, or is bound to the UDP port.
bool IsTcpPortListening(int port);
bool IsUdpPortBound(int port);

/// Makes the socket of this program that is bound to the UDP port fail at every use from now on, as a program that
/// closes a descriptor not its own by mistake does: the descriptor then reads /dev/null, and the socket is closed.
/// False when there is none.
bool BreakUdpSocket(int port);

/// The threads of this program now. A thread that has been joined may still be counted for a moment.
int ThreadCount();

}  // namespace ZEL::Test
