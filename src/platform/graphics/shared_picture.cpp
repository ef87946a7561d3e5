/*
 * Lets threads find one picture by number and take turns at it by key. A process-wide table maps
 * handles to weak pointers, so it keeps no picture alive, and the destructor removes the entry.
 * The table's mutex guards the table and the handle counter; a picture's own mutex guards just its
 * key and held flag.
 */
#include "platform/graphics/shared_picture.h"

#include <map>
#include <utility>

namespace ZEL::Platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<uint64_t, std::weak_ptr<SharedPicture>> pictures;
    uint64_t last_handle = 0;
};

/// Never destroyed: a host may release its players from the destructor of a static object.
Registry& TheRegistry() {
    static auto& registry = *new Registry;
    return registry;
}

}  // namespace

std::shared_ptr<SharedPicture> SharedPicture::Create(PixelFormat format, int width, int height) {
    Registry& registry = TheRegistry();
    // Declared before the lock: should the insertion throw, the lock is released first, and the
    // destructor can take the same mutex.
    std::shared_ptr<SharedPicture> shared(new SharedPicture(Picture(format, width, height)));
    std::lock_guard lock(registry.mutex);
    shared->_Handle = ++registry.last_handle;
    registry.pictures[shared->_Handle] = shared;
    return shared;
}

std::shared_ptr<SharedPicture> SharedPicture::Open(uint64_t handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.pictures.find(handle);
    // `lock` gives null for a picture whose last owner has gone but whose destructor has not yet
    // erased the entry.
    return found == registry.pictures.end() ? nullptr : found->second.lock();
}

SharedPicture::SharedPicture(Picture picture)
    : _Format(picture.Format()), _Width(picture.Width()), _Height(picture.Height()), _Picture(std::move(picture)) {}

SharedPicture::~SharedPicture() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.pictures.erase(_Handle);
}

bool SharedPicture::Access(uint64_t& acquire_key, uint64_t& release_key, std::chrono::milliseconds timeout,
                           const std::function<void(Picture&)>& use) {
    {
        std::unique_lock lock(_Mutex);
        if (!_Released.wait_for(lock, timeout, [&] { return !_Held && _Key == acquire_key; })) return false;
        _Held = true;
    }
    try {
        // Runs without `_Mutex`; `_Held` keeps others out, and their waits can still time out.
        use(_Picture);
    } catch (...) {
        _Release(acquire_key);
        throw;
    }
    // With keys 0 and 1 the caller is left with 1 and 0, and the picture is released with 1.
    std::swap(acquire_key, release_key);
    _Release(acquire_key);
    return true;
}

void SharedPicture::_Release(uint64_t key) {
    std::lock_guard lock(_Mutex);
    _Key = key;
    _Held = false;
    // Waiters may want different keys, so waking a single one could miss the right one.
    _Released.notify_all();
}

}  // namespace ZEL::Platform
