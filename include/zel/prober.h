#pragma once

#include <cstdint>
#include <memory>

#include <zel/export.h>

namespace ZEL {

namespace Demuxer {
class VProbe;
}

/// Tells the duration and the bit rate of a media file or URL without playing it. The input stays open until the
/// host deletes the prober. Probers on different threads do not affect each other.
class ZEL_API VProber {
public:
    /// Opens and examines the input, and blocks for as long as that takes: on a silent network source, for ever.
    /// Null, with a line in the log, when the input cannot be opened or has no video.
    static VProber* CreateInstance(const char* url);
    ~VProber();
    VProber(const VProber&) = delete;
    VProber& operator=(const VProber&) = delete;

    /// In whole seconds; 0 when the input states none.
    int64_t GetDuration();
    /// In bits per second; 2500000 when the input states none.
    int64_t GetBitrate();

private:
    explicit VProber(const char* url);

    std::unique_ptr<Demuxer::VProbe> _Probe;
};

}  // namespace ZEL
