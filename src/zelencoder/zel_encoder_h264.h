#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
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

    /// Holds the stream to another bit rate from a later key frame on. Codecs take a rate only when they open, which
    /// at a large size takes long enough to cost pictures: so another codec is opened beside this one, which goes on
    /// meanwhile, and `TakeRenewal` makes the change. A later rate replaces one that has not been taken.
    void Renew(int bit_rate);
    /// Where a key frame comes anyway and the codec that `Renew` opens is ready, hands the pictures that the old one
    /// still holds to the sink and goes on with the new one, whose context is then another. A codec that would not
    /// open is logged, and the old one goes on.
    void TakeRenewal(const PacketSink& sink);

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

    struct Renewal {
        int bit_rate = 0;
        int result = 0;
        Platform::EncoderSession session;
        Event opened;
    };
    std::shared_ptr<Renewal> _Renewal;
    Thread _Opener;
};

}  // namespace ZEL::Encoder
