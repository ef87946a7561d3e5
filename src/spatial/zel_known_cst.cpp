#include "spatial/zel_known_cst.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogr_srs_api.h>

#include "platform/system/process.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

namespace fs = std::filesystem;

/// An option that names a missing folder would break GDAL for the whole process.
void OfferFolder(const char* option, const fs::path& folder) {
    std::error_code ignored;
    if (!CPLGetConfigOption(option, nullptr) && fs::is_directory(folder, ignored)) {
        CPLSetConfigOption(option, folder.c_str());
    }
}

/// Empty when no folder has the file.
std::string FindGeoidFile() {
    CPLStringList folders(OSRGetPROJSearchPaths());
    if (const char* chosen = CPLGetConfigOption("PROJ_LIB", nullptr)) folders.InsertString(0, chosen);
    for (int i = 0; i < folders.size(); ++i) {
        const fs::path file = fs::path(folders[i]) / "egm96_15.gtx";
        if (std::error_code ignored; fs::exists(file, ignored)) return file;
    }
    // Without the grid every height above the geoid is off by tens of metres, so say so once.
    LogManager::Instance()->Log(LogLevel::Warning, "geoid grid egm96_15.gtx not found; geoid heights are taken as 0");
    return {};
}

}  // namespace

GeoidGrid::GeoidGrid(const std::string& path) {
    if (!path.empty() && !_Read(path)) {
        LogManager::Instance()->Log(LogLevel::Warning, "geoid grid %s cannot be read; geoid heights are taken as 0",
                                    path.c_str());
    }
}

bool GeoidGrid::_Read(const std::string& path) {
    const auto lock = LockGdalDrivers();
    GDALRegister_GTX();
    const char* const drivers[] = {"GTX", nullptr};
    const GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER, drivers));
    if (!dataset || dataset->GetRasterCount() != 1) return false;

    double to_degrees[6];
    if (dataset->GetGeoTransform(to_degrees) != CE_None || !GDALInvGeoTransform(to_degrees, _ToCell.data())) {
        return false;
    }

    // GDAL says where the cells lie in the file, which is then read in place: the grid is large and few cells are read.
    GDALDataset::RawBinaryLayout layout;
    if (!dataset->GetRawBinaryLayout(layout) || layout.eDataType != GDT_Float32 ||
        layout.nPixelOffset != sizeof(float)) {
        return false;
    }
    const int width = dataset->GetRasterXSize();
    const int height = dataset->GetRasterYSize();
    const auto first = static_cast<int64_t>(layout.nImageOffset);
    const int64_t last = first + (height - 1) * layout.nLineOffset;
    const int64_t row_end = static_cast<int64_t>(width) * sizeof(float);
    // A dataset of one file leaves it unnamed.
    _File.emplace(layout.osRawFilename.empty() ? path : layout.osRawFilename);
    const auto size = static_cast<int64_t>(_File->Bytes().size());
    if (width < 1 || height < 1 || std::min(first, last) < 0 || std::max(first, last) + row_end > size) return false;
    _First = first;
    _LineOffset = layout.nLineOffset;
    _Swapped = layout.bLittleEndianOrder != (std::endian::native == std::endian::little);
    _Width = width;
    _Height = height;
    return true;
}

double GeoidGrid::At(double longitude, double latitude) const {
    // The halves pick the first cell whose centre lies east and south of the position.
    const double column = _ToCell[0] + longitude * _ToCell[1] + latitude * _ToCell[2] + 0.5;
    const double row = _ToCell[3] + longitude * _ToCell[4] + latitude * _ToCell[5] + 0.5;
    if (!(column > -1 && column < _Width && row > -1 && row < _Height)) return 0;
    uint32_t bits;
    const int64_t offset =
        _First + static_cast<int>(row) * _LineOffset + static_cast<int>(column) * int64_t{sizeof bits};
    std::memcpy(&bits, _File->Bytes().data() + offset, sizeof bits);
    if (_Swapped) bits = __builtin_bswap32(bits);
    return std::bit_cast<float>(bits);
}

const GeoidGrid& KnownCST::LoadGeoid() {
    // Never destroyed: a host may exit while its players still draw.
    static const GeoidGrid& grid = *new GeoidGrid(FindGeoidFile());
    return grid;
}

std::unique_lock<std::mutex> LockGdalDrivers() {
    static std::mutex mutex;
    return std::unique_lock(mutex);
}

void InitKnownCstEnvironment() {
    CPLSetConfigOption("GDAL_FILENAME_IS_UTF8", "YES");
    const fs::path gdal = fs::path(Platform::GetExecutablePath()).parent_path() / "gdal";
    OfferFolder("GDAL_DATA", gdal / "data");
    OfferFolder("GEOTIFF_CSV", gdal / "data");
    OfferFolder("PROJ_LIB", gdal / "share");
    KnownCST::LoadGeoid();
}

}  // namespace ZEL
