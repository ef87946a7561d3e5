/// Packets and pictures as values. Copies share one FFmpeg object, which holders only read: change a `Clone()`.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/ffmpeg.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {

/// One compressed packet; empty when there is none to give.
class Packet {
public:
    Packet() = default;
    /// Takes ownership; null gives an empty packet.
    explicit Packet(AVPacket* packet) : _Owner(OwnedPacket(packet)) {}

    /// A packet without data, for FFmpeg to fill.
    static Packet Allocate();
    /// A packet with a copy of these bytes.
    static Packet FromBytes(std::span<const uint8_t> bytes);

    /// A packet with its own time stamps and flags that shares the data bytes.
    Packet Clone() const;

    explicit operator bool() const { return _Owner != nullptr; }
    AVPacket* Get() const { return _Owner.get(); }
    AVPacket* operator->() const { return _Owner.get(); }
    std::span<const uint8_t> Bytes() const { return {_Owner->data, static_cast<size_t>(_Owner->size)}; }
    bool IsKey() const { return _Owner->flags & AV_PKT_FLAG_KEY; }

    /// The input lost what came before this packet: an outage, a new connection, or packets that were dropped.
    /// Until the next key frame, what follows may refer to pictures that its reader never had. Neither a `Clone` nor
    /// a copy made before the mark carries it.
    bool FollowsGap() const { return _FollowsGap; }
    void MarkGap() { _FollowsGap = true; }

private:
    std::shared_ptr<AVPacket> _Owner;
    bool _FollowsGap = false;
};

/// One decoded picture with its metadata bytes; empty when there is none to give.
class Frame {
public:
    Frame() = default;
    /// Takes ownership; null gives an empty frame.
    explicit Frame(AVFrame* frame) : _Owner(OwnedFrame(frame)) {}

    /// A frame without pixels, for FFmpeg to fill.
    static Frame Allocate();

    explicit operator bool() const { return _Owner != nullptr; }
    AVFrame* Get() const { return _Owner.get(); }
    AVFrame* operator->() const { return _Owner.get(); }

    /// As `ParseSeiMetadata` gives them; null when the picture has none.
    const SharedBuffer& Metadata() const { return _Metadata; }
    void SetMetadata(SharedBuffer metadata) { _Metadata = std::move(metadata); }

private:
    std::shared_ptr<AVFrame> _Owner;
    SharedBuffer _Metadata;
};

using PacketSink = std::function<void(Packet)>;
using FrameSink = std::function<void(Frame)>;

}  // namespace ZEL
