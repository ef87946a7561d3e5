/*
 * Moves slots in a circle between two queues: `Put` takes one from `_Free`, fills it and pushes it
 * to `_Filled`; the render thread takes it there, opens it and gives it back. `slot.index` ties a
 * slot to its picture on both sides. Major pictures stay in textures that decoder and renderer
 * share, while sub pictures are converted in memory and then go into one texture.
 */
#include "dirododiz/pipeline/zel_picture_slots.h"

#include "zelcommon/zel_thread.h"

namespace ZEL {
namespace {

constexpr int kMajorSlots = 5;
constexpr int kSubSlots = 3;

}  // namespace

bool PictureSlots::Put(const std::shared_ptr<Decoder::VDecoder>& decoder, const Frame& frame, bool wait) {
    if (!_Allocated) {
        int width = 0;
        int height = 0;
        decoder->GetFrameSize(frame, &width, &height);
        const int count = _Allocate(decoder, width, height);
        for (int index = 0; index < count; ++index) _Free.Push(TextureAttributes::Create(index));
        // Set last, so when `_Allocate` throws, the next picture tries again.
        _Allocated = true;
    }

    Slot slot = (wait ? _Free.Pop() : _Free.TryPop()).value_or(nullptr);
    if (!slot) return false;
    // Returns the slot when the fill fails or throws; a queued slot has been set to null here and
    // is left alone. The result is true even after a failed fill, as it only tells that there was
    // a slot.
    const ScopeExit free_unless_queued([&] {
        if (slot) GiveBack(slot);
    });
    if (_Fill(frame, *slot)) {
        slot->pts = frame->pts;
        slot->data = frame.Metadata();
        _Filled.Push(std::exchange(slot, nullptr));
    }
    return true;
}

void PictureSlots::Close() {
    // `_Filled` goes first: a `Put` that wakes because `_Free` has closed then finds `IsClosed`
    // true, and its caller does not report a missing slot.
    _Filled.Close();
    _Free.Close();
}

PictureSlots::Texture MajorSlots::Open(const std::shared_ptr<Render::VRenderer>& renderer, TextureAttributes& slot) {
    _RenderTextures.resize(kMajorSlots);
    Texture& texture = _RenderTextures[slot.index];
    if (!texture) texture = Render::VTexture::CreateInstance(renderer, _DecoderTextures[slot.index]->GetSharedHandle());
    texture->ProcessFromShared(slot.acquire_key, slot.release_key);
    // The picture before has been drawn. While its texture holds on to it, the decoder's next picture in that slot
    // would need a buffer of its own.
    if (_Shown && _Shown != texture) _Shown->Discard();
    _Shown = texture;
    return texture;
}

// Runs before any slot is queued. The render thread needs a slot to call `Open`, so it finds this
// vector complete.
int MajorSlots::_Allocate(const std::shared_ptr<Decoder::VDecoder>& decoder, int width, int height) {
    _DecoderTextures.resize(kMajorSlots);
    for (auto& texture : _DecoderTextures) {
        texture = Decoder::VTexture::CreateInstance(decoder, {Decoder::TextureFormat::Nv12, width, height});
    }
    return kMajorSlots;
}

bool MajorSlots::_Fill(const Frame& frame, TextureAttributes& slot) {
    return _DecoderTextures[slot.index]->UpdateFromFrame(frame, slot.acquire_key, slot.release_key);
}

PictureSlots::Texture SubSlots::Open(const std::shared_ptr<Render::VRenderer>& renderer, TextureAttributes& slot) {
    const Platform::Picture& picture = _Pictures[slot.index];
    // Made once, which is enough because `_Allocate` gives all the pictures one size.
    if (!_Texture) {
        _Texture = Render::VTexture::CreateInstance(
            renderer,
            {Render::PixelFormat::IYUV, Render::VTextureAccess::STREAMING, picture.Width(), picture.Height()});
    }
    _Texture->CopyFromResource(picture);
    return _Texture;
}

int SubSlots::_Allocate(const std::shared_ptr<Decoder::VDecoder>& /*decoder*/, int width, int height) {
    _Pictures.assign(kSubSlots, Platform::Picture(Platform::PixelFormat::I420, width, height));
    return kSubSlots;
}

bool SubSlots::_Fill(const Frame& frame, TextureAttributes& slot) {
    return _Converter.Convert(*frame.Get(), _Pictures[slot.index].Overwrite());
}

}  // namespace ZEL
