#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace ZEL::Demuxer {

/// Shows FFmpeg's MPEG-TS reader where each video payload (PES) ends, so that it hands a picture over as soon as its
/// last byte has come, and not only when the next picture begins, a frame interval later. Plain bytes in and out; one
/// thread uses it.
///
/// The sign is a packet that ends a payload early with stuffing. Encoders also stuff elsewhere, so a stream is
/// trusted only once it has ended enough payloads so, a key frame among them, and none of its stuffed packets was
/// followed by more of the same payload; a stream that breaks that habit is never trusted again. A payload whose
/// header states its length is handed over by FFmpeg itself. A payload without either sign waits for the next one to
/// begin, however long that takes: a silence ends nothing, since the rest of a picture that pauses on the link comes
/// later. The end is marked by an empty payload of the same stream after the datagram that ended it, which FFmpeg
/// takes for the start of the next one and drops; its continuity counter repeats the one before, with the discontinuity
/// flag set, so that no bytes count as lost. A datagram that goes on with a payload after a stuffed packet gets no
/// mark, and costs its stream the trust. Only where the stuffing lied at the very end of a datagram has the mark gone
/// out already; the rest of that payload is then dropped, since FFmpeg would make a picture without a time stamp of
/// it. Bytes that are not whole transport packets pass unchanged; the marker then loses track of where payloads stand,
/// and puts FFmpeg in step again before the next whole packets.
class PesEndMarker {
public:
    /// The bytes to read in place of a datagram: the same, followed by the marks of the payloads that it ends. Valid
    /// until the next call.
    std::span<const uint8_t> Mark(std::span<const uint8_t> datagram);

private:
    enum class Trust { Learning, Trusted, Never };

    struct Stream {
        uint8_t stream_id = 0;
        uint8_t last_continuity = 0;
        Trust trust = Trust::Learning;
        bool open = false;          ///< A payload of unstated length has begun and not been marked.
        bool marked = false;        ///< The payload since the latest start has been marked; its rest is dropped.
        bool intact = false;        ///< Nothing of the payload of unstated length that began last has been lost.
        bool key = false;           ///< The open payload begins a key frame.
        bool last_stuffed = false;  ///< The latest packet was stuffed.
        int stuffed_ends = 0;       ///< Payloads that came whole and ended with stuffing.
        bool key_among_them = false;
    };

    void _OnPacket(std::span<const uint8_t> packet);
    void _OnStart(uint16_t pid, std::span<const uint8_t> packet, std::span<const uint8_t> payload, bool continuous);
    void _LoseTrack();
    void _AppendEnd(uint16_t pid, Stream& stream);

    std::map<uint16_t, Stream> _Streams;  ///< Video streams by their packet number.
    std::vector<uint8_t> _Marked;
    bool _OutOfStep = false;  ///< Since bytes that are not whole packets.
};

}  // namespace ZEL::Demuxer
