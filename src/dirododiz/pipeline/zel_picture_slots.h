#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/convert.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_texture_attributes.h"
#include "zeldecoder/zel_decoder_texture.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {

/// Carries one stream's pictures from its decoding thread to the render thread, in a few slots. A slot is always in one
/// place: free, being filled, queued, or being shown. The first picture fixes their size; later ones are stretched.
class PictureSlots {
public:
    using Slot = std::shared_ptr<TextureAttributes>;
    using Texture = std::shared_ptr<Render::VTexture>;

    virtual ~PictureSlots() = default;

    /// Decoding thread: queues a picture. Without a free slot it waits if asked to, and else drops it and returns
    /// false.
    bool Put(const std::shared_ptr<Decoder::VDecoder>& decoder, const Frame& frame, bool wait);

    /// Any thread: queues a null slot, which says that the stream has stalled after the pictures before it.
    void MarkStall() { _Filled.Push(nullptr); }
    /// Any thread: no picture is queued from now on and nobody waits. Those already queued can still be taken.
    void Close();
    bool IsClosed() const { return _Filled.IsClosed(); }

    /// Render thread: the oldest slot. None when the time has passed, or when the slots are closed and drained.
    std::optional<Slot> Take() { return _Filled.Pop(); }
    std::optional<Slot> Take(std::chrono::milliseconds timeout) { return _Filled.PopFor(timeout); }
    std::optional<Slot> TryTake() { return _Filled.TryPop(); }
    /// Render thread: the picture of a slot that it holds.
    virtual Texture Open(const std::shared_ptr<Render::VRenderer>& renderer, TextureAttributes& slot) = 0;
    void GiveBack(Slot slot) { _Free.Push(std::move(slot)); }

private:
    /// Returns the number of slots.
    virtual int _Allocate(const std::shared_ptr<Decoder::VDecoder>& decoder, int width, int height) = 0;
    virtual bool _Fill(const Frame& frame, TextureAttributes& slot) = 0;

    bool _Allocated = false;
    BlockingQueue<Slot> _Free;
    BlockingQueue<Slot> _Filled;
};

/// Five textures that the decoder shares with the renderer.
class MajorSlots final : public PictureSlots {
public:
    Texture Open(const std::shared_ptr<Render::VRenderer>& renderer, TextureAttributes& slot) override;

private:
    int _Allocate(const std::shared_ptr<Decoder::VDecoder>& decoder, int width, int height) override;
    bool _Fill(const Frame& frame, TextureAttributes& slot) override;

    std::vector<std::shared_ptr<Decoder::VTexture>> _DecoderTextures;
    std::vector<Texture> _RenderTextures;
    Texture _Shown;  ///< The last that was opened.
};

/// Three pictures in memory, shown through one texture that keeps the last of them.
class SubSlots final : public PictureSlots {
public:
    Texture Open(const std::shared_ptr<Render::VRenderer>& renderer, TextureAttributes& slot) override;

private:
    int _Allocate(const std::shared_ptr<Decoder::VDecoder>& decoder, int width, int height) override;
    bool _Fill(const Frame& frame, TextureAttributes& slot) override;

    std::vector<Platform::Picture> _Pictures;
    Platform::Converter _Converter;
    Texture _Texture;
};

}  // namespace ZEL
