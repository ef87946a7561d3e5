#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/codec/encoder_session.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_thread.h"
#include "zelencoder/zel_encoder_samples.h"

namespace ZEL::Encoder {

/// Samples in, complete packets out: gives each encoded picture its own time and metadata back, however long the
/// codec has held it. One thread at a time uses it. Results are FFmpeg's: negative for a failure.
class H264Encoder {
public:
    explicit H264Encoder(Platform::EncoderSession session) : _Session(std::move(session)) {}

    const AVCodecContext& Context() const { return _Session.Context(); }

    /// Both from any thread. There is no header before the first key frame.
    void SetForceKeyFrame() { _ForceKeyFrame = true; }
    SharedBuffer SequenceHeader() const { return _Header.Get(); }

    /// Whether the next picture is where a key frame comes anyway.
    bool IsKeyFrameDue() const { return _NextNumber % Context().gop_size == 0; }
    /// Opens the codec anew at another bit rate, as codecs take one only when they open; the next picture is a key
    /// frame. The pictures that the old codec still holds go to the sink first. Negative, with the old codec going on,
    /// when the new one cannot be opened. The context is another one afterwards.
    [[nodiscard]] int Renew(int bit_rate, const PacketSink& sink);

    [[nodiscard]] int ProcessInput(Sample sample);
    /// Ends the input, so that the pictures still inside come out.
    [[nodiscard]] int Drain() { return _Session.Drain(); }
    /// Hands every finished picture to the sink, which may be empty.
    [[nodiscard]] int ProcessOutput(const PacketSink& sink);

private:
    struct InFlight {
        int64_t number = 0;
        int64_t pts = AV_NOPTS_VALUE;
        std::vector<uint8_t> sei;
    };

    InFlight _TakeInFlight(int64_t number);
    Packet _Assemble(const Packet& encoded, InFlight picture) const;

    Platform::EncoderSession _Session;
    /// The codec sees these in place of the source's time stamps, which may repeat or jump.
    int64_t _NextNumber = 0;
    std::deque<InFlight> _InFlight;
    std::atomic<bool> _ForceKeyFrame = false;
    bool _HeaderCurrent = false;  ///< Whether `_Header` is the present codec's.
    Guarded<SharedBuffer> _Header;
};

}  // namespace ZEL::Encoder
