#include "support/x_server.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

#include <xcb/xcb.h>

#include "platform/owned.h"
#include "support/wait.h"

namespace ZEL::Test {
namespace {

template <typename T>
using Reply = Owned<T, std::free>;

void Check(xcb_connection_t* connection, xcb_void_cookie_t request) {
    const Reply<xcb_generic_error_t> error(xcb_request_check(connection, request));
    if (error || xcb_connection_has_error(connection)) throw std::runtime_error("the display refused a request");
}

xcb_visualid_t FirstVisual(const xcb_screen_t* screen, int depth) {
    for (auto entry = xcb_screen_allowed_depths_iterator(screen); entry.rem > 0; xcb_depth_next(&entry)) {
        if (entry.data->depth == depth && entry.data->visuals_len > 0) return xcb_depth_visuals(entry.data)->visual_id;
    }
    throw std::runtime_error("the display lacks that depth");
}

/// One pixel of a window of this depth as blue, green, red and alpha bytes.
std::array<uint8_t, 4> Unpack(const uint8_t* bytes, int depth) {
    const auto channel = [](uint32_t word, int shift, int bits) {
        const uint32_t most = (1U << bits) - 1;
        return static_cast<uint8_t>((word >> shift & most) * 255 / most);
    };
    const uint32_t low = bytes[0] | bytes[1] << 8;
    if (depth == 16) return {channel(low, 0, 5), channel(low, 5, 6), channel(low, 11, 5), 255};
    const uint32_t word = low | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
    return {channel(word, 0, 10), channel(word, 10, 10), channel(word, 20, 10), 255};
}

}  // namespace

// The process id is the display number: servers with the same one overwrite each other's keymap file as they start.
XServer::XServer(int width, int height, int depth, const std::string& options)
    : _Process("exec Xvfb :$$ -displayfd 1 -nolisten unix -nolisten tcp -noreset -nocursor -screen 0 " +
               std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth) + " " + options) {
    const std::regex number_line("(^|\n)([0-9]+)\n");
    std::string output;
    std::smatch match;
    const auto announced = [&] { return std::regex_search(output = _Process.Output(), match, number_line); };
    if (!WaitUntil([&] { return announced() || !_Process.Running(); }) || !announced()) {
        throw std::runtime_error("Xvfb did not start:\n" + output);
    }
    setenv("DISPLAY", (":" + match.str(2)).c_str(), 1);
}

XServer::~XServer() {
    unsetenv("DISPLAY");
}

void XServer::Signal(int signal) {
    _Process.Signal(signal);
    if (signal == SIGKILL) _Process.Wait();
}

XWindow::XWindow(int width, int height, int x, int y, bool with_alpha)
    : _Connection(xcb_connect(nullptr, nullptr)), _Size{width, height} {
    if (xcb_connection_has_error(_Connection)) throw std::runtime_error("no display: create an XServer first");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(_Connection)).data;
    _Id = xcb_generate_id(_Connection);
    const int depth = with_alpha ? 32 : screen->root_depth;
    const xcb_visualid_t visual = with_alpha ? FirstVisual(screen, depth) : screen->root_visual;
    const xcb_colormap_t colours = xcb_generate_id(_Connection);
    xcb_create_colormap(_Connection, XCB_COLORMAP_ALLOC_NONE, colours, screen->root, visual);
    const uint32_t values[] = {screen->black_pixel, screen->black_pixel, colours};
    xcb_create_window(_Connection, depth, _Id, screen->root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    Check(_Connection, xcb_map_window_checked(_Connection, _Id));
}

XWindow::~XWindow() {
    xcb_disconnect(_Connection);
}

void XWindow::Resize(int width, int height) {
    const int values[] = {width, height};
    Check(_Connection,
          xcb_configure_window_checked(_Connection, _Id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
    _Size = {width, height};
}

void XWindow::Destroy() {
    Check(_Connection, xcb_destroy_window_checked(_Connection, _Id));
}

Image XWindow::Read() const {
    return Read({0, 0, _Size.width, _Size.height});
}

Image XWindow::Read(const Platform::Rect& area) const {
    const auto request =
        xcb_get_image(_Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, _Id, area.x, area.y, area.w, area.h, ~0U);
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(_Connection, request, nullptr));
    if (!reply) throw std::runtime_error("cannot read the window: is all of the area on the screen?");

    const int stride = xcb_get_image_data_length(reply.get()) / area.h;
    const Platform::ConstView pixels{
        Platform::PixelFormat::Bgra, area.w, area.h, {xcb_get_image_data(reply.get())}, {stride}};
    if (reply->depth == 24 || reply->depth == 32) return Image::Of(pixels);

    Image image{area.w, area.h};
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const auto pixel = Unpack(pixels.Row(0, y) + x * (reply->depth == 16 ? 2 : 4), reply->depth);
            image.bgra.insert(image.bgra.end(), pixel.begin(), pixel.end());
        }
    }
    return image;
}

}  // namespace ZEL::Test
