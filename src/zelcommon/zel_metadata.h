/// The metadata library in the engine's own types.
#pragma once

#include <span>
#include <string_view>

#include "companions/zu_meta_data_processing/zu_meta_data_processing.h"
#include "zelcommon/zel_media.h"

namespace ZEL {

/// The metadata bytes in a packet's SEI. Null when it has none, or when the codec is neither H.264 nor HEVC.
SharedBuffer ParseSeiMetadata(std::span<const uint8_t> packet, AVCodecID codec);

/// The H.264 SEI unit, start code included, that carries these metadata bytes. Empty when there are none.
std::vector<uint8_t> AssembleSei(const SharedBuffer& metadata);

/// One picture's metadata as hosts receive it.
struct PlainMetadata {
    SharedBuffer records;  ///< Never null; empty when the picture has no valid metadata.
    int type = 0;
};

/// Keeps the latest records of one stream. One thread at a time uses it.
class MetadataProcessor {
public:
    MetadataProcessor();

    void SetUavId(std::string_view id);

    /// Checks a picture's metadata bytes and takes them in. Null or damaged bytes leave the records as they were.
    PlainMetadata Update(const SharedBuffer& metadata);

    /// Each is null until such a record has come, and changes with the next update.
    const ExternalUseParameter* ExternalUse() const;
    const FramePosRecord* FramePos() const;
    const MetaDataBasicRecord* MetaDataBasic() const;

private:
    Owned<zu_meta_data_processor, zu_meta_data_processor_destroy> _Handle;
};

}  // namespace ZEL
