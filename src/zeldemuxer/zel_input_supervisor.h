#pragma once

#include <memory>
#include <string>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL::Demuxer {

/// A manager's way of keeping one class of input open. Any thread may call it.
class InputSupervisor {
public:
    virtual ~InputSupervisor() = default;

    /// Blocks until the input is open or `Stop` is called. Throws when it cannot be opened.
    virtual void Start() = 0;
    virtual void Stop() = 0;

    /// The demuxer that the consumer reads; null while there is none.
    virtual std::shared_ptr<VDemuxer> Active() const = 0;

    virtual void SwitchAdapter(const std::string& /*address*/) {}
};

}  // namespace ZEL::Demuxer
