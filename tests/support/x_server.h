#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/image.h"
#include "support/process.h"

struct xcb_connection_t;

namespace ZEL::Test {

/// An Xvfb of the test's own. It is reached through a socket of the network namespace only, so tests never collide.
/// `DISPLAY` names it while it lives: create it before the threads that read that.
class XServer {
public:
    /// Returns once the server answers. `options` are further arguments for Xvfb.
    explicit XServer(int width = 1920, int height = 1080, int depth = 24, const std::string& options = "");
    ~XServer();

    /// SIGKILL is a crash, and returns once the server is gone; SIGSTOP freezes it until SIGCONT.
    void Signal(int signal);
    pid_t Pid() const { return _Process.Pid(); }

private:
    Process _Process;
};

/// A visible window on the display that `DISPLAY` names, at first black. What lies off the screen or under another
/// window cannot be read, so give each its own place.
class XWindow {
public:
    /// `with_alpha` gives it the 32-bit depth that toolkits use under a compositor.
    XWindow(int width, int height, int x = 0, int y = 0, bool with_alpha = false);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    uint64_t Handle() const { return _Id; }

    /// These two return once the server has done it.
    void Resize(int width, int height);
    void Destroy();

    /// What the window shows now; `Read().Save("shot.png")` is a screenshot.
    Image Read() const;
    Image Read(const Platform::Rect& area) const;
    Rgb Pixel(int x, int y) const { return Read({x, y, 1, 1}).At(0, 0); }

private:
    xcb_connection_t* _Connection = nullptr;
    uint32_t _Id = 0;
    Platform::Size _Size;
};

}  // namespace ZEL::Test
