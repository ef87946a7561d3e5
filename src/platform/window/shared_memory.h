#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace ZEL::Platform {

/// Buffers that the display can read too, so that showing one sends no pixels. They are recycled.
class SharedMemory {
public:
    /// The connection must outlive this object; the buffers may outlive both, on any thread.
    explicit SharedMemory(xcb_connection_t* connection);

    /// Null when the display cannot share memory with this process.
    std::shared_ptr<uint8_t> Allocate(size_t size);
    /// The display's name for one of our buffers; none for any other address.
    std::optional<uint32_t> Find(const uint8_t* buffer) const;

    bool IsEnabled() const { return _Enabled; }
    /// For a display that turns out to refuse the buffers.
    void Disable() { _Enabled = false; }

private:
    struct Segment;

    std::shared_ptr<Segment> _Create(size_t size);
    void _DropIdle();

    xcb_connection_t* const _Connection;
    bool _Enabled;
    std::vector<std::shared_ptr<Segment>> _Segments;
};

}  // namespace ZEL::Platform
