#include "dirododiz/display/zel_texture_pool.h"

#include "dirododiz/display/zel_layout.h"

namespace ZEL {

void TexturePool::Allocate(const std::shared_ptr<Render::VRenderer>& renderer) {
    std::vector<uint64_t> handles;
    for (int index = 0; index < kSize; ++index) {
        _Textures.push_back(Render::VTexture::CreateInstance(
            renderer, {Render::PixelFormat::BGRA, Render::VTextureAccess::TARGET_SHARED, kCanvas.w, kCanvas.h}));
        handles.push_back(_Textures.back()->GetSharedHandle());
        _Free.Push(TextureAttributes::Create(index));
    }
    _Handles.Set(std::move(handles));
}

TexturePool::Record TexturePool::TakeFree() {
    Record record = _Free.Pop().value_or(nullptr);
    return _Free.IsClosed() ? nullptr : record;
}

TexturePool::Record TexturePool::TakeFree(std::chrono::milliseconds timeout) {
    Record record = _Free.PopFor(timeout).value_or(nullptr);
    return _Free.IsClosed() ? nullptr : record;
}

void TexturePool::Submit(Record record, int64_t pts, SharedBuffer metadata) {
    std::lock_guard lock(_SwitchMutex);
    if (!_Active) {
        // Drawing into the same texture again keeps its pixels in the processor's cache.
        _Free.PushFront(std::move(record));
        return;
    }
    Texture(record)->CopyToShared(record->acquire_key, record->release_key);
    record->pts = pts;
    record->data = std::move(metadata);
    _Queued.Push(std::move(record));
}

void TexturePool::SetActive(bool active) {
    std::lock_guard lock(_SwitchMutex);
    if (_Active.exchange(active) == active) return;
    for (Record& record : _Queued.TakeAll()) ReturnEncodeFrame(std::move(record));
    if (!active) _Queued.Push(nullptr);
}

TexturePool::Record TexturePool::TakeEncodeFrame(std::chrono::milliseconds timeout) {
    return _Queued.PopFor(timeout).value_or(nullptr);
}

void TexturePool::ReturnEncodeFrame(Record record) {
    if (record) _Free.Push(std::move(record));
}

void TexturePool::Close() {
    _Free.Close();
    _Queued.Push(nullptr);
}

}  // namespace ZEL
