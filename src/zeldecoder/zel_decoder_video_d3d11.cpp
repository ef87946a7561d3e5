/*
 * Adds hardware decoding to the base decoder. The constructor opens the adapter's device,
 * _InitHardware lends it to the codec context, and _Download brings decoded pictures into ordinary
 * memory, passing on unchanged those that have no hardware frames behind them.
 */
#include "zeldecoder/zel_decoder_video_d3d11.h"

#include "platform/graphics/decoding_device.h"
#include "zelcommon/zel_log.h"

namespace ZEL::Decoder {

VDecoderD3D11::VDecoderD3D11(FrameSink sink, int device_index)
    : VDecoder(std::move(sink)), _Device(Platform::OpenDecodingDevice(device_index)) {
    if (!_Device) LogInfo("no hardware decoding on adapter %d, decoding in software", device_index);
}

void VDecoderD3D11::_InitHardware(AVCodecContext& context) {
    if (!_Device || !context.codec) return;
    if (!Platform::CanDecodeOn(*context.codec, *_Device)) {
        LogInfo("no hardware decoding for %s, decoding in software", context.codec->name);
        return;
    }
    // FFmpeg now prefers the device's format, and goes over to software by itself when the device refuses the stream.
    context.hw_device_ctx = Allocated(av_buffer_ref(_Device.get()));
}

Frame VDecoderD3D11::_Download(Frame frame) {
    if (!frame->hw_frames_ctx) return frame;

    Frame copy = Frame::Allocate();
    // The transfer copies only the picture's data, so its time stamps and other properties follow
    // in a second call; if either fails, the caller gets an empty frame.
    int result = av_hwframe_transfer_data(copy.Get(), frame.Get(), 0);
    if (result >= 0) result = av_frame_copy_props(copy.Get(), frame.Get());
    if (result >= 0) return copy;
    LogError("avcodec receive frame failed, error: %s", AvErrorText(result).c_str());
    return {};
}

}  // namespace ZEL::Decoder
