#pragma once

namespace ZEL::Platform {

/// Whether no running adapter but the loopback has an IPv4 address.
bool HasOnlyLoopback();

}  // namespace ZEL::Platform
