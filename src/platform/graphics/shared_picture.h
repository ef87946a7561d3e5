#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/graphics/picture.h"

namespace ZEL::Platform {

/// A picture that threads pass to each other, found by a 64-bit handle and guarded by a keyed mutex: it can be
/// acquired only with the key that it was last released with, at first 0.
class SharedPicture {
public:
    static std::shared_ptr<SharedPicture> Create(PixelFormat format, int width, int height);
    /// Null when no living picture has this handle. Handles are never 0 and never reused.
    static std::shared_ptr<SharedPicture> Open(uint64_t handle);
    ~SharedPicture();

    uint64_t Handle() const { return _Handle; }
    PixelFormat Format() const { return _Format; }
    int Width() const { return _Width; }
    int Height() const { return _Height; }

    /// One turn at the picture: acquires it with `acquire_key`, runs `use`, releases it with `release_key` and swaps
    /// the two keys, so that they serve the next user. `use` must keep the format and the size.
    /// False, with nothing done, when it cannot be acquired in time. When `use` throws, it is released with the keys
    /// as they were.
    bool Access(uint64_t& acquire_key, uint64_t& release_key, std::chrono::milliseconds timeout,
                const std::function<void(Picture&)>& use);

    /// The picture without its keyed mutex, for a caller who knows that no other thread is using it.
    Picture& Unguarded() { return _Picture; }

private:
    explicit SharedPicture(Picture picture);
    void _Release(uint64_t key);

    uint64_t _Handle = 0;
    const PixelFormat _Format;
    const int _Width;
    const int _Height;
    Picture _Picture;

    std::mutex _Mutex;
    std::condition_variable _Released;
    uint64_t _Key = 0;
    bool _Held = false;
};

}  // namespace ZEL::Platform
