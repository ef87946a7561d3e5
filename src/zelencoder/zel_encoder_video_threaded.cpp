/*
 * Runs the encode loop: take a sample, change the codec if a new bit rate is ready, encode, and
 * hand out what is finished. `Stop` closes the queue and lets the loop empty it, while `Close`
 * empties it at once; both then wait for `_Ended`. Other threads reach the loop through the queue
 * and atomic members.
 */
#include "zelencoder/zel_encoder_video_threaded.h"

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"

namespace ZEL::Encoder {

// The order of the members matters: `_Samples` reads the context of `_Codec`, and `_Thread` comes
// last because its function uses all the others at once.
VEncoderThreaded::VEncoderThreaded(const InitParameter& parameter, int type, Platform::EncoderSession session,
                                   Diagnostics diagnostics)
    : _Type(type),
      _Diagnostics(diagnostics),
      _Sink(parameter.packet_sink),
      _Codec(std::move(session)),
      _Samples(parameter, _Codec.Context()),
      _Thread("zel-encoder", [this] { _EncodeThread(); }) {}

void VEncoderThreaded::Stop() {
    _Samples.Quit();
    _Ended.Wait();
}

void VEncoderThreaded::Close() {
    // Set before the queue is emptied, so that the woken thread sees it and skips draining the
    // codec.
    _Closing = true;
    _Samples.Discard();
    _Ended.Wait();
}

Platform::EncoderSettings VEncoderThreaded::_BasicSettings(const InitParameter& parameter) {
    if (parameter.width < 2 || parameter.height < 2) {
        throw Exception(Format("VEncoder: Invalid picture size: %d x %d", parameter.width, parameter.height),
                        ErrorCode::InvalidParamError, ZEL_HERE);
    }
    // Clearing the lowest bit makes sizes even, as NV12 needs: 1921 becomes 1920.
    return {.width = parameter.width & ~1,
            .height = parameter.height & ~1,
            .frame_rate = parameter.FrameRate(),
            .bit_rate = parameter.bit_rate};
}

void VEncoderThreaded::_EncodeThread() {
    const ScopeExit ended([this] {
        _Samples.Discard();  // Nobody may wait for room once nothing is taken.
        _Ended.Set();
    });
    while (auto sample = _Samples.GetSample()) {
        _TakeNewBitRate();
        _OnOutputPacket(_Codec.ProcessInput(std::move(*sample)));
    }
    Print("%s", _Diagnostics.end_of_input);
    if (!_Closing) _OnOutputPacket(_Codec.Drain());
}

void VEncoderThreaded::_TakeNewBitRate() {
    // Taking the value resets it to 0, so several changes between two pictures end in one renewal
    // at the last rate.
    if (const int bit_rate = _NewBitRate.exchange(0)) _Codec.Renew(bit_rate);
    _Codec.TakeRenewal(_Sink);
}

void VEncoderThreaded::_OnOutputPacket(int input_result) {
    if (input_result < 0) _Diagnostics.input_failed(input_result);
    // Runs after a failed input too, since the codec may still hold finished pictures.
    if (const int result = _Codec.ProcessOutput(_Sink); result < 0) _Diagnostics.output_failed(result);
}

}  // namespace ZEL::Encoder
