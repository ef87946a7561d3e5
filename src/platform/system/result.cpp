/*
 * Packs `errno` values into negative results under a facility of their own and turns results back
 * into text.
 */
#include "platform/system/result.h"

#include <system_error>

namespace ZEL::Platform {
namespace {

constexpr uint32_t kErrnoFacility = 0xA0000000;
constexpr uint32_t kErrnoMask = 0xFFFF;

}  // namespace

HRESULT ResultFromErrno(int error) {
    return static_cast<HRESULT>(kErrnoFacility | (error & kErrnoMask));
}

std::string ResultText(HRESULT result) {
    switch (result) {
        case kResultNotImplemented:
            return "Not implemented";
        case kResultFail:
            return "Unspecified error";
        case kResultOutOfMemory:
            return "Out of memory";
        case kResultInvalidArgument:
            return "Invalid argument";
        default:
            const auto bits = static_cast<uint32_t>(result);
            // For example, 2 is packed as 0xA0000002; clearing the low 16 bits leaves the
            // facility, and the message is that of 2. Success and other facilities give an empty
            // text.
            return (bits & ~kErrnoMask) == kErrnoFacility ? std::generic_category().message(bits & kErrnoMask) : "";
    }
}

}  // namespace ZEL::Platform
