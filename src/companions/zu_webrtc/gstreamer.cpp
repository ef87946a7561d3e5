#include "companions/zu_webrtc/gstreamer.h"

#include "companions/zu_webrtc/failure.h"

namespace ZEL::Rtc {
namespace {

/// What webrtcbin makes for itself, and only warns about when it is missing.
constexpr const char* kHiddenElements[] = {"nicesrc", "dtlssrtpenc", "srtpenc", "sctpenc", "rtpbin"};

}  // namespace

void StartGstreamer() {
    if (const std::string problem = Platform::Gst::StartGstreamer(kHiddenElements); !problem.empty()) {
        throw Failure(ENOPKG, problem);
    }
}

}  // namespace ZEL::Rtc
