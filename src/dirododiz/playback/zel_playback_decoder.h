#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "dirododiz/playback/zel_playback_queues.h"
#include "zeldecoder/zel_metadata_pairing.h"

namespace ZEL {

/// Turns one stream's packets into timed frames, between the two queues that it owns. Pictures get their metadata.
/// Every serial that is read to its end yields at least one frame, if any can be decoded, and then an end mark.
class PlaybackDecoder {
public:
    struct Options {
        size_t queued_frames = 1;
        double picture_duration = 0;  ///< In seconds; 0 when unknown.
        /// Called when the packets have run out.
        std::function<void()> on_empty;
        /// Frames for which this holds are dropped while more packets wait. May be empty.
        std::function<bool(const FrameTime&)> is_late;
    };

    /// Null when there is no decoder for the stream, or it will not open.
    static std::unique_ptr<PlaybackDecoder> open(const AVStream& stream, Options options);

    PacketQueue& packets() { return _Packets; }
    FrameQueue& frames() { return _Frames; }

    /// The decode thread's body. Returns after `abort`, which any thread may call.
    void run();
    void abort();

private:
    PlaybackDecoder(CodecContext codec, Options options);

    void _restart(int serial, double from);
    void _decodeFrames(const AVPacket* packet);
    void _noteMetadata(const AVPacket& packet);
    void _finish();
    FrameTime _timeOf(const AVFrame& frame) const;
    void _deliver(QueuedFrame decoded);
    bool _isVideo() const { return _Codec->codec_type == AVMEDIA_TYPE_VIDEO; }

    const CodecContext _Codec;
    const Options _Options;
    PacketQueue _Packets;
    FrameQueue _Frames;
    Decoder::MetadataPairing _Pairing;

    int _Serial = 0;
    std::optional<double> _From;              ///< Until a frame has reached that time.
    double _NextPts = 0;                      ///< For a frame that has no time stamp.
    std::optional<QueuedFrame> _LastSkipped;  ///< Only while there is a `_From`.
};

}  // namespace ZEL
