#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ZEL::Platform {

/// The YUV formats are 4:2:0 with chroma sizes rounded up. `Bgra` is the bytes blue, green, red, alpha.
enum class PixelFormat { Bgra, Nv12, Nv21, I420 };

/// Borrowed pixels: one plane for `Bgra`, two for `Nv12` and `Nv21`, three (Y, U, V) for `I420`.
template <typename Byte>
struct BasicView {
    PixelFormat format = PixelFormat::Bgra;
    int width = 0;
    int height = 0;
    std::array<Byte*, 3> data{};
    std::array<int, 3> stride{};

    Byte* Row(int plane, int y) const { return data[plane] + static_cast<ptrdiff_t>(y) * stride[plane]; }
    operator BasicView<const uint8_t>() const { return {format, width, height, {data[0], data[1], data[2]}, stride}; }
};
using ConstView = BasicView<const uint8_t>;
using View = BasicView<uint8_t>;

/// A picture in memory, with packed rows.
///
/// Copies share their pixels until one of them is written, and buffers are recycled, so handing a picture on costs
/// neither a copy nor an allocation. One object is used by one thread at a time; copies may live on different threads.
/// A view stays valid until its picture is next written, assigned or destroyed.
class Picture {
public:
    /// So many bytes after the last row belong to the picture too, for vector code to overshoot into.
    static constexpr size_t kPadding = 128;
    /// Gives a buffer of so many bytes, or null to leave it to the heap.
    using Allocator = std::function<std::shared_ptr<uint8_t>(size_t)>;

    /// No pixels; width and height are 0.
    Picture() = default;
    /// Black (for `Bgra`, transparent black). Both sizes must be positive. A large `Bgra` picture that does not reuse a
    /// buffer takes no memory until it is written.
    Picture(PixelFormat format, int width, int height);
    /// With undefined content, for whoever is about to replace it.
    static Picture Blank(PixelFormat format, int width, int height, const Allocator& allocator = {});

    explicit operator bool() const { return _Buffer != nullptr; }
    PixelFormat Format() const { return _Format; }
    int Width() const { return _Width; }
    int Height() const { return _Height; }
    /// Whether a copy still has the same pixels.
    bool IsShared() const;

    ConstView Read() const;
    /// For changing some pixels: copies them first when they are shared.
    View Write();
    /// For replacing all pixels: never copies, and leaves the content undefined.
    View Overwrite();

private:
    View _View() const;

    PixelFormat _Format = PixelFormat::Bgra;
    int _Width = 0;
    int _Height = 0;
    std::shared_ptr<uint8_t> _Buffer;
};

}  // namespace ZEL::Platform
