/// Keeps exceptions from crossing a C interface, a C library's callback or the top of a thread.
#pragma once

#include <type_traits>

namespace ZEL {

/// The result of `action`, or `fallback` when it throws.
template <typename Action>
auto Shield(std::invoke_result_t<Action> fallback, Action&& action) noexcept {
    try {
        return action();
    } catch (...) {
        return fallback;
    }
}

/// For an action that has nobody to report its failure to.
template <typename Action>
void Shield(Action&& action) noexcept {
    Shield(false, [&] { return action(), true; });
}

}  // namespace ZEL
