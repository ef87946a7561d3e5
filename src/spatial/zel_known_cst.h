/// GDAL's set-up, and the geoid.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/mapped_file.h"

namespace ZEL {

/// The height of mean sea level above the WGS-84 ellipsoid, read from its file in place. Any thread may read it.
class GeoidGrid {
public:
    /// Opens a GTX file, which must stay as it is while the grid lives; the grid is empty, and says so in the log, when
    /// that fails.
    explicit GeoidGrid(const std::string& path);

    /// In metres; 0 outside the grid.
    double At(double longitude, double latitude) const;

private:
    bool _Read(const std::string& path);

    int _Width = 0;
    int _Height = 0;
    std::array<double, 6> _ToCell{};  ///< The inverse of the file's geotransform.
    std::optional<Platform::MappedFile> _File;
    int64_t _First = 0;       ///< Where the first row's first cell lies in the file.
    int64_t _LineOffset = 0;  ///< From a row to the next, down the grid (negative when the file stores it upwards).
    bool _Swapped = false;    ///< The file's byte order is not this machine's.
};

namespace KnownCST {

/// The EGM96 grid from the folder that "PROJ_LIB" names, or else from PROJ's own folders. Read by the first call.
const GeoidGrid& LoadGeoid();

}  // namespace KnownCST

/// Hold this to register GDAL's drivers or to open a file with them: players start side by side, and GDAL does not
/// guard the one against the other.
[[nodiscard]] std::unique_lock<std::mutex> LockGdalDrivers();

/// Load step: points GDAL at the folders "gdal/data" and "gdal/share" beside the host's executable, where they exist
/// and the host has not chosen others, and reads the geoid.
void InitKnownCstEnvironment();

}  // namespace ZEL
