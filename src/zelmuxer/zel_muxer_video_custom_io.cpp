/*
 * Lets FFmpeg write into a caller's function through an I/O context that carries the function
 * along with it.
 */
#include "zelmuxer/zel_muxer_video_custom_io.h"

namespace ZEL::Muxer {
namespace {

struct SinkIo {
    VMuxer::ByteSink sink;
    CustomIoContext context;
};

int WriteToSink(void* opaque, uint8_t* data, int size) {
    const auto& sink = static_cast<SinkIo*>(opaque)->sink;
    if (!sink) return size;
    try {
        SharedBuffer block = MakeSharedBuffer(size, data);
        sink(block);
    } catch (...) {
        LogCurrentException("byte sink");  // It must not unwind through FFmpeg.
    }
    // The full size even after an exception: that block is lost, but FFmpeg sees no error and the
    // output goes on.
    return size;
}

}  // namespace

std::shared_ptr<AVIOContext> VMuxerCustomIO::_InitIOContext(const ByteSink& sink) {
    const auto io = std::make_shared<SinkIo>(SinkIo{sink});
    Owned<uint8_t, av_free> buffer(static_cast<uint8_t*>(Allocated(av_mallocz(kBufferSize))));
    io->context.reset(avio_alloc_context(buffer.get(), kBufferSize, 1, io.get(), nullptr, WriteToSink, nullptr));
    if (!io->context) throw Exception("VMuxer: Alloc AVIO context failed.", ErrorCode::AVFormatError, ZEL_HERE);
    std::ignore = buffer.release();  // The context owns it now.
    // Shares ownership of the whole `SinkIo` while pointing at its context, so the sink behind the
    // opaque pointer lives as long as the context is held.
    return {io, io->context.get()};
}

}  // namespace ZEL::Muxer
