/*
 * Starts asynchronous tasks that share one callable with the caller, then waits on their futures.
 */
#include "platform/system/parallel.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system/process.h"

namespace ZEL::Platform {

void RunTogether(unsigned extra_threads, const std::function<void()>& work) {
    // An unknown count of 0 is raised to 1 first, so the subtraction gives 0 and cannot wrap.
    static const unsigned other_processors = std::max(std::thread::hardware_concurrency(), 1U) - 1;
    std::vector<std::future<void>> running;
    try {
        while (running.size() < std::min(extra_threads, other_processors)) {
            running.push_back(std::async(std::launch::async, [&work] {
                PrepareThread("zel-bands");
                work();
            }));
        }
    } catch (const std::system_error&) {
        // Those that did start do it all.
    }
    // If this throws, the futures' destructors still wait, so `work` outlives its users.
    work();
    for (auto& thread : running) thread.get();
}

}  // namespace ZEL::Platform
