#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "dirododiz/outputs/zel_output_thread.h"
#include "dirododiz/outputs/zel_output_timing.h"
#include "dirododiz/pipeline/zel_frame_pacer.h"
#include "dirododiz/zel_encode_out_pipeline.h"
#include "zeldecoder/zel_decoder_texture.h"
#include "zeldemuxer/zel_demuxer.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL {

/// What a forwarded stream is encoded to.
struct ReencodeTarget {
    int width = 0;
    int height = 0;
    int64_t bit_rate = 0;         ///< Below 1 for the input's: see `SourceBitRate`.
    uint32_t max_frame_rate = 0;  ///< 0 for no limit.
};

/// Decodes one forwarded stream and encodes it anew as H.264, with its flight metadata. One thread uses it.
class Reencoder {
public:
    struct InitParameter {
        /// The major stream is kept alive through a stall, and catches up more firmly than the sub stream.
        bool major = false;
        bool network_input = false;  ///< Pictures are left out after a slow decode.
        int device_index = 0;
        Demuxer::StreamParameters stream;
        /// The stream as it is now, for its measured bit rate where the target is to take it; called by `Run`.
        std::function<Demuxer::StreamParameters()> stream_now;
        ReencodeTarget target;
        std::string url;
        StatusSink error_callback;
        std::stop_token abort;
    };

    /// Opens decoder, encoder and output, or throws.
    explicit Reencoder(InitParameter parameter);

    /// Returns when the queue has ended and the output is complete.
    void Run(Muxer::PacketQueue& packets);

private:
    std::shared_ptr<Decoder::VTexture> _CreateTexture() const;
    EncodeOutPipeline::InitParameter _OutputParameter() const;
    Packet _NextPacket(Muxer::PacketQueue& packets);
    void _Decode(const Packet& packet);
    void _OnFrame(const Frame& frame);
    int64_t _NextStamp() const;

    const InitParameter _Parameter;
    const AVRational _FrameRate;
    const std::shared_ptr<Decoder::VDecoder> _Decoder;
    const std::shared_ptr<Decoder::VTexture> _Texture;
    const std::shared_ptr<TextureAttributes> _Attributes = TextureAttributes::Create(0);
    EncodeOutPipeline _Output;
    CloseOnAbort _CloseOnAbort;
    FrameRateLimit _Limit;
    FramePacer _Pacer;
    bool _HasPicture = false;
};

}  // namespace ZEL
