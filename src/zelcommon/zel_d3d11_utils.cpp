/*
 * Puts a picture or decoded frame into an existing picture, converting size and format where
 * needed. Both forms throw before they touch the output when either side has no pixels.
 */
#include "zelcommon/zel_d3d11_utils.h"

#include "zelcommon/zel_exception.h"

namespace ZEL {
namespace {

constexpr char kNoPixels[] = "D3D11VideoProcessor::Process: input or output null";

}  // namespace

void D3D11VideoProcessor::Process(const Platform::Picture& input, Platform::Picture& output) {
    if (!input || !output) throw Exception(kNoPixels, ErrorCode::InvalidObject, ZEL_HERE);
    // Equal format and size need no conversion, so the assignment lets the two share pixels.
    if (input.Format() == output.Format() && input.Width() == output.Width() && input.Height() == output.Height()) {
        output = input;
    } else {
        _Converter.Convert(input.Read(), output.Overwrite());
    }
}

void D3D11VideoProcessor::Process(const AVFrame& input, Platform::Picture& output) {
    if (!input.data[0] || !output) throw Exception(kNoPixels, ErrorCode::InvalidObject, ZEL_HERE);
    // The converter reports an unreadable format by returning false; Overwrite has already been
    // called by then.
    if (!_Converter.Convert(input, output.Overwrite())) {
        throw Exception("D3D11VideoProcessor::Process: unsupported pixel format", ErrorCode::Unsupported, ZEL_HERE);
    }
}

}  // namespace ZEL
