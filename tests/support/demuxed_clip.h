/// For tests of the engine's modules: it needs zelcommon.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "support/clip.h"
#include "zelcommon/zel_media.h"

namespace ZEL::Test {

/// The video packets of a file, as a demuxer would hand them out.
struct DemuxedClip {
    explicit DemuxedClip(const std::string& path) {
        AVFormatContext* opened = nullptr;
        if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("No " + path);
        const InputContext input(opened);
        avformat_find_stream_info(opened, nullptr);
        const AVStream& video = *input->streams[av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)];
        avcodec_parameters_to_context(codec.get(), video.codecpar);
        time_base = video.time_base;
        frame_rate = video.r_frame_rate;
        for (Packet packet; av_read_frame(opened, (packet = Packet::Allocate()).Get()) == 0;) {
            if (packet->stream_index == video.index) packets.push_back(packet);
        }
    }

    CodecContext codec{avcodec_alloc_context3(nullptr)};
    AVRational time_base{};
    AVRational frame_rate{};
    std::vector<Packet> packets;
};

}  // namespace ZEL::Test
