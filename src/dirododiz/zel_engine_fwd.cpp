/*
 * Wraps one FFmpeg frame for hosts, together with a block of extra bytes that a host can attach.
 * The wrapper owns the frame until `GetOriginObject` hands it out; from then on the accessors find
 * an empty handle and answer with zero, null or false.
 */
#include <vector>

#include <zel/frame.h>

#include "platform/ffmpeg.h"
#include "zelcommon/zel_exception.h"

struct ZELFrame::Private {
    ZEL::OwnedFrame frame;
    std::vector<uint8_t> intelligence;

    // `data` and `linesize` have `AV_NUM_DATA_POINTERS` entries, 8 in FFmpeg, so planes 0 to 7
    // pass, and -1 or 8 gives null or 0 instead of a read outside the arrays.
    bool HasPlane(int plane) const { return frame && plane >= 0 && plane < AV_NUM_DATA_POINTERS; }
};

ZELFrame::ZELFrame(AVFrame* frame) : _Private(std::make_unique<Private>(Private{ZEL::OwnedFrame(frame)})) {
    if (!frame) throw ZEL::Exception("ZELFrame: origin frame is null", ZEL::ErrorCode::InvalidObject, ZEL_HERE);
}

ZELFrame::~ZELFrame() = default;

ZEL_PixelFormatEnum ZELFrame::PixelFormat() const {
    constexpr std::pair<AVPixelFormat, ZEL_PixelFormatEnum> kFormats[] = {
        {AV_PIX_FMT_YUV420P, ZEL_PixelFormat_YUV420P}, {AV_PIX_FMT_NV12, ZEL_PixelFormat_NV12},
        {AV_PIX_FMT_BGRA, ZEL_PixelFormat_BGRA},       {AV_PIX_FMT_RGBA, ZEL_PixelFormat_RGBA},
        {AV_PIX_FMT_RGB24, ZEL_PixelFormat_RGB24},     {AV_PIX_FMT_BGR24, ZEL_PixelFormat_BGR24}};
    for (const auto& [ffmpeg, exported] : kFormats) {
        if (_Private->frame && _Private->frame->format == ffmpeg) return exported;
    }
    return ZEL_PixelFormat_Other;
}

uint8_t* ZELFrame::Data(int plane) const {
    return _Private->HasPlane(plane) ? _Private->frame->data[plane] : nullptr;
}

int ZELFrame::LineSize(int plane) const {
    return _Private->HasPlane(plane) ? _Private->frame->linesize[plane] : 0;
}

int ZELFrame::Width() const {
    return _Private->frame ? _Private->frame->width : 0;
}

int ZELFrame::Height() const {
    return _Private->frame ? _Private->frame->height : 0;
}

bool ZELFrame::KeyFrame() const {
    return _Private->frame && _Private->frame->key_frame != 0;
}

int64_t ZELFrame::Dts() const {
    // Can be `AV_NOPTS_VALUE` when the frame carries no time; 0 stands for a wrapper without a
    // frame.
    return _Private->frame ? _Private->frame->pkt_dts : 0;
}

int64_t ZELFrame::Pts() const {
    return _Private->frame ? _Private->frame->pts : 0;
}

int ZELFrame::IntelligenceSize() const {
    return static_cast<int>(_Private->intelligence.size());
}

const uint8_t* ZELFrame::IntelligenceData() const {
    return _Private->intelligence.empty() ? nullptr : _Private->intelligence.data();
}

void ZELFrame::SetIntelligenceData(uint8_t* data, int size) {
    // Copies the bytes. Null data or a size below 1 leaves the earlier block in place, so this
    // call cannot clear it.
    if (data && size > 0) _Private->intelligence = std::vector<uint8_t>(data, data + size);
}

AVFrame* ZELFrame::PeekOriginObject() const {
    return _Private->frame.get();
}

AVFrame* ZELFrame::GetOriginObject() {
    // The caller must free the frame from here on.
    return _Private->frame.release();
}

ZELFrame* CreateZELFrame(AVFrame* frame) {
    try {
        return new ZELFrame(frame);
    } catch (...) {
        ZEL::LogCurrentException("CreateZELFrame");
        return nullptr;
    }
}

void DesctroyZELFrame(ZELFrame* frame) {
    delete frame;
}
