#pragma once

#include <cstdint>
#include <memory>

#include <zel/export.h>

struct AVFrame;

enum ZEL_PixelFormatEnum : uint32_t {
    ZEL_PixelFormat_YUV420P = 0,
    ZEL_PixelFormat_NV12 = 1,
    ZEL_PixelFormat_BGRA = 2,
    ZEL_PixelFormat_RGBA = 3,
    ZEL_PixelFormat_RGB24 = 4,
    ZEL_PixelFormat_BGR24 = 5,
    ZEL_PixelFormat_Other = 0xFFFFFFF,  ///< Any other format, or no picture.
};

/// One decoded picture with its metadata bytes. It has one holder at a time and no lock.
/// Without a picture (after `GetOriginObject`) the accessors answer 0, false or null.
class ZEL_API ZELFrame {
public:
    /// Takes ownership of `frame`. Throws a `std::exception` when it is null.
    explicit ZELFrame(AVFrame* frame);
    ~ZELFrame();
    ZELFrame(const ZELFrame&) = delete;
    ZELFrame& operator=(const ZELFrame&) = delete;

    ZEL_PixelFormatEnum PixelFormat() const;
    uint8_t* Data(int plane) const;
    int LineSize(int plane) const;
    int Width() const;
    int Height() const;
    bool KeyFrame() const;
    int64_t Dts() const;
    int64_t Pts() const;

    int IntelligenceSize() const;
    /// Null when the picture has no metadata.
    const uint8_t* IntelligenceData() const;
    /// Copies the bytes. Ignored when there are none.
    void SetIntelligenceData(uint8_t* data, int size);

    /// The FFmpeg frame, which stays this object's.
    AVFrame* PeekOriginObject() const;
    /// The FFmpeg frame, which the caller now owns and frees with `av_frame_free`.
    AVFrame* GetOriginObject();

private:
    struct Private;
    std::unique_ptr<Private> _Private;
};

/// Takes ownership of `frame`. Null, with a line in the log, when `frame` is null.
ZEL_API ZELFrame* CreateZELFrame(AVFrame* frame);

/// Releases a frame from `CreateZELFrame` or `Player::GetFrame`. Null is ignored.
ZEL_API void DesctroyZELFrame(ZELFrame* frame);
