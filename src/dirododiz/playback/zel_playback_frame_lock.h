#pragma once

#include <mutex>

namespace ZEL {

/// Lets the host hold the picture in the window still. Unlike a mutex it may be unlocked by another thread than the one
/// that locked it, locked repeatedly, and destroyed while locked.
class FrameLock {
public:
    /// Returns once a drawing that has begun is finished.
    void lock() {
        std::lock_guard drawing(_Mutex);
        ++_Holds;
    }

    /// Ends one `lock`; does nothing when there is none.
    void unlock() {
        std::lock_guard drawing(_Mutex);
        if (_Holds > 0) --_Holds;
    }

    /// Runs `draw`, which must not call the host, unless the picture is held. Returns whether it did.
    template <typename Draw>
    bool unlessLocked(Draw&& draw) {
        std::lock_guard drawing(_Mutex);
        if (_Holds > 0) return false;
        draw();
        return true;
    }

private:
    std::mutex _Mutex;
    int _Holds = 0;
};

}  // namespace ZEL
