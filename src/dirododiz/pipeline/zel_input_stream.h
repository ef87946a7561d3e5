#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "dirododiz/pipeline/zel_decode_backlog.h"
#include "dirododiz/pipeline/zel_frame_pacer.h"
#include "dirododiz/pipeline/zel_picture_slots.h"
#include "dirododiz/pipeline/zel_recording.h"
#include "zelcommon/zel_exception.h"
#include "zeldemuxer/zel_demuxer_manager.h"

namespace ZEL {

/// The major or the sub stream of a pipeline. Its thread opens the input, and then records, passes on and decodes every
/// packet, and puts the pictures into the slots, which it closes when it ends. After a gap in the input (a packet that
/// `FollowsGap`) the recording begins a new part with that packet, and the window keeps its last picture until the
/// decoder resumes at the next key frame. Any thread may call it.
class InputStream {
public:
    struct InitParameter {
        VideoChannel channel = VideoChannel::Major;
        Demuxer::DemuxerManager::InitParameter input;  ///< With an empty URL, nothing is started.
        /// A live stream drops the pictures that it has no time or slot for; any other waits.
        bool live = false;
        int device_index = 0;
        Recording* recording = nullptr;  ///< May be null.

        // These run on the stream's thread, and may be empty.
        std::function<void()> on_open;  ///< The input is open and has a decoder.
        StatusSink on_failure;          ///< The stream has ended because it cannot be opened or read.
        PacketSink on_packet;           ///< What it throws is logged.
        std::function<uint32_t()> max_frame_rate;
    };

    explicit InputStream(InitParameter parameter);
    ~InputStream() { RequestStop(); }

    void Start();
    /// Ends reading and every wait of the thread, whatever it is doing or about to do. May be repeated.
    void RequestStop();
    /// For one caller at a time.
    void Join() { _Thread.Join(); }

    PictureSlots& Slots() { return *_Slots; }
    /// The defaults while the input is not open.
    Demuxer::StreamParameters Parameters() const;

    /// The decoder gets a fresh codec context with the next packet.
    void Refresh() { _Refresh = true; }
    void SwitchAdapter(const std::string& address);

private:
    bool _IsMajor() const { return _Parameter.channel == VideoChannel::Major; }

    void _Run();
    /// False when the stream has been stopped meanwhile.
    bool _Open(Demuxer::DemuxerManager& demuxer);
    void _ReadPackets(Demuxer::DemuxerManager& demuxer);
    void _TakeArrivals(Demuxer::DemuxerManager& demuxer);
    void _HandlePacket(Demuxer::DemuxerManager& demuxer, const Packet& packet);
    void _DecodePaced(const Packet& packet);
    /// A new context for the decoder, which the recording is told of. Null while the input is not open.
    CodecContext _FetchCodecContext(Demuxer::DemuxerManager& demuxer);
    void _Decode(const Packet& packet);
    void _OnFrame(const Frame& frame);

    const InitParameter _Parameter;
    const std::unique_ptr<PictureSlots> _Slots;
    Guarded<std::shared_ptr<Demuxer::DemuxerManager>> _Demuxer;
    Event _Stopping;
    std::atomic<bool> _Refresh = false;

    // The thread's own.
    std::shared_ptr<Decoder::VDecoder> _Decoder;
    SharedCodecParameters _Codec;  ///< Another object means that the input has been re-opened.
    DecodeBacklog _Backlog;
    FramePacer _Pacer;

    Thread _Thread;
};

}  // namespace ZEL
