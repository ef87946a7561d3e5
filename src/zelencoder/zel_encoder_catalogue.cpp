/*
 * Builds, once per process, a list of the encoders that the machine's graphics adapters offer, and
 * finds in it the one that fits a wanted vendor and adapter.
 */
#include "zelencoder/zel_encoder_catalogue.h"

#include "platform/codec/transform.h"
#include "zelcommon/zel_log.h"

namespace ZEL::Encoder {
namespace {

struct TransformNames {
    const char* id;
    const char* type_name;
};

/// By `Vendor`.
constexpr TransformNames kTransforms[] = {
    {"mf_h264_software", "Software"},
    {"mf_h264_qsv", "Quicksync"},
    {"mf_h264_nvenc", "NVENC"},
    {"mf_h264_vce", "AMD VCE"},
};

}  // namespace

const MFInititlizer& MFInititlizer::Instance() {
    // Never deleted, so descriptors that `Select` returns from it stay valid even during static
    // destruction. Adapters are listed only at the first call.
    static const auto& instance = *new MFInititlizer(Platform::GraphicsAdapters());
    return instance;
}

MFInititlizer::MFInititlizer(const std::vector<Platform::GraphicsAdapter>& adapters) {
    for (const auto& adapter : adapters) {
        const Vendor vendor = adapter.vendor;
        if (vendor == Vendor::Generic || !Platform::HasTransform(adapter.render_node)) continue;

        // The vendor's value is the index, so the table's order must follow the enumerators.
        const TransformNames& names = kTransforms[static_cast<size_t>(vendor)];
        LogInfo("------>>>Id: %s", names.id);
        _Encoders.push_back({names.id, names.type_name, vendor, adapter.render_node});
    }
}

const MF::EncoderDescriptor* MFInititlizer::Select(Vendor vendor, const Platform::GraphicsAdapter& adapter) const {
    for (const auto& encoder : _Encoders) {
        LogInfo("---->>encoder name: %s", encoder.id);
        if (encoder.vendor != vendor) continue;
        // A software encoder fits whatever the adapter; others must be on the same render node,
        // which tells apart two cards of one vendor.
        if (vendor == Vendor::Software || encoder.render_node == adapter.render_node) return &encoder;
    }
    return nullptr;
}

}  // namespace ZEL::Encoder
