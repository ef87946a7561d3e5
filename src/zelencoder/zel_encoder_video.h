#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/adapters.h"
#include "zelcommon/zel_media.h"
#include "zelcommon/zel_texture_attributes.h"

namespace ZEL::Encoder {

using Platform::Vendor;

/// Encodes shared textures as H.264, on a thread of its own, from its creation until it is stopped or closed.
///
/// One thread at a time hands it pictures. The other operations may be called from any thread but the packet sink's.
class VEncoder {
public:
    struct InitParameter {
        int device_index = 0;
        int type = 0;   ///< What the FFmpeg encoder's `GetType` gives back.
        int width = 0;  ///< Of the stream, rounded down to even. The textures may have any size and format.
        int height = 0;
        int bit_rate = 0;             ///< Constant quality when it is below 1.
        AVRational frame_rate{0, 0};  ///< 50 when it is not positive.
        AVRational time_base{0, 0};   ///< Of the pictures' time stamps; they count frames when it is not positive.
        AVRational packet_time_base{0, 0};     ///< The same for the packets.
        int profile = 1;                       ///< Media Foundation: 0 baseline, 1 main, 2 high.
        bool live = false;                     ///< The source cannot wait. See `UpdateFrame`.
        std::vector<uint64_t> shared_handles;  ///< By `TextureAttributes::index`.
        /// Receives one packet for each picture, in order, on the encoder's thread. It holds the SEI unit of the
        /// picture's metadata, the parameter sets if it is a key frame, and the picture.
        PacketSink packet_sink;
        Vendor vendor = Vendor::Software;  ///< Set by `CreateInstance`.

        AVRational FrameRate() const { return FrameRateOrDefault(frame_rate); }
    };

    /// The hardware encoder of the adapter's vendor, or the software encoder when there is none or it will not open.
    /// A negative device index means 0. Throws when there is no such adapter or no encoder can be opened.
    static std::shared_ptr<VEncoder> CreateInstance(
        InitParameter parameter, const std::vector<Platform::GraphicsAdapter>& adapters = Platform::GraphicsAdapters());

    /// Closes.
    virtual ~VEncoder() = default;

    virtual int GetType() const = 0;

    /// What the stream is, parameter sets included. Read it before the first picture.
    virtual const AVCodecContext& GetCodecContext() const = 0;

    /// Gives a copy of the parameter sets once a key frame has been made. Only a transform has them to give.
    virtual bool GetExtraData(SharedBuffer& /*header*/) const { return false; }

    /// Takes the picture out of its texture and swaps the record's keys. A texture that cannot be had within 20 ms is
    /// passed over. When ten pictures are waiting, a live source loses the oldest; any other source waits here.
    /// A record that names no texture makes a transform throw, and is ignored by the FFmpeg encoder. Does nothing after
    /// the end.
    virtual void UpdateFrame(const std::shared_ptr<TextureAttributes>& frame) = 0;
    /// No encoder takes pictures from memory: throws `std::logic_error`.
    virtual void UpdateDecodedFrame(const Frame& frame);

    /// Makes the next picture that is encoded a key frame.
    virtual void ForceKeyFrame() = 0;
    /// Holds the stream to a new bit rate from the next key frame that is due on, where the encoder is opened anew.
    /// Any thread. Should that fail, the stream keeps its rate and the log says so.
    virtual void SetBitRate(int bit_rate) = 0;

    /// Returns when the packet of every picture taken has reached the sink.
    virtual void Stop() = 0;
    /// Discards the waiting pictures, and returns after at most the one in hand.
    virtual void Close() = 0;
};

}  // namespace ZEL::Encoder
