#pragma once

namespace ZEL::Test {

/// Moves the process into a network namespace of its own, with only loopback, and into a new temporary working
/// folder, or exits. Programs can then use fixed ports and file names side by side, and no packet leaves the machine.
///
/// Without root this needs a user namespace, which only a process with one thread can enter, and libraries start
/// threads and write files while they load. So a program calls this before them, through `ZEL_RUN_IN_SANDBOX`.
void EnterSandbox();

/// Removes the working folder.
void LeaveSandbox();

}  // namespace ZEL::Test

#define ZEL_RUN_IN_SANDBOX \
    __attribute__((section(".preinit_array"), used)) static void (*enter_sandbox)() = ZEL::Test::EnterSandbox
