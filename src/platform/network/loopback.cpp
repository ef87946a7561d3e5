/*
 * Walks the interface list and answers false at the first running IPv4 entry that is not the
 * loopback; a list that cannot be read also gives false.
 */
#include "platform/network/loopback.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "platform/owned.h"

namespace ZEL::Platform {

bool HasOnlyLoopback() {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) return false;
    const Owned<ifaddrs, freeifaddrs> list(first);
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        const bool usable = (entry->ifa_flags & (IFF_RUNNING | IFF_LOOPBACK)) == IFF_RUNNING;
        // An interface without an address has a null `ifa_addr`.
        if (usable && entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) return false;
    }
    return true;
}

}  // namespace ZEL::Platform
