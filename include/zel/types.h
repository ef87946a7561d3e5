/// Codes, settings and callback types that the players and the transcoder share.
#pragma once

#include <cstdint>

/// The code that status and error callbacks receive. `ZELErrorCodeC_Ok` announces a success.
enum ZELErrorCodeC : int32_t {
    ZELErrorCodeC_Unknown = 0,
    ZELErrorCodeC_Ok = 1,
    ZELErrorCodeC_OutOfMemory = 2,
    ZELErrorCodeC_OutOfRange = 3,
    ZELErrorCodeC_Unsupported = 4,
    ZELErrorCodeC_InvalidObject = 5,
    ZELErrorCodeC_InvalidParamError = 6,
    ZELErrorCodeC_LoadLibraryFailed = 7,
    ZELErrorCodeC_GetProcAddressFailed = 8,
    ZELErrorCodeC_WindowHandleInvalid = 9,
    ZELErrorCodeC_RendererNotMatch = 10,
    ZELErrorCodeC_AVCodecError = 11,
    ZELErrorCodeC_AVFormatError = 12,
    ZELErrorCodeC_D3DDeviceReset = 13,
    ZELErrorCodeC_CudaInteOpError = 14,

    // The events of `Player::GbStreamSwitch`. Their texts give the reason or the destination.
    ZELErrorCodeC_GbNotRegistered = 16,  ///< The registration has failed, is lost, or has been switched off.
    ZELErrorCodeC_GbRegistered = 17,     ///< The platform has accepted the registration.
    ZELErrorCodeC_GbStreamStopped = 18,  ///< The stream that the platform asked for has ended.
    ZELErrorCodeC_GbStreamStarted = 19,  ///< The platform has asked for the stream; it begins at the next key frame.
};

namespace ZEL {

/// The engine's status code, as plugins report it. Numbered like `ZELErrorCodeC`.
enum class ErrorCode : int32_t {
    Unknown = 0,
    Ok = 1,
    OutOfMemory = 2,
    OutOfRange = 3,
    Unsupported = 4,
    InvalidObject = 5,
    InvalidParamError = 6,
    LoadLibraryFailed = 7,
    GetProcAddressFailed = 8,
    WindowHandleInvalid = 9,
    RendererNotMatch = 10,
    AVCodecError = 11,
    AVFormatError = 12,
    D3DDeviceReset = 13,
    CudaInteOpError = 14,
    GbNotRegistered = 16,
    GbRegistered = 17,
    GbStreamStopped = 18,
    GbStreamStarted = 19,
};

/// An X11 window id; 0 means no window.
using WindowHandle = uint64_t;

/// Receives a status or an error. `text` is UTF-8 and valid during the call only.
using StatusCallback = void (*)(ZELErrorCodeC code, const char* text, void* user);

/// Receives a picture's flight metadata: the plain records of `type` 1 or 2 (see metadata.h), valid during the call.
using DataCallback = void (*)(uint8_t* data, uint64_t size, int type, void* user);

/// The language of every text drawn over the picture.
enum class ZELLanguage : uint32_t { Chinese = 0, English = 1, Russian = 2, Korean = 3 };

/// The operator's choice of flight display.
enum class ZELOSDOperator : uint32_t { FollowAircraft = 0, Full = 1, Compact = 2, Hidden = 3 };

/// Whether the picture is turned by the rotation in its metadata. Only `Off` leaves it unturned.
enum class ZELScrewSlantCorrectionType : uint32_t { FollowAircraft = 0, On = 1, Off = 2 };

/// A zoom command to the camera.
enum class ZELViewAngleControlType : uint32_t { Add = 0, Sub = 1, Stop = 2 };

/// How the flight display writes positions.
enum class OSDCoordinateSystem : uint32_t { WGS84 = 0, CGCS2000 = 1, GaussKrueger = 2, UTM = 3, MGRS = 4 };

}  // namespace ZEL
