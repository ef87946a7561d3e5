/*
 * Shows pictures in a window over a connection of its own. Open picks the layout for the window's
 * depth; Show then prepares the pixels, sends them and waits for the display to catch up. Calls
 * look at the connection's state first, since a busy display must be sent nothing more. Pixels go
 * through shared memory where that works and inside the requests otherwise.
 */
#include "platform/window/window.h"

#include <algorithm>

#include <libyuv.h>
#include <xcb/shm.h>

#include "platform/graphics/pixel_rows.h"
#include "platform/system/process.h"
#include "platform/window/connection.h"
#include "platform/window/shared_memory.h"

namespace ZEL::Platform {
namespace {

using State = WindowConnection::State;

/// A compositor would let the desktop shine through anything less.
int CopyOpaque(const uint8_t* source, int source_stride, uint8_t* target, int target_stride, int width, int height) {
    libyuv::ARGBCopy(source, source_stride, target, target_stride, width, height);
    for (int y = 0; y < height; ++y) {
        MakeRowOpaque(reinterpret_cast<Pixel*>(target + ptrdiff_t{y} * target_stride), width);
    }
    // What libyuv returns on success; the signature has to match Layout::convert.
    return 0;
}

/// How a window of some depth wants its pixels.
struct Layout {
    int depth;
    int pixel_bytes;
    decltype(&libyuv::ARGBCopy) convert;

    /// Rows are padded to whole words.
    int Stride(int width) const { return (width * pixel_bytes + 3) / 4 * 4; }
};

constexpr int kNativeDepth = 24;
constexpr Layout kLayouts[] = {{kNativeDepth, 4, libyuv::ARGBCopy},
                               {32, 4, CopyOpaque},
                               {30, 4, libyuv::ARGBToAR30},
                               {16, 2, libyuv::ARGBToRGB565}};

class XcbWindow final : public Window {
public:
    XcbWindow(WindowConnection connection, const Layout& layout)
        : _Connection(std::move(connection)),
          _Layout(layout),
          _Memory(_Connection.Get()),
          _Context(xcb_generate_id(_Connection.Get())) {
        xcb_create_gc(_Connection.Get(), _Context, _Connection.Id(), 0, nullptr);
    }

    std::optional<Size> GetSize() override {
        const SigpipeGuard guard;
        // While the display is busy, the last known size is returned.
        if (_Connection.Synchronise() == State::Gone) return std::nullopt;
        return _Connection.WindowSize();
    }

    Picture::Allocator GetAllocator() override {
        return [this](size_t size) {
            const SigpipeGuard guard;
            // Making a segment sends requests, which only a ready connection may do.
            return _Connection.Poll() == State::Ready ? _Memory.Allocate(size) : nullptr;
        };
    }

    bool Show(const Picture& picture) override {
        const SigpipeGuard guard;
        // With a busy display the picture is skipped, but the result is true because the window is
        // not known to be gone.
        if (const State before = _Connection.Poll(); before != State::Ready) return before == State::Busy;

        _Put(_Prepare(picture.Read()));
        const State state = _Connection.Synchronise();
        // Refusals are in the queue once the answer is there. Any refusal turns shared memory off,
        // and as it is then off in the second run, the picture is sent again at most once.
        if (state == State::Ready && _Connection.TakeRefusal() && _Memory.IsEnabled()) {
            // As a display does whose socket only looks local.
            _Memory.Disable();
            return Show(picture);
        }
        return state != State::Gone;
    }

private:
    /// The pixels in the window's layout and, if possible, in shared memory.
    ConstView _Prepare(const ConstView& pixels) {
        // At depth 24 the pixels go as they are if they already lie in shared memory, or if there
        // is none and the request carries them anyway.
        if (_Layout.depth == kNativeDepth && (!_Memory.IsEnabled() || _Memory.Find(pixels.data[0]))) return pixels;

        if (_Staging.Width() != pixels.width || _Staging.Height() != pixels.height) {
            _Staging = Picture::Blank(PixelFormat::Bgra, pixels.width, pixels.height, GetAllocator());
        }
        View staged = _Staging.Overwrite();
        // Neither put request carries a stride; the display works it out from the width. At 2
        // bytes a pixel, a row of 5 pixels takes 10 bytes and is padded to 12.
        staged.stride[0] = _Layout.Stride(pixels.width);
        _Layout.convert(pixels.data[0], pixels.stride[0], staged.data[0], staged.stride[0], pixels.width,
                        pixels.height);
        return staged;
    }

    void _Put(const ConstView& pixels) {
        xcb_connection_t* connection = _Connection.Get();
        if (const auto segment = _Memory.Find(pixels.data[0])) {
            xcb_shm_put_image(connection, _Connection.Id(), _Context, pixels.width, pixels.height, 0, 0, pixels.width,
                              pixels.height, 0, 0, _Layout.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, *segment, 0);
            return;
        }

        // A request gives its length in 16 bits, counted in units of 4 bytes. With rows of 1920
        // pixels, or 7680 bytes, 34 rows fit, so 1080 rows go as 31 bands of 34 and one of 26.
        constexpr int kMaxRequestBytes = 4 * 65535 - sizeof(xcb_put_image_request_t);
        // At least one row, because a step of zero would never end the loop.
        const int band = std::max(kMaxRequestBytes / pixels.stride[0], 1);
        for (int top = 0; top < pixels.height; top += band) {
            const int rows = std::min(band, pixels.height - top);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, _Connection.Id(), _Context, pixels.width, rows, 0, top,
                          0, _Layout.depth, rows * pixels.stride[0], pixels.Row(0, top));
        }
    }

    // Must stay the first member: the memory and the context are made from it, and it is closed
    // after they are destroyed.
    WindowConnection _Connection;
    const Layout& _Layout;
    SharedMemory _Memory;
    const xcb_gcontext_t _Context;
    Picture _Staging;
};

}  // namespace

std::unique_ptr<Window> Window::Open(uint64_t id) {
    const SigpipeGuard guard;
    WindowConnection connection(id);
    // A connection that is gone has depth 0, which matches no layout.
    const auto* layout = std::ranges::find(kLayouts, connection.Depth(), &Layout::depth);
    if (layout == std::end(kLayouts)) return nullptr;
    return std::make_unique<XcbWindow>(std::move(connection), *layout);
}

}  // namespace ZEL::Platform
