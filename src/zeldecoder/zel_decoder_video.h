#pragma once

#include <cstdint>
#include <memory>

#include "zelcommon/zel_media.h"
#include "zeldecoder/zel_metadata_pairing.h"

namespace ZEL::Decoder {

enum class DecoderType : int32_t {
    Software = 0,
    D3D11 = 1,  ///< On a graphics adapter where that is to be had, else in software. It can fill a `VTexture`.
};

/// Turns the packets of one video stream into pictures, each with its packet's metadata. One thread drives it, with
/// `SendPacket` and then `ReceiveFrame` for each packet. It holds no picture back beyond the stream's own reordering.
/// Pictures always reach the sink in memory; their size and format may change from one to the next.
class VDecoder {
public:
    /// `context` is unopened, as `DemuxerManager::GetAVCodecContext` gives it. Throws `InvalidParamError` when it is
    /// null, `Unsupported` for an unknown type and `AVCodecError` when the codec does not open.
    static std::shared_ptr<VDecoder> CreateInstance(CodecContext context, FrameSink sink, DecoderType type,
                                                    int device_index = 0);
    virtual ~VDecoder() = default;

    virtual DecoderType GetType() const { return DecoderType::Software; }
    int GetWidth() const { return _Context->width; }
    int GetHeight() const { return _Context->height; }
    /// Before cropping: a whole number of the codec's blocks.
    int GetCodedWidth() const { return _Context->coded_width; }
    int GetCodedHeight() const { return _Context->coded_height; }
    /// 0 and 0 for an empty frame.
    void GetFrameSize(const Frame& frame, int* width, int* height) const;

    /// The decoder changes to this unopened context at the next key frame. Null is ignored.
    void SetCodecContext(CodecContext context);

    /// Decoding begins with the first key frame: the packets before it are left out. An empty packet ends the stream,
    /// so that `ReceiveFrame` gives the last pictures. At a change of context the sink first gets the old one's last
    /// pictures. When the new one does not open, the old one takes the packet and stays, and `AVCodecError` is thrown.
    /// A packet that `FollowsGap` calls `ResumeAtKeyFrame` first.
    void SendPacket(const Packet& packet);

    /// Something is missing before the next packet: an outage, a new connection, dropped packets, another stream.
    /// The sink gets the pictures that the codec still holds, and then nothing until the next key frame, because
    /// what comes before it would be decoded against pictures that it does not refer to. At that key frame the
    /// codec begins afresh, with the pending context when there is one.
    void ResumeAtKeyFrame();

    /// Calls the sink with every picture that is ready. What the sink throws passes through.
    void ReceiveFrame();

protected:
    explicit VDecoder(FrameSink sink) : _Sink(std::move(sink)) {}

    /// Prepares each context before it is opened.
    virtual void _InitHardware(AVCodecContext& /*context*/) {}
    /// The decoded picture in memory; empty when it cannot be fetched.
    virtual Frame _Download(Frame frame) { return frame; }

private:
    void _Initialize(AVCodecContext& context);
    void _ReCreateDecoder();
    void _Send(const Packet& packet);
    void _Drain();

    FrameSink _Sink;
    CodecContext _Context;
    CodecContext _PendingContext;
    MetadataPairing _Pairing;
    bool _AwaitingKeyFrame = true;  ///< Until the first key frame, and again after a gap.
};

}  // namespace ZEL::Decoder
