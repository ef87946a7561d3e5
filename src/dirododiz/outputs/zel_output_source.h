#pragma once

#include <memory>
#include <string>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL {

class TexturePool;

/// What a player can pass on, at one moment.
struct OutputSource {
    enum class Kind { Live, Playback };

    Kind kind = Kind::Live;
    int device_index = 0;
    std::shared_ptr<TexturePool> pool;  ///< The composed pictures, stamped in the major stream's time base.
    std::string major_url;
    std::string sub_url;
    Demuxer::StreamParameters major;  ///< The defaults while the input is not open.
    Demuxer::StreamParameters sub;
};

}  // namespace ZEL
