#include "zelcommon/zel_texture_attributes.h"

namespace ZEL {
namespace {

SharedBuffer CopyOrNull(const SharedBuffer& data) {
    return HasBytes(data) ? MakeSharedBuffer(data->size(), data->data()) : nullptr;
}

}  // namespace

std::shared_ptr<TextureAttributes> TextureAttributes::Create(uint64_t index, uint64_t acquire_key, uint64_t release_key,
                                                             int64_t pts, SharedBuffer data) {
    return std::make_shared<TextureAttributes>(
        TextureAttributes{index, acquire_key, release_key, pts, std::move(data)});
}

void TextureAttributes::CopyFrom(const std::shared_ptr<TextureAttributes>& other) {
    if (!other) return;
    const SharedBuffer copy = CopyOrNull(other->data);
    *this = {other->index, other->acquire_key, other->release_key, other->pts, copy ? copy : data};
}

std::shared_ptr<TextureAttributes> TextureAttributes::Clone() const {
    return Create(index, acquire_key, release_key, pts, CopyOrNull(data));
}

}  // namespace ZEL
