#include "dirododiz/outputs/zel_picture_feed.h"

namespace ZEL {

namespace {

constexpr std::chrono::milliseconds kPictureWait{20};

}  // namespace

PictureFeed::PictureFeed(TexturePool& pool, EncodeOutPipeline& output,
                         const EncodeOutPipeline::InitParameter& parameter)
    : _Pool(pool), _Output(output), _TimeBase(parameter.time_base), _Live(parameter.live) {}

bool PictureFeed::MoveOne(uint32_t max_frame_rate) {
    const TexturePool::Record picture = _Pool.TakeEncodeFrame(kPictureWait);
    if (!picture) return false;
    const ScopeExit give_back([&] { _Pool.ReturnEncodeFrame(picture); });
    if (!_Live || _Restamp(*picture, max_frame_rate)) _Output.PushFrame(picture);
    return true;
}

bool PictureFeed::_Restamp(TextureAttributes& picture, uint32_t max_frame_rate) {
    const auto now = std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    const Microseconds stamp(picture.pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(picture.pts, _TimeBase, kMicroseconds));
    const Microseconds time = _Timeline.Place(stamp, now);
    picture.pts = av_rescale_q(time.count(), kMicroseconds, _TimeBase);
    return max_frame_rate == 0 || _Limit.Admit(time, max_frame_rate);
}

}  // namespace ZEL
