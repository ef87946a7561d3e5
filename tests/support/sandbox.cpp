/*
 * Cuts the process off from outside networks and gives it an empty working folder. EnterSandbox
 * runs its steps in order, and Require ends the process at the first that fails. The shared folder
 * array carries the path on to LeaveSandbox.
 */
#include "support/sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZEL::Test {
namespace {

// Plain C throughout: the C++ library is not initialised yet.

char folder[] = "/tmp/zel-test-XXXXXX";

void Require(bool succeeded, const char* step) {
    if (succeeded) return;
    std::perror(step);
    _exit(EXIT_FAILURE);
}

void WriteProcFile(const char* path, const char* format, unsigned id) {
    const int file = open(path, O_WRONLY);
    Require(file >= 0 && dprintf(file, format, id) > 0, path);
    close(file);
}

void EnterNetworkNamespace() {
    if (unshare(CLONE_NEWNET) == 0) return;
    // Read before unshare: inside a new user namespace both ids show as the overflow id until a
    // map is written.
    const uid_t user = geteuid();
    const gid_t group = getegid();
    Require(unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0, "the tests need a network namespace: unshare");
    // Without privileges, the kernel refuses a gid_map until setgroups is denied.
    WriteProcFile("/proc/self/setgroups", "deny", 0);
    WriteProcFile("/proc/self/uid_map", "0 %u 1", user);
    WriteProcFile("/proc/self/gid_map", "0 %u 1", group);
}

void RaiseLoopback() {
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    Require(ioctl(control, SIOCSIFFLAGS, &request) == 0, "raising the loopback interface");
    close(control);
}

}  // namespace

void EnterSandbox() {
    EnterNetworkNamespace();
    RaiseLoopback();
    // mkdtemp replaces the X's in folder itself, so LeaveSandbox later removes the folder really
    // made.
    Require(mkdtemp(folder) && chdir(folder) == 0, folder);
}

void LeaveSandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace ZEL::Test
