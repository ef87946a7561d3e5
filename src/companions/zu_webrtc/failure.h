#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace ZEL::Rtc {

/// Why a connection could not be opened: an `errno` value, and a text for the user.
struct Failure : std::runtime_error {
    Failure(int error, const std::string& text) : std::runtime_error(text), code(error) {}

    static Failure Cancelled() { return {ECANCELED, "closed while opening"}; }

    int code;
};

}  // namespace ZEL::Rtc
