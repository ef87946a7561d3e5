#pragma once

#include <string>

#include <zel/export.h>

/// Process-wide paths. Both are "." until set, are stored as given, and may be used from any thread.
namespace ZEL::Config {

/// The folder under which the engine creates "log", "snapshot" and "video", making it and the folders above it when
/// they are missing. A live player tells its `status_callback`, once for its recording and once for its snapshots, when
/// a folder or file there cannot be made or written. The log file's place is fixed by the first line logged, which may
/// come while the library loads.
ZEL_API void SetOutPath(std::string path);
ZEL_API std::string GetOutPath();

/// Kept for the host and its plugins; the engine does not read it.
ZEL_API void SetConfigPath(std::string path);
ZEL_API std::string GetConfigPath();

}  // namespace ZEL::Config
