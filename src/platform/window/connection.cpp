/*
 * Follows one window by asking for its geometry and waiting a limited time for the answer. The
 * constructor, Synchronise and Poll all go through _Await, where an answer turns Busy into Ready
 * or Gone. At most one question is open at a time, and _Question holds its sequence number.
 */
#include "platform/window/connection.h"

#include <cstdlib>
#include <mutex>

#include <poll.h>
#include <xcb/xcbext.h>

namespace ZEL::Platform {
namespace {

using namespace std::chrono_literals;

/// A window manager may hold the display for as long as the user drags a window.
constexpr auto kAnswerTimeout = 1s;
constexpr auto kFirstAnswerTimeout = 10s;

template <typename T>
using Reply = Owned<T, std::free>;

xcb_connection_t* Connect() {
    // The library that finds the display's credentials keeps their path in a buffer without a lock.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    return xcb_connect(nullptr, nullptr);
}

}  // namespace

WindowConnection::WindowConnection(uint64_t window) : _Id(static_cast<xcb_window_t>(window)) {
    // An id of more than 32 bits changes in the cast and is turned down like 0; the state stays
    // Gone.
    if (window == 0 || window != _Id) return;
    _Connection.reset(Connect());
    if (xcb_connection_has_error(Get())) return;

    // Synchronise sends its question in no other state.
    _State = State::Ready;
    if (Synchronise() == State::Busy && _Await(kFirstAnswerTimeout) == State::Busy) _State = State::Gone;
}

WindowConnection::State WindowConnection::Synchronise() {
    if (Poll() != State::Ready) return _State;
    _Question = xcb_get_geometry(Get(), _Id).sequence;
    _State = State::Busy;
    xcb_flush(Get());
    return _Await(kAnswerTimeout);
}

bool WindowConnection::TakeRefusal() {
    constexpr uint8_t kError = 0;
    bool refused = false;
    // The error for an unchecked request arrives as an event of type 0, ahead of the answer to a
    // later question. So call this after a Synchronise that ended Ready. Other events are dropped.
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(Get())}) {
        refused |= event->response_type == kError;
    }
    return refused;
}

WindowConnection::State WindowConnection::_Await(std::chrono::milliseconds timeout) {
    if (_State != State::Busy) return _State;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    while (!xcb_poll_for_reply(Get(), _Question, &answer, &error) && !xcb_connection_has_error(Get())) {
        // Rounded up, so that 0.4 ms left still waits 1 ms. With a timeout of 0 the function
        // returns here without waiting.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return _State;
        pollfd socket{xcb_get_file_descriptor(Get()), POLLIN};
        poll(&socket, 1, static_cast<int>(left.count()));
    }

    // Both are null when the connection broke, which ends in Gone just as an error does.
    const Reply<xcb_generic_error_t> refusal(error);
    const Reply<xcb_get_geometry_reply_t> geometry(static_cast<xcb_get_geometry_reply_t*>(answer));
    _Size = geometry ? Size{geometry->width, geometry->height} : Size{};
    _Depth = geometry ? geometry->depth : 0;
    return _State = geometry ? State::Ready : State::Gone;
}

}  // namespace ZEL::Platform
