/// A host application in small, for tests that link the shared library.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <zel/player.h>

#include "support/clip.h"
#include "support/recorded.h"
#include "support/x_server.h"

namespace ZEL::Test {

struct Captured {
    Metadata metadata;
    Image image;
};

/// One player with its window, and everything that its callbacks have brought. The player goes first at the end.
class Host {
public:
    /// Without a window.
    Host() { _BindCallbacks(); }
    /// With a window on the test's `XServer`.
    Host(int width, int height, int x = 0, int y = 0) : Host() {
        record.window = window.emplace(width, height, x, y).Handle();
    }
    ~Host() { Close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// Creates the player from `record`. False when that is refused.
    [[nodiscard]] bool Open(const std::string& major_url, const std::string& sub_url = "") {
        Player::InitParameter parameter = record;
        parameter.major_url = major_url.c_str();
        parameter.sub_url = sub_url.empty() ? nullptr : sub_url.c_str();
        _Player = Player::CreateInstance(&parameter);
        return _Player != nullptr;
    }

    /// Destroys the player, and returns how long that took.
    std::chrono::milliseconds Close() {
        const auto begin = std::chrono::steady_clock::now();
        Player::DestroyInstance(_Player);
        _Player = nullptr;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    }

    Player& operator*() const { return *_Player; }
    Player* operator->() const { return _Player; }

    /// Waits for this many further pictures with metadata. After two, the window shows what was set before the call.
    [[nodiscard]] bool WaitForPictures(size_t count = 2) const { return pictures.WaitForSize(pictures.Size() + count); }

    /// Waits until a pixel of the window has about this colour.
    [[nodiscard]] bool WaitForPixel(int x, int y, const Rgb& colour, int tolerance = 12) const {
        return WaitUntil([&] { return window->Pixel(x, y).Near(colour, tolerance); });
    }

    /// The number of the `PaintNumbered` picture that fills the window.
    int NumberInWindow() const {
        const Image image = window->Read();
        return ReadNumber(image.width, image.height, [&](int x, int y) { return image.At(x, y).green; });
    }

    /// The numbers of the pictures so far, for a clip with `NumberedMetadata`.
    std::vector<int> PictureNumbers() const {
        std::vector<int> numbers;
        for (const Metadata& metadata : pictures.All()) numbers.push_back(int{metadata.position.flight_time});
        return numbers;
    }

    /// Has every callback set; change the rest before `Open`.
    Player::InitParameter record;
    /// Runs inside the data callback; set it before `Open`.
    std::function<void()> on_picture;
    std::optional<XWindow> window;

    Reports statuses;
    Reports rtp_results;
    Recorded<Metadata> pictures;
    Recorded<int> events;
    Recorded<Captured> major_captures;
    Recorded<Captured> sub_captures;
    std::atomic<int> ends = 0;

private:
    void _BindCallbacks() {
        record.status_user = record.data_user = record.end_user = this;
        record.status_callback = [](ZELErrorCodeC code, const char* text, void* self) {
            static_cast<Host*>(self)->statuses.Add({code, text});
        };
        record.event_callback = [](int value, void* self) { static_cast<Host*>(self)->events.Add(value); };
        record.end_callback = [](void* self) { ++static_cast<Host*>(self)->ends; };
        record.data_callback = [](uint8_t* data, uint64_t size, int type, void* self) {
            Host& host = *static_cast<Host*>(self);
            if (host.on_picture) host.on_picture();
            if (const auto metadata = _Parse(data, size, type)) host.pictures.Add(*metadata);
        };

        record.rtp_result_callback = Reports::Callback;
        record.rtp_result_user = &rtp_results;
        record.capture_major_callback = record.capture_sub_callback = _OnCapture;
        record.capture_major_user = &major_captures;
        record.capture_sub_user = &sub_captures;
    }

    /// None unless the size and the type agree.
    static std::optional<Metadata> _Parse(const uint8_t* data, uint64_t size, int type) {
        auto metadata = Metadata::FromPlain({data, size});
        return metadata && metadata->Type() == type ? metadata : std::nullopt;
    }

    static void _OnCapture(uint8_t* data, uint64_t size, int type, uint8_t* pixels, int width, int height, void* list) {
        const auto metadata = _Parse(data, size, type);
        if (!metadata) return;
        const Image image{width, height, {pixels, pixels + size_t{4} * width * height}};
        static_cast<Recorded<Captured>*>(list)->Add({*metadata, image});
    }

    std::atomic<Player*> _Player = nullptr;
};

}  // namespace ZEL::Test
