/*
 * Holds two process-wide paths that start as the current directory, in one object made on first
 * use. Getters return copies, so callers never hold a reference into the guarded strings.
 */
#include <zel/config.h>

#include "zelcommon/zel_thread.h"

namespace ZEL::Config {
namespace {

struct Paths {
    Guarded<std::string> out{"."};
    Guarded<std::string> config{"."};
};

/// Never destroyed, like the log that reads it.
Paths& ThePaths() {
    static auto& paths = *new Paths;
    return paths;
}

}  // namespace

void SetOutPath(std::string path) {
    ThePaths().out.Set(std::move(path));
}

std::string GetOutPath() {
    return ThePaths().out.Get();
}

void SetConfigPath(std::string path) {
    ThePaths().config.Set(std::move(path));
}

std::string GetConfigPath() {
    return ThePaths().config.Get();
}

}  // namespace ZEL::Config
