#include "dirododiz/zel_recorder.h"

#include <filesystem>

#include "dirododiz/zel_recorder_single.h"
#include "zelcommon/zel_exception.h"

namespace ZEL {
namespace {

std::string VideoFolder(const std::string& root) {
    return root + "/video";
}

}  // namespace

std::string ClaimRecordingName(const std::string& root) {
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    std::filesystem::create_directories(VideoFolder(root), error);
    // Creating a folder succeeds for exactly one caller, whichever process it is in.
    for (auto time = now; !error; time += std::chrono::seconds(1)) {
        std::string name = FormatLocalTimestamp(time);
        if (std::filesystem::create_directory(VideoFolder(root) + "/" + name, error)) return name;
    }
    return FormatLocalTimestamp(now);
}

void ReleaseRecordingName(const std::string& root, const std::string& name) {
    std::error_code not_empty;
    std::filesystem::remove(VideoFolder(root) + "/" + name, not_empty);
}

Recorder::Recorder(const InitParameter& parameter)
    : _Root(parameter.root), _Name(parameter.name), _Tag(parameter.tag), _OnFailure(parameter.on_failure) {
    NewSegment(parameter.first_part, parameter.stream);
    _Writer = Thread("zel-recorder", [this] { _WriterThread(); });
}

Recorder::~Recorder() {
    _Jobs.Close();
}

void Recorder::PushPacket(Packet packet) {
    if (packet) _Jobs.Push({.packet = std::move(packet)});
}

void Recorder::NewSegment(int64_t part, const std::optional<Stream>& stream) {
    _Jobs.Push({.part = {part, stream.value_or(Stream{})}});
}

void Recorder::_WriterThread() {
    while (auto job = _Jobs.Pop()) {
        try {
            if (!job->packet) {
                _BeginPart(job->part);
            } else if (_Part) {
                _Part->Write(job->packet);
            }
        } catch (...) {
            LogCurrentException("Recorder");
            ReportCurrentException(_OnFailure);
        }
    }
    _Part.reset();
}

void Recorder::_BeginPart(const PartRequest& request) {
    if (request.stream.codec) _Stream = request.stream;

    const std::string folder = VideoFolder(_Root) + "/" + _Name;
    if (!_Stream.codec) return;
    if (const auto failure = MakeFolders(folder)) {
        if (_OnFailure) _OnFailure(ErrorCode::Unknown, *failure);
        return;
    }
    const std::string path = folder + "/vid_" + _Tag + "_" + _Name + ".part" + std::to_string(request.number) + ".ts";
    // When the new file cannot be opened, the recording goes on in the old one.
    _Part = std::make_unique<RecorderSingle>(path, *_Stream.codec, _Stream.time_base);
}

}  // namespace ZEL
