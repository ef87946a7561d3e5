/// GDAL's set-up, and the geoid.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace ZEL {

/// The height of mean sea level above the WGS-84 ellipsoid. Held in memory, so any thread may read it.
class GeoidGrid {
public:
    /// Reads a GTX file; the grid is empty when that fails.
    explicit GeoidGrid(const std::string& path);

    /// In metres; 0 outside the grid.
    double At(double longitude, double latitude) const;

private:
    int _Width = 0;
    int _Height = 0;
    std::array<double, 6> _ToCell{};  ///< The inverse of the file's geotransform.
    std::vector<float> _Cells;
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
