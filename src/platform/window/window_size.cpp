/*
 * Reads a window's size over a short-lived connection, whose constructor has already waited for
 * the answer that Poll reports here.
 */
#include "platform/window/window_size.h"

#include "platform/system/process.h"
#include "platform/window/connection.h"

namespace ZEL::Platform {

std::optional<Size> QueryWindowSize(uint64_t window) {
    const SigpipeGuard guard;
    WindowConnection connection(window);
    if (connection.Poll() != WindowConnection::State::Ready) return std::nullopt;
    return connection.WindowSize();
}

}  // namespace ZEL::Platform
