/*
 * Opens the input, finds its video stream and hands out that stream's packets, up to an optional
 * end position. Initialize prepares everything under the lock, and GetLatestPacket then reads
 * straight from the input on the caller's thread. Stop raises its event before it takes the lock,
 * because a running call holds that lock while FFmpeg works.
 */
#include "zeldemuxer/zel_demuxer_file.h"

#include "zelcommon/zel_log.h"
#include "zeldemuxer/zel_ffmpeg_input.h"

namespace ZEL::Demuxer {
namespace {

bool IsPercent(int64_t position) {
    return position >= 1 && position <= 100;
}

}  // namespace

VDemuxerFile::VDemuxerFile(std::string url, InitParameter parameter)
    : _Url(std::move(url)), _Parameter(std::move(parameter)) {}

void VDemuxerFile::Initialize() {
    std::lock_guard lock(_Mutex);
    // A Stop that came first found nothing to close, so without this check the input would be
    // opened after it.
    ThrowIfInterrupted(_StopRequested);
    InputContext input =
        OpenInput(_Url, {{"analyzeduration", "100000000"}, {"probesize", "500000000"}}, InterruptOn(_StopRequested));
    FindStreamInfo(*input);
    ThrowIfInterrupted(_StopRequested);
    _Stream = &FindVideoStream(*input);
    _SetParameters(DescribeStream(*input, *_Stream));
    // _Stream points into the context that _Input owns, so it is good only while _Input is set;
    // GetLatestPacket checks that before it reads.
    _Input = std::move(input);
    _SeekToPercent();
}

void VDemuxerFile::Stop() {
    _StopRequested.Set();
    std::lock_guard lock(_Mutex);
    _Input.reset();
}

Packet VDemuxerFile::GetLatestPacket(std::chrono::milliseconds /*timeout*/) {
    {
        std::lock_guard lock(_Mutex);
        if (!_Input) return {};
        Packet packet = _Read();
        if (packet) _Measure(*packet.Get());
        if (!_Ended) return packet;
    }
    Print("--->>> VDemuxer: EOF\n");
    if (_Parameter.on_stop) _Parameter.on_stop(StopReason::EndOfFile, "EOF");
    return {};
}

void VDemuxerFile::_SeekToPercent() {
    if (_Input->duration == AV_NOPTS_VALUE) return;
    const int64_t origin = _Input->start_time == AV_NOPTS_VALUE ? 0 : _Input->start_time;
    // For a file of 60 seconds that starts at 1 second, 50 percent is 31000000 microseconds: an
    // offset of 30000000 on top of the origin.
    const auto offset = [&](int64_t percent) { return av_rescale_rnd(_Input->duration, percent, 100, AV_ROUND_ZERO); };
    const int64_t start = _Parameter.start_position;
    const int64_t end = _Parameter.end_position;

    if (IsPercent(start) && avformat_seek_file(_Input.get(), -1, INT64_MIN, origin + offset(start), INT64_MAX, 0) < 0) {
        const std::string failure = Format("%s: error while seeking\n", MaskPasswords(_Url).c_str());
        av_log(nullptr, AV_LOG_ERROR, "%s", failure.c_str());
        LogError("%s", failure.c_str());
    }
    // Kept to the microsecond: in whole seconds a part would lose up to two seconds of its end. All of it is all of
    // the file, even where the container's duration falls short of its last picture.
    if (IsPercent(end) && end > start && end < 100) _EndTime = origin + offset(end);
}

Packet VDemuxerFile::_Read() {
    while (!_Ended && !_StopRequested.IsSet()) {
        Packet packet = Packet::Allocate();
        if (const int result = av_read_frame(_Input.get(), packet.Get()); result < 0) {
            // Any other failure leaves _Ended unset: the caller gets an empty packet, no end is
            // reported, and the next call reads again.
            _Ended = !_StopRequested.IsSet() && IsEndOfInput(*_Input, result);
            break;
        }
        if (packet->stream_index != _Stream->index) continue;
        _Ended = _IsPastEnd(*packet.Get());
        if (!_Ended) return packet;
    }
    return {};
}

bool VDemuxerFile::_IsPastEnd(const AVPacket& packet) const {
    return _EndTime && packet.pts != AV_NOPTS_VALUE &&
           av_compare_ts(packet.pts, _Stream->time_base, *_EndTime, kMicroseconds) > 0;
}

}  // namespace ZEL::Demuxer
