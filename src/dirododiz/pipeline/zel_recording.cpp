/*
 * Keeps the part numbers of two recorders in step. `_Part` is the newest number, and each track
 * remembers the one it writes to; a track that meets a break raises `_Part`, and the other catches
 * up later. `_Mutex` guards the tracks and the number together.
 */
#include "dirododiz/pipeline/zel_recording.h"

#include <zel/config.h>

#include "zelcommon/zel_annex_b.h"

namespace ZEL {
namespace {

// Compares contents, not pointers: a re-opened input may bring a new parameters object for an
// unchanged stream, and that alone begins no part.
bool IsSameStream(const AVCodecParameters& a, const AVCodecParameters& b) {
    return a.codec_id == b.codec_id && HoldSameParameterSets({a.extradata, static_cast<size_t>(a.extradata_size)},
                                                             {b.extradata, static_cast<size_t>(b.extradata_size)});
}

}  // namespace

Recording::Recording(StatusSink on_failure)
    : _Root(Config::GetOutPath()),
      _Name(ClaimRecordingName(_Root)),
      _Failures(std::make_shared<FirstFailure>(std::move(on_failure))) {}

Recording::~Recording() {
    // The recorders must go first, since they close the files that decide whether the folder
    // stays.
    _Tracks = {};
    ReleaseRecordingName(_Root, _Name);
}

void Recording::Describe(VideoChannel channel, const Recorder::Stream& stream) {
    std::lock_guard lock(_Mutex);
    Track& track = _Track(channel);
    if (!track.recorder) {
        const char* tag = channel == VideoChannel::Major ? "hd" : "sd";
        track.recorder = std::make_unique<Recorder>(
            Recorder::InitParameter{.root = _Root,
                                    .name = _Name,
                                    .tag = tag,
                                    .first_part = _Part,
                                    .stream = stream,
                                    .on_failure = [failures = _Failures](ErrorCode code, const std::string& text) {
                                        failures->Report(code, text);
                                    }});
        track.part = _Part;
    } else if (!IsSameStream(*track.codec, *stream.codec)) {
        _BeginPart(track, stream);
    }
    track.codec = stream.codec;
}

void Recording::PushPacket(VideoChannel channel, const Packet& packet) {
    std::lock_guard lock(_Mutex);
    Track& track = _Track(channel);
    if (!track.recorder) return;
    // After a gap, the old part is complete. A stream that has had none follows the others at its next key frame,
    // because what comes before that refers to pictures in the old part.
    const bool gap = packet.FollowsGap() && !track.empty;
    // When `Describe` has just begun part 1 for a changed stream, the packet after the gap finds
    // the track empty and does not begin part 2.
    if (gap || (track.part != _Part && packet.IsKey())) _BeginPart(track);
    track.recorder->PushPacket(packet);
    track.empty = false;
}

void Recording::_BeginPart(Track& track, const std::optional<Recorder::Stream>& stream) {
    // With both tracks at 0, a gap in one makes `_Part` 1; the other then differs from it and
    // takes 1 without raising it to 2. After `NewPart` the number is already ahead, so neither
    // track raises it.
    if (track.part == _Part) ++_Part;
    track.part = _Part;
    track.recorder->NewSegment(_Part, stream);
    track.empty = true;
}

void Recording::NewPart() {
    std::lock_guard lock(_Mutex);
    ++_Part;
}

}  // namespace ZEL
