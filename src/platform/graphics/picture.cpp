#include "platform/graphics/picture.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace ZEL::Platform {
namespace {

constexpr std::align_val_t kAlignment{64};
constexpr size_t kMaxSpareBuffers = 8;
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNeutralChroma = 128;

/// The spare buffers of one size. It lives as long as any picture of that size does.
class BufferPool {
public:
    static std::shared_ptr<uint8_t> Take(size_t size) {
        auto pool = _ForSize(size);
        return {pool->_Take(size), [pool](uint8_t* buffer) { pool->_GiveBack(Buffer(buffer)); }};
    }

private:
    struct Free {
        void operator()(uint8_t* buffer) const { operator delete(buffer, kAlignment); }
    };
    using Buffer = std::unique_ptr<uint8_t, Free>;

    static std::shared_ptr<BufferPool> _ForSize(size_t size) {
        static std::mutex mutex;
        static auto& pools = *new std::map<size_t, std::weak_ptr<BufferPool>>;
        std::lock_guard lock(mutex);
        if (auto pool = pools[size].lock()) return pool;

        std::erase_if(pools, [](const auto& entry) { return entry.second.expired(); });
        auto pool = std::make_shared<BufferPool>();
        pool->_Spare.reserve(kMaxSpareBuffers);
        pools[size] = pool;
        return pool;
    }

    uint8_t* _Take(size_t size) {
        std::lock_guard lock(_Mutex);
        if (_Spare.empty()) return static_cast<uint8_t*>(operator new(size + Picture::kPadding, kAlignment));
        // The one given back last is the likeliest to be in the processor's cache.
        uint8_t* buffer = _Spare.back().release();
        _Spare.pop_back();
        return buffer;
    }

    void _GiveBack(Buffer buffer) {
        std::lock_guard lock(_Mutex);
        if (_Spare.size() < kMaxSpareBuffers) _Spare.push_back(std::move(buffer));
    }

    std::mutex _Mutex;
    std::vector<Buffer> _Spare;
};

int Half(int size) {
    return (size + 1) / 2;
}

size_t Area(int width, int height) {
    return static_cast<size_t>(width) * height;
}

size_t ByteCount(PixelFormat format, int width, int height) {
    if (format == PixelFormat::Bgra) return 4 * Area(width, height);
    return Area(width, height) + 2 * Area(Half(width), Half(height));
}

}  // namespace

Picture::Picture(PixelFormat format, int width, int height) : Picture(Blank(format, width, height)) {
    const size_t size = ByteCount(format, width, height);
    if (format == PixelFormat::Bgra) {
        std::memset(_Buffer.get(), 0, size);
    } else {
        const size_t luma = Area(width, height);
        std::memset(_Buffer.get(), kBlackLuma, luma);
        std::memset(_Buffer.get() + luma, kNeutralChroma, size - luma);
    }
}

Picture Picture::Blank(PixelFormat format, int width, int height, const Allocator& allocator) {
    Picture picture;
    picture._Format = format;
    picture._Width = width;
    picture._Height = height;
    const size_t size = ByteCount(format, width, height);
    if (allocator) picture._Buffer = allocator(size + kPadding);
    if (!picture._Buffer) picture._Buffer = BufferPool::Take(size);
    return picture;
}

ConstView Picture::Read() const {
    return _View();
}

View Picture::Write() {
    if (IsShared()) {
        const size_t size = ByteCount(_Format, _Width, _Height);
        auto own = BufferPool::Take(size);
        std::memcpy(own.get(), _Buffer.get(), size);
        _Buffer = std::move(own);
    }
    return _View();
}

View Picture::Overwrite() {
    if (IsShared()) _Buffer = BufferPool::Take(ByteCount(_Format, _Width, _Height));
    return _View();
}

View Picture::_View() const {
    View view{_Format, _Width, _Height, {_Buffer.get()}, {_Width}};
    if (_Format == PixelFormat::Bgra) {
        view.stride[0] = 4 * _Width;
        return view;
    }
    view.data[1] = view.data[0] + Area(_Width, _Height);
    if (_Format == PixelFormat::I420) {
        view.data[2] = view.data[1] + Area(Half(_Width), Half(_Height));
        view.stride[1] = view.stride[2] = Half(_Width);
    } else {
        view.stride[1] = 2 * Half(_Width);
    }
    return view;
}

bool Picture::IsShared() const {
    // `use_count` orders nothing. Dropping a reference does, and puts our writes after the reads of a thread that
    // has just let go of its copy.
    const auto reference = _Buffer;
    return reference.use_count() > 2;
}

}  // namespace ZEL::Platform
