#include "platform/graphics/picture.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace ZEL::Platform {
namespace {

constexpr std::align_val_t kAlignment{64};
constexpr size_t kMaxSpareBuffers = 8;
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNeutralChroma = 128;

/// Large buffers come straight from the system, which takes them back when a player ends; the heap would keep them.
/// The address sanitizer, though, guards only the heap.
bool IsMapped([[maybe_unused]] size_t size) {
#ifdef __SANITIZE_ADDRESS__
    return false;
#else
    return size >= size_t{1} << 20;
#endif
}

struct Free {
    size_t size = 0;

    void operator()(uint8_t* buffer) const {
        if (IsMapped(size)) {
            munmap(buffer, size);
        } else {
            operator delete(buffer, kAlignment);
        }
    }
};
using Buffer = std::unique_ptr<uint8_t, Free>;

Buffer Allocate(size_t size) {
    if (!IsMapped(size)) return {static_cast<uint8_t*>(operator new(size, kAlignment)), Free{size}};
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return {static_cast<uint8_t*>(mapped), Free{size}};
}

/// The spare buffers of one size. It lives as long as any picture of that size does.
class BufferPool {
public:
    /// `zeroed`, when given, tells whether the buffer is fresh from the system and so all zero.
    static std::shared_ptr<uint8_t> Take(size_t size, bool* zeroed = nullptr) {
        auto pool = _ForSize(size);
        Buffer taken = pool->_Take(size, zeroed);
        const Free free = taken.get_deleter();
        return {taken.release(), [pool, free](uint8_t* buffer) { pool->_GiveBack(Buffer(buffer, free)); }};
    }

private:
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

    Buffer _Take(size_t size, bool* zeroed) {
        std::lock_guard lock(_Mutex);
        if (zeroed) *zeroed = _Spare.empty() && IsMapped(size + Picture::kPadding);
        if (_Spare.empty()) return Allocate(size + Picture::kPadding);
        // The one given back last is the likeliest to be in the processor's cache.
        Buffer buffer = std::move(_Spare.back());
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

Picture::Picture(PixelFormat format, int width, int height) : _Format(format), _Width(width), _Height(height) {
    const size_t size = ByteCount(format, width, height);
    bool zeroed = false;
    _Buffer = BufferPool::Take(size, &zeroed);
    if (format == PixelFormat::Bgra) {
        // Pages that the system has just handed out are zero, and cost no memory until they are written: a black
        // picture that is kept in reserve, such as a canvas that nobody encodes yet, stays free.
        if (!zeroed) std::memset(_Buffer.get(), 0, size);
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
