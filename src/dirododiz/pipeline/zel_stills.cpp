#include "dirododiz/pipeline/zel_stills.h"

#include <zel/config.h>

#include "platform/graphics/convert.h"

namespace ZEL {

bool Snapshots::Serve(Render::VTexture& canvas, uint16_t sequence) {
    if (sequence <= _Highest) return false;
    _Highest = sequence;

    const std::string folder = Config::GetOutPath() + "/snapshot";
    if (const auto failure = MakeFolders(folder)) {
        _Failures.Report(ErrorCode::Unknown, *failure);
        return false;
    }
    try {
        canvas.SaveToFile(folder + "/snapshot_" + FormatLocalTimestamp() + ".jpg");
        return true;
    } catch (...) {
        LogCurrentException("DecodeRenderPipeline: snapshot");
        _Failures.ReportCurrentException();
        return false;
    }
}

void Capture::Serve(Render::VTexture* texture, const PlainMetadata& metadata) {
    if (!_Requested.exchange(false) || !_Sink || !texture || !HasBytes(metadata.records)) return;

    // A copy even of a BGRA picture, because the host may write into what it gets.
    const Platform::Picture source = texture->GetTexture();
    Platform::Picture copy(Platform::PixelFormat::Bgra, source.Width(), source.Height());
    const Platform::View pixels = copy.Overwrite();
    Platform::Converter().Convert(source.Read(), pixels);
    _Sink(metadata, {pixels.Row(0, 0), pixels.Row(0, pixels.height)}, pixels.width, pixels.height);
}

}  // namespace ZEL
