// A small host: one window, one player. It needs nothing of the engine but its public headers.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <zel/config.h>
#include <zel/player.h>

#include "controls.h"
#include "options.h"

namespace {

constexpr const char* kTitle = "DIROdodiz viewer";

// Callbacks come on the engine's threads, so they only print, write a file or raise a flag.

std::atomic<bool> quit = false;

void OnStatus(ZELErrorCodeC code, const char* text, void*) {
    std::fprintf(stderr, "viewer: %s %d: %s\n", code == ZELErrorCodeC_Ok ? "status" : "error", code, text);
}

void OnEnd(void*) {
    quit = true;
}

void OnCapture(uint8_t*, uint64_t, int, uint8_t* bgra, int width, int height, void*) {
    std::string rgb;
    for (const uint8_t* pixel = bgra; pixel < bgra + 4 * width * height; pixel += 4)
        rgb.append({char(pixel[2]), char(pixel[1]), char(pixel[0])});
    std::ofstream(ZEL::Config::GetOutPath() + "/capture.ppm") << "P6 " << width << ' ' << height << " 255\n" << rgb;
}

Window OpenWindow(Display* display, const Options& options) {
    const auto black = BlackPixel(display, DefaultScreen(display));
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, options.width, options.height, 0, black, black);
    XStoreName(display, window, kTitle);
    XSelectInput(display, window,
                 StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | Button1MotionMask);
    Atom close_request = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &close_request, 1);
    // A held key then gives one release, at the end, and the gimbal does not stutter.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    XMapWindow(display, window);
    // The engine has its own connection, so the server must know the window before the engine is told of it.
    XSync(display, False);
    return window;
}

void Dispatch(XEvent& event, Controls& controls) {
    switch (event.type) {
        case ConfigureNotify:
            return controls.OnResize(event.xconfigure.width, event.xconfigure.height);
        case ButtonPress:
            return controls.OnButton(event.xbutton.button, event.xbutton.x, event.xbutton.y);
        case MotionNotify:
            return controls.OnDrag(event.xmotion.x, event.xmotion.y);
        case KeyPress:
        case KeyRelease: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_q || key == XK_Escape) quit = true;
            return controls.OnKey(key, event.type == KeyPress);
        }
        case ClientMessage:
            quit = true;
    }
}

void RunEventLoop(Display* display, Window window, Controls& controls) {
    constexpr int kTickMs = 40;
    std::string progress;
    for (; !quit; poll(nullptr, 0, kTickMs)) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Dispatch(event, controls);
        }
        controls.OnTick();
        if (const std::string latest = controls.Progress(); latest != progress) {
            progress = latest;
            XStoreName(display, window, (kTitle + progress).c_str());
        }
    }
}

int Show(const Options& options) {
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) throw std::runtime_error("cannot open the display");
    ZEL::Config::SetOutPath(options.out_path);

    ZEL::Player::InitParameter parameter = options.player;
    parameter.window = OpenWindow(display.get(), options);
    parameter.status_callback = OnStatus;
    parameter.end_callback = OnEnd;
    parameter.capture_major_callback = OnCapture;

    // Declared after the display, so that the player is gone before its window is.
    const std::unique_ptr<ZEL::Player, decltype(&ZEL::Player::DestroyInstance)> player(
        ZEL::Player::CreateInstance(&parameter), ZEL::Player::DestroyInstance);
    if (!player) return 1;
    player->CaptureMajorFrame(false);  // a new live player would capture its first picture
    if (options.push_url) player->StartPush(options.push_url, 0, OnStatus, nullptr, OnStatus, nullptr);

    Controls controls(*player, parameter, options.width, options.height);
    RunEventLoop(display.get(), parameter.window, controls);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
        PrintOptions();
        Controls::PrintHelp();
        return 0;
    }
    // Leaving through `DestroyInstance` closes the recording and the push properly.
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, [](int) { quit = true; });
    return Show(options);
} catch (const std::exception& error) {
    std::fprintf(stderr, "viewer: %s (see --help)\n", error.what());
    return 2;
}
