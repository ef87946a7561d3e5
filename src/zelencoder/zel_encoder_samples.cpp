/*
 * Converts a shared texture to NV12, rescales its time stamp, builds its SEI bytes and queues the
 * three as one sample. The caller's thread does this work in `UpdateTexture`, while the encode
 * thread takes samples from the same queue. Closing the queue turns later updates into no-ops.
 */
#include "zelencoder/zel_encoder_samples.h"

#include "zelcommon/zel_metadata.h"

namespace ZEL::Encoder {
namespace {

constexpr std::chrono::milliseconds kTextureTimeout{20};
constexpr size_t kQueueLimit = 10;

// Without a time base, stamps count frames: 25 frames per second gives 1/25.
AVRational OrFrames(AVRational time_base, const VEncoder::InitParameter& parameter) {
    return IsPositive(time_base) ? time_base : av_inv_q(parameter.FrameRate());
}

}  // namespace

MFD3D11Manager::MFD3D11Manager(const VEncoder::InitParameter& parameter, const AVCodecContext& stream)
    : _Live(parameter.live),
      _TimeBase(OrFrames(parameter.time_base, parameter)),
      _PacketTimeBase(OrFrames(parameter.packet_time_base, parameter)),
      _Nv12(Platform::PixelFormat::Nv12, stream.width, stream.height) {
    for (const uint64_t handle : parameter.shared_handles) _Textures.push_back(Platform::SharedPicture::Open(handle));
}

HRESULT MFD3D11Manager::UpdateTexture(const std::shared_ptr<TextureAttributes>& frame) {
    if (_Samples.IsClosed()) return Platform::kResultOk;
    if (!frame || frame->index >= _Textures.size() || !_Textures[frame->index]) return Platform::kResultFail;

    // While a queued sample shares the target's pixels, writing gives the target new ones.
    const auto convert = [this](const Platform::Picture& texture) { _Processor.Process(texture, _Nv12); };
    // A texture that stays busy for the whole timeout costs only this picture, so it is reported
    // as success.
    if (!_Textures[frame->index]->Access(frame->acquire_key, frame->release_key, kTextureTimeout, convert)) {
        return Platform::kResultOk;
    }

    // A pts of 3 in 1/50 becomes 5400 in 1/90000; a missing stamp must not be rescaled as a
    // number.
    const int64_t pts =
        frame->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(frame->pts, _TimeBase, _PacketTimeBase);
    Sample sample{_Nv12, pts, AssembleSei(frame->data)};
    if (_Live) {
        _Samples.PushDroppingOldest(std::move(sample), kQueueLimit);
    } else {
        _Samples.PushWaiting(std::move(sample), kQueueLimit);
    }
    return Platform::kResultOk;
}

void MFD3D11Manager::Discard() {
    _Samples.Discard();
}

}  // namespace ZEL::Encoder
