#pragma once

#include <cstdint>
#include <string>

namespace ZEL {

/// The result of a call into the graphics or codec layer; negative means failure.
using HRESULT = int32_t;

namespace Platform {

constexpr HRESULT kResultOk = 0;
constexpr HRESULT kResultNotImplemented = static_cast<HRESULT>(0x80004001);
constexpr HRESULT kResultFail = static_cast<HRESULT>(0x80004005);
constexpr HRESULT kResultOutOfMemory = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT kResultInvalidArgument = static_cast<HRESULT>(0x80070057);

/// The failure that stands for an `errno` value.
HRESULT ResultFromErrno(int error);

/// Empty for a result that has no text.
std::string ResultText(HRESULT result);

}  // namespace Platform
}  // namespace ZEL
