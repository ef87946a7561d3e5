/*
 * Hands out buffers that are mapped here and attached at the display. Allocate takes an idle
 * segment of exactly the wanted size or has _Create make one, and the deleter of the returned
 * pointer only marks the segment idle again. Find turns a buffer's address back into the id that
 * requests to the display need.
 */
#include "platform/window/shared_memory.h"

#include <algorithm>
#include <atomic>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

namespace ZEL::Platform {
namespace {

/// The memory travels as a descriptor, which only a local socket can carry.
bool CanShare(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // If this fails, the family stays zero and nothing is shared.
    getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family != AF_UNIX) return false;
    const auto* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    return extension && extension->present;
}

}  // namespace

struct SharedMemory::Segment {
    Segment(void* mapped, size_t length, xcb_shm_seg_t name)
        : bytes(static_cast<uint8_t*>(mapped)), size(length), id(name) {}
    ~Segment() { munmap(bytes, size); }

    uint8_t* const bytes;
    const size_t size;
    const xcb_shm_seg_t id;
    // Atomic because a buffer may be released on another thread.
    std::atomic<bool> in_use = false;
};

SharedMemory::SharedMemory(xcb_connection_t* connection) : _Connection(connection), _Enabled(CanShare(connection)) {}

std::shared_ptr<uint8_t> SharedMemory::Allocate(size_t size) {
    if (!_Enabled) return nullptr;
    const auto idle = std::ranges::find_if(_Segments, [&](auto& one) { return one->size == size && !one->in_use; });
    const auto segment = idle != _Segments.end() ? *idle : _Create(size);
    if (!segment) return nullptr;
    segment->in_use = true;
    // The deleter holds the segment as well, so the mapping outlasts this object for as long as
    // the buffer is held.
    return {segment->bytes, [segment](uint8_t*) { segment->in_use = false; }};
}

std::optional<uint32_t> SharedMemory::Find(const uint8_t* buffer) const {
    const auto segment = std::ranges::find_if(_Segments, [&](auto& one) { return one->bytes == buffer; });
    if (!_Enabled || segment == _Segments.end()) return std::nullopt;
    return (*segment)->id;
}

std::shared_ptr<SharedMemory::Segment> SharedMemory::_Create(size_t size) {
    // No idle segment had the wanted size, as after a resize, so the idle ones are let go before
    // another is added.
    _DropIdle();
    const int file = memfd_create("picture", MFD_CLOEXEC);
    if (file < 0) return nullptr;
    // Stays like this when ftruncate fails, so that both failures leave by the same way and close
    // the file.
    void* mapped = MAP_FAILED;
    if (ftruncate(file, size) == 0) mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        close(file);
        return nullptr;
    }

    const xcb_shm_seg_t id = xcb_generate_id(_Connection);
    xcb_shm_attach_fd(_Connection, id, file, /*read_only=*/1);  // closes the descriptor, whatever happens
    xcb_flush(_Connection);
    return _Segments.emplace_back(std::make_shared<Segment>(mapped, size, id));
}

void SharedMemory::_DropIdle() {
    std::erase_if(_Segments, [this](const auto& segment) {
        if (segment->in_use) return false;
        // Only queued here; the flush in _Create sends it.
        xcb_shm_detach(_Connection, segment->id);
        return true;
    });
}

}  // namespace ZEL::Platform
