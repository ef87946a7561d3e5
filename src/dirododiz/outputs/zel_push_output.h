#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "dirododiz/outputs/zel_output_source.h"
#include "dirododiz/outputs/zel_output_thread.h"
#include "dirododiz/outputs/zel_picture_feed.h"

namespace ZEL {

/// What a host asks of a push.
struct PushRequest {
    std::string url;
    int64_t bit_rate = 0;  ///< Below 1 for the input's: see `SourceBitRate`.
    StatusSink on_status;
    StatusSink on_error;
};

/// The size, rates and stamps with which a source is pushed. `max_frame_rate` is 0 for no limit. A live source's
/// measured bit rate, where it is to be taken, comes later from `major_now`, which gives its major stream as it is.
EncodeOutPipeline::InitParameter PushParameter(const OutputSource& source, int64_t bit_rate, uint32_t max_frame_rate,
                                               std::function<Demuxer::StreamParameters()> major_now = {});

/// One running push: a thread that encodes every picture that a player composes.
class PushOutput {
public:
    /// Opens the output, or throws. `max_frame_rate` is read for every picture and must outlive the push, as must
    /// `major_now` (see `PushParameter`), which the push thread calls.
    PushOutput(const OutputSource& source, const PushRequest& request, const std::atomic<uint32_t>& max_frame_rate,
               const std::stop_token& abort, std::function<Demuxer::StreamParameters()> major_now);
    /// Returns when the output is complete, has failed or is aborted.
    ~PushOutput();

private:
    PushOutput(const OutputSource& source, const PushRequest& request, const std::atomic<uint32_t>& max_frame_rate,
               const EncodeOutPipeline::InitParameter& parameter);
    void _PushThread();

    const std::shared_ptr<TexturePool> _Pool;
    const AVRational _StreamRate;
    const std::atomic<uint32_t>& _MaxFrameRate;
    const StatusSink _OnError;
    EncodeOutPipeline _Output;
    CloseOnAbort _CloseOnAbort;
    PictureFeed _Feed;
    std::atomic<bool> _Running = true;
    Thread _Thread;
};

}  // namespace ZEL
