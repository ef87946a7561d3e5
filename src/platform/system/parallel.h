#pragma once

#include <functional>

namespace ZEL::Platform {

/// Runs `work` on the caller's thread and, at the same time, on up to `extra_threads` short-lived others: fewer when
/// there are not the processors or threads to be had. So `work` must share itself out. Returns when all have ended, and
/// then throws what any of them threw.
void RunTogether(unsigned extra_threads, const std::function<void()>& work);

}  // namespace ZEL::Platform
