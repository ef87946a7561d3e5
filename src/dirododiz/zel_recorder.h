#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

class RecorderSingle;

/// Creates the folder of a new recording, "video/<local time>" under `root`, with those above it, and returns its name.
/// A name that another player or process has taken is advanced by a second. When no folder can be made, the plain time
/// is returned, and the recorder reports the failure.
std::string ClaimRecordingName(const std::string& root);
/// Removes that folder again, unless something has been recorded into it.
void ReleaseRecordingName(const std::string& root, const std::string& name);

/// Records one stream, as it arrives, into a sequence of MPEG-TS files:
/// "<root>/video/<name>/vid_<tag>_<name>.part<number>.ts".
///
/// All file work happens on its own thread and no failure leaves it: a folder or file that cannot be made or written is
/// logged and reported to `on_failure`, and the picture goes on.
class Recorder {
public:
    /// What a part needs to know of the input.
    struct Stream {
        SharedCodecParameters codec;
        AVRational time_base{1, 90000};  ///< The unit of the packets' time stamps.
    };

    struct InitParameter {
        std::string root;
        std::string name;  ///< From `ClaimRecordingName`; the major and the sub recorder share it.
        std::string tag;   ///< "hd" or "sd".
        int64_t first_part = 0;
        Stream stream;
        StatusSink on_failure;  ///< From the writer thread, for every failure; may be empty.
    };

    explicit Recorder(const InitParameter& parameter);
    /// Writes what is queued and closes the file.
    ~Recorder();

    /// Hands one packet to the writer thread, and leaves it unchanged. Never blocks; safe from any thread.
    void PushPacket(Packet packet);

    /// Packets pushed after this go into the part with this number. Give `stream` when the input was re-opened and
    /// may have changed its codec. Never blocks; safe from any thread.
    void NewSegment(int64_t part, const std::optional<Stream>& stream = std::nullopt);

private:
    struct PartRequest {
        int64_t number = 0;
        Stream stream;  ///< Without a codec, that of the previous part stays.
    };
    /// One step of the writer thread: a packet to write, or else a part to begin.
    struct Job {
        Packet packet;
        PartRequest part;
    };

    void _WriterThread();
    void _BeginPart(const PartRequest& request);

    const std::string _Root;
    const std::string _Name;
    const std::string _Tag;
    const StatusSink _OnFailure;
    BlockingQueue<Job> _Jobs;

    // The writer thread's own.
    Stream _Stream;
    std::unique_ptr<RecorderSingle> _Part;

    Thread _Writer;
};

}  // namespace ZEL
