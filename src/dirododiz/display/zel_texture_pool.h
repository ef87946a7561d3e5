#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_texture_attributes.h"
#include "zelcommon/zel_thread.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {

/// Five shared canvases that circulate between the thread that draws and an encoder. Each travels as a record, which is
/// always in one place: free, being drawn, queued for encoding, or with the encoder.
class TexturePool {
public:
    using Record = std::shared_ptr<TextureAttributes>;

    static constexpr int kSize = 5;

    // The drawing thread's side.

    /// Call once, before the other operations of this side.
    void Allocate(const std::shared_ptr<Render::VRenderer>& renderer);
    /// Waits until the encoder has given a record back. Null once the pool is closed, or when the time has passed.
    Record TakeFree();
    Record TakeFree(std::chrono::milliseconds timeout);
    /// A render target of the canvas's size.
    const std::shared_ptr<Render::VTexture>& Texture(const Record& record) const { return _Textures[record->index]; }
    /// Queues the finished canvas with its time stamp and metadata bytes while the pool is active; else frees it.
    void Submit(Record record, int64_t pts, SharedBuffer metadata);

    // The encoder's side, for any thread.

    /// The textures' shared handles by record index; empty until they are allocated.
    std::vector<uint64_t> Handles() const { return _Handles.Get(); }
    /// The pool starts inactive. Switching it off frees what is queued.
    void SetActive(bool active);
    bool IsActive() const { return _Active; }
    /// The oldest queued record. Null when the time has passed, and early, once, after `SetActive(false)` or `Close`.
    Record TakeEncodeFrame(std::chrono::milliseconds timeout);
    /// Every record taken must come back, or drawing stops.
    void ReturnEncodeFrame(Record record);

    /// Ends the waits of both sides. What is queued can still be taken. Any thread may call it, repeatedly.
    void Close();

private:
    std::vector<std::shared_ptr<Render::VTexture>> _Textures;
    Guarded<std::vector<uint64_t>> _Handles;
    BlockingQueue<Record> _Free;
    BlockingQueue<Record> _Queued;  ///< A null record only wakes the encoder.
    std::mutex _SwitchMutex;        ///< Nothing is queued after the switch has gone off.
    std::atomic<bool> _Active = false;
};

}  // namespace ZEL
