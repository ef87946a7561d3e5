#pragma once

#include <string>
#include <vector>

#include "platform/graphics/adapters.h"
#include "zelencoder/zel_encoder_video.h"

namespace ZEL::Encoder {

namespace MF {

/// One H.264 transform of this machine.
struct EncoderDescriptor {
    const char* id;
    const char* type_name;
    Vendor vendor;
    std::string render_node;  ///< Empty for the software transform.
};

}  // namespace MF

/// The transforms that can be created, in the order of their adapters, which ends with the software transform.
class MFInititlizer {
public:
    /// The process's list, made on first use.
    static const MFInititlizer& Instance();

    explicit MFInititlizer(const std::vector<Platform::GraphicsAdapter>& adapters);

    /// The vendor's transform on this adapter, or the software transform for that vendor; null when there is none.
    const MF::EncoderDescriptor* Select(Vendor vendor, const Platform::GraphicsAdapter& adapter) const;

private:
    std::vector<MF::EncoderDescriptor> _Encoders;
};

}  // namespace ZEL::Encoder
