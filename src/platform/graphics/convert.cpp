/*
 * Converts and scales pictures, with libyuv for the four formats of `PixelFormat` and with swscale
 * for frames in other formats. A frame first goes through `ViewOf`; if that gives a view, it takes
 * the same path as a picture. There `Scale` handles equal formats and `Reformat` equal sizes, and
 * when both differ they run one after the other through `_Resized`. That picture and the swscale
 * context are kept between calls and replaced when the shapes or formats change.
 */
#include "platform/graphics/convert.h"

#include <tuple>

#include <libyuv.h>

namespace ZEL::Platform {
namespace {

using enum PixelFormat;

// Read in both directions, by `ToFfmpeg` and `ViewOf`. FFmpeg's full-range YUVJ formats are not in
// it, so such frames go to swscale and are not taken for limited range.
constexpr std::pair<PixelFormat, AVPixelFormat> kFfmpegFormats[] = {
    {Bgra, AV_PIX_FMT_BGRA}, {Nv12, AV_PIX_FMT_NV12}, {Nv21, AV_PIX_FMT_NV21}, {I420, AV_PIX_FMT_YUV420P}};

AVPixelFormat ToFfmpeg(PixelFormat format) {
    for (const auto& [ours, theirs] : kFfmpegFormats) {
        if (ours == format) return theirs;
    }
    return AV_PIX_FMT_NONE;
}

/// Between pictures of one format. With equal sizes this is a plain copy.
void Scale(const ConstView& in, const View& out) {
    constexpr auto kFilter = libyuv::kFilterBilinear;
    if (in.format == Bgra) {
        // libyuv names the channels from the high byte of a little-endian word, so its ARGB is B,
        // G, R, A in memory.
        libyuv::ARGBScale(in.data[0], in.stride[0], in.width, in.height, out.data[0], out.stride[0], out.width,
                          out.height, kFilter);
    } else if (in.format == I420) {
        libyuv::I420Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2], in.stride[2], in.width,
                          in.height, out.data[0], out.stride[0], out.data[1], out.stride[1], out.data[2], out.stride[2],
                          out.width, out.height, kFilter);
    } else {
        // Serves NV21 too: the chroma is scaled in pairs of bytes, whichever of U and V comes
        // first.
        libyuv::NV12Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], in.width, in.height, out.data[0],
                          out.stride[0], out.data[1], out.stride[1], out.width, out.height, kFilter);
    }
}

/// libyuv's converters all take each source plane with its stride, then each target plane with its, then the size.
template <size_t... In, size_t... Out>
void Apply(auto convert, const ConstView& in, std::index_sequence<In...>, const View& out,
           std::index_sequence<Out...>) {
    // For NV12 to BGRA the call becomes convert(Y, stride, UV, stride, BGRA, stride, width,
    // height). The size is the source's, so the target must be at least as large.
    std::apply(convert, std::tuple_cat(std::tuple(in.data[In], in.stride[In])...,
                                       std::tuple(out.data[Out], out.stride[Out])..., std::tuple(in.width, in.height)));
}

/// Between pictures of one size and different formats.
void Reformat(const ConstView& in, const View& out) {
    constexpr std::make_index_sequence<1> kOne;
    constexpr std::make_index_sequence<2> kTwo;
    constexpr std::make_index_sequence<3> kThree;
    // The formats differ, so at most one side is NV12. Where a branch has a two-plane side and
    // this is false, that side is NV21.
    const bool nv12 = in.format == Nv12 || out.format == Nv12;

    if (in.format == Bgra) {
        if (out.format == I420) return Apply(libyuv::ARGBToI420, in, kOne, out, kThree);
        return Apply(nv12 ? libyuv::ARGBToNV12 : libyuv::ARGBToNV21, in, kOne, out, kTwo);
    }
    if (in.format == I420) {
        if (out.format == Bgra) return Apply(libyuv::I420ToARGB, in, kThree, out, kOne);
        return Apply(nv12 ? libyuv::I420ToNV12 : libyuv::I420ToNV21, in, kThree, out, kTwo);
    }
    if (out.format == Bgra) return Apply(nv12 ? libyuv::NV12ToARGB : libyuv::NV21ToARGB, in, kTwo, out, kOne);
    if (out.format == I420) return Apply(nv12 ? libyuv::NV12ToI420 : libyuv::NV21ToI420, in, kTwo, out, kThree);
    Apply(libyuv::NV21ToNV12, in, kTwo, out, kTwo);  // swaps the chroma bytes, so it serves both ways
}

}  // namespace

// The view borrows the frame's planes and must not outlive them. Frames in graphics memory have a
// format of their own and give none.
std::optional<View> ViewOf(const AVFrame& frame) {
    for (const auto& [ours, theirs] : kFfmpegFormats) {
        if (theirs != frame.format) continue;
        return View{ours,
                    frame.width,
                    frame.height,
                    {frame.data[0], frame.data[1], frame.data[2]},
                    {frame.linesize[0], frame.linesize[1], frame.linesize[2]}};
    }
    return std::nullopt;
}

void Converter::Convert(const ConstView& source, const View& target) {
    if (source.format == target.format) return Scale(source, target);
    if (source.width == target.width && source.height == target.height) return Reformat(source, target);

    // Scaling comes first and stays in the source's format, as `Scale` cannot change it. NV12 of
    // 1920x1080 into BGRA of 640x360 passes through NV12 of 640x360, which is allocated once and
    // reused while the shape stays the same.
    if (_Resized.Format() != source.format || _Resized.Width() != target.width || _Resized.Height() != target.height) {
        _Resized = Picture(source.format, target.width, target.height);
    }
    Scale(source, _Resized.Overwrite());
    Reformat(_Resized.Read(), target);
}

bool Converter::Convert(const AVFrame& source, const View& target) {
    if (const auto view = ViewOf(source)) {
        Convert(*view, target);
        return true;
    }

    const auto format = static_cast<AVPixelFormat>(source.format);
    if (!sws_isSupportedInput(format)) return false;
    // Not sws_getCachedContext: it never recognises the full-range formats again and would rebuild for each picture.
    const ScalerKey key{format, source.width, source.height, ToFfmpeg(target.format), target.width, target.height};
    // A context that could not be made leaves `_Scaler` null, so the next call tries again even
    // with the same key.
    if (!_Scaler || key != _ScalerKey) {
        _Scaler.reset(sws_getContext(source.width, source.height, format, target.width, target.height,
                                     ToFfmpeg(target.format), SWS_BILINEAR, nullptr, nullptr, nullptr));
        _ScalerKey = key;
    }
    // swscale reads four planes and strides whatever the format, so the arrays need a fourth
    // entry.
    uint8_t* const planes[] = {target.data[0], target.data[1], target.data[2], nullptr};
    const int strides[] = {target.stride[0], target.stride[1], target.stride[2], 0};
    // The result is the number of rows written; zero or a negative error code counts as failure.
    return _Scaler && sws_scale(_Scaler.get(), source.data, source.linesize, 0, source.height, planes, strides) > 0;
}

}  // namespace ZEL::Platform
