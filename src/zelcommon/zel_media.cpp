/*
 * Allocates and copies the FFmpeg objects that packets and frames own.
 */
#include "zelcommon/zel_media.h"

#include <algorithm>

namespace ZEL {

Packet Packet::Allocate() {
    return Packet(Allocated(av_packet_alloc()));
}

Packet Packet::FromBytes(std::span<const uint8_t> bytes) {
    Packet packet = Allocate();
    // FFmpeg adds its zeroed padding behind the bytes, which its bitstream readers may overrun.
    if (av_new_packet(packet.Get(), static_cast<int>(bytes.size())) < 0) throw std::bad_alloc();
    std::copy(bytes.begin(), bytes.end(), packet->data);
    return packet;
}

Packet Packet::Clone() const {
    // An empty packet gives an empty clone; `av_packet_clone` must not get null.
    return _Owner ? Packet(Allocated(av_packet_clone(Get()))) : Packet();
}

Frame Frame::Allocate() {
    return Frame(Allocated(av_frame_alloc()));
}

}  // namespace ZEL
