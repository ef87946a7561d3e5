#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "platform/graphics/geometry.h"
#include "platform/owned.h"

namespace ZEL::Platform {

/// A connection of our own to the display that `DISPLAY` names, for one of the host's windows. No failure on it can
/// reach the host's connection or its error handler. Whoever sends on it holds a `SigpipeGuard`.
class WindowConnection {
public:
    enum class State {
        Ready,  ///< The display has done all that was sent.
        Busy,   ///< It has not answered in time; send nothing more for now.
        Gone,   ///< The window or the display; for good.
    };

    /// Ends up `Gone` when the window cannot be reached.
    explicit WindowConnection(uint64_t window);

    xcb_connection_t* Get() const { return _Connection.get(); }
    xcb_window_t Id() const { return _Id; }
    /// These two as of the last answer.
    Size WindowSize() const { return _Size; }
    int Depth() const { return _Depth; }

    /// Asks for the window's geometry and waits for the answer, which comes after all earlier requests are done.
    /// While the last question is still open, it only looks for the answer to that.
    State Synchronise();
    /// The same without a new question. Never waits.
    State Poll() { return _Await(std::chrono::milliseconds(0)); }

    /// Whether the display has refused a request since the last call.
    bool TakeRefusal();

private:
    State _Await(std::chrono::milliseconds timeout);

    Owned<xcb_connection_t, xcb_disconnect> _Connection;
    const xcb_window_t _Id;
    State _State = State::Gone;
    unsigned _Question = 0;
    Size _Size;
    int _Depth = 0;
};

}  // namespace ZEL::Platform
