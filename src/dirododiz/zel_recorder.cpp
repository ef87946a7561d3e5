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
    std::filesystem::create_directory(VideoFolder(root), error);
    // Creating a folder succeeds for exactly one caller, whichever process it is in.
    for (auto time = now; !error; time += std::chrono::seconds(1)) {
        std::string name = FormatLocalTimestamp(time);
        if (std::filesystem::create_directory(VideoFolder(root) + "/" + name, error)) return name;
    }
    return FormatLocalTimestamp(now);
}

Recorder::Recorder(const InitParameter& parameter) : _Root(parameter.root), _Name(parameter.name), _Tag(parameter.tag) {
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
    PartRequest request{part};
    if (stream && stream->codec_context) {
        request.codec.reset(Allocated(avcodec_parameters_alloc()));
        if (avcodec_parameters_from_context(request.codec.get(), stream->codec_context) < 0) throw std::bad_alloc();
        request.time_base = stream->time_base;
    }
    _Jobs.Push({.part = std::move(request)});
}

void Recorder::_WriterThread() {
    while (auto job = _Jobs.Pop()) {
        try {
            if (!job->packet) {
                _BeginPart(std::move(job->part));
            } else if (_Part) {
                _Part->Write(job->packet);
            }
        } catch (...) {
            LogCurrentException("Recorder");
        }
    }
    _Part.reset();
}

void Recorder::_BeginPart(PartRequest request) {
    const int64_t number = request.number;
    if (request.codec) _Current = std::move(request);

    const std::string folder = VideoFolder(_Root) + "/" + _Name;
    if (!_Current.codec || !EnsureFolder(VideoFolder(_Root)) || !EnsureFolder(folder)) return;
    const std::string path = folder + "/vid_" + _Tag + "_" + _Name + ".part" + std::to_string(number) + ".ts";
    // When the new file cannot be opened, the recording goes on in the old one.
    _Part = std::make_unique<RecorderSingle>(path, *_Current.codec, _Current.time_base);
}

}  // namespace ZEL
