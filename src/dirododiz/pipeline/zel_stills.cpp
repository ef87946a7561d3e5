#include "dirododiz/pipeline/zel_stills.h"

#include <cerrno>
#include <cstdio>

#include <zel/config.h>

#include "platform/graphics/convert.h"
#include "platform/owned.h"

namespace ZEL {
namespace {

constexpr int kMostInOneSecond = 1000;

/// The first of "<stem><extension>", "<stem>_1<extension>", ... that nobody has yet, created empty, so that two
/// snapshots of one second, from this player or another, never share a file.
std::string ClaimFile(const std::string& stem, const char* extension) {
    for (int number = 0; number < kMostInOneSecond; ++number) {
        std::string path = stem + (number ? "_" + std::to_string(number) : "") + extension;
        if (const Owned<std::FILE, std::fclose> claimed{std::fopen(path.c_str(), "wxe")}) return path;
        // Any other failure is the writer's to report.
        if (errno != EEXIST) return path;
    }
    throw Exception("DecodeRenderPipeline: no free snapshot name for " + stem, ErrorCode::OutOfRange, ZEL_HERE);
}

}  // namespace

bool Snapshots::Serve(Render::VTexture& canvas, uint16_t sequence) {
    if (sequence <= _Highest) return false;
    _Highest = sequence;

    const std::string folder = Config::GetOutPath() + "/snapshot";
    if (const auto failure = MakeFolders(folder)) {
        _Failures.Report(ErrorCode::Unknown, *failure);
        return false;
    }
    std::string path;
    try {
        path = ClaimFile(folder + "/snapshot_" + FormatLocalTimestamp(), ".jpg");
        canvas.SaveToFile(path);
        return true;
    } catch (...) {
        LogCurrentException("DecodeRenderPipeline: snapshot");
        _Failures.ReportCurrentException();
        if (!path.empty()) std::remove(path.c_str());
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
