#include "spatial/zel_coordinate_services.h"

#include <array>

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include "platform/owned.h"
#include "spatial/zel_known_cst.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_thread.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {
namespace {

constexpr int kEpsgCgcs2000 = 4490;
constexpr int kEpsgYellowSea1985 = 5737;
constexpr int kEpsgFirstNorthernUtm = 32601;
constexpr int kEpsgFirstSouthernUtm = 32701;
constexpr int kZoneCount = 60;
constexpr int kFirstChineseZone = 13;
constexpr int kLastChineseZone = 23;
constexpr double kFalseEasting = 500'000;

using Transform = Owned<OGRCoordinateTransformation, OGRCoordinateTransformation::DestroyCT>;

void LogFailure(OGRErr result) {
    if (result != OGRERR_NONE) LogError("gdal: %s", CPLGetLastErrorMsg());
}

OGRSpatialReference GetWgs84Srs() {
    OGRSpatialReference reference;
    LogFailure(reference.SetWellKnownGeogCS("WGS84"));
    return reference;
}

OGRSpatialReference FromEpsg(int code) {
    OGRSpatialReference reference;
    LogFailure(reference.importFromEPSG(code));
    return reference;
}

OGRSpatialReference GetCgcs2000Srs() {
    return FromEpsg(kEpsgCgcs2000);
}

OGRSpatialReference GetUtmZoneSrs(int zone, bool northern) {
    return FromEpsg((northern ? kEpsgFirstNorthernUtm : kEpsgFirstSouthernUtm) + zone - 1);
}

OGRSpatialReference GetGaussKrugerZoneSrs(int zone) {
    const int meridian = 6 * zone - 3;
    OGRSpatialReference projected = GetCgcs2000Srs();
    LogFailure(projected.SetTM(0, meridian > 180 ? meridian - 360 : meridian, 1, kFalseEasting, 0));
    const OGRSpatialReference vertical = FromEpsg(kEpsgYellowSea1985);
    OGRSpatialReference compound;
    const std::string name = Format("CGCS2000_GK_Zone_%d + Yellow Sea 1985", zone);
    LogFailure(compound.SetCompoundCS(name.c_str(), &projected, &vertical));
    return compound;
}

/// Null when GDAL finds no way.
Transform FromWgs84To(OGRSpatialReference target) {
    OGRSpatialReference source = GetWgs84Srs();
    // GDAL would otherwise take the latitude first.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return Transform(OGRCreateCoordinateTransformation(&source, &target));
}

/// Builds each transformation when it is first asked for, and again after a failure.
class TransformCache {
public:
    const Transform& GetWgs84ToCgcs2000Transform() {
        if (!_Geodetic) _Geodetic = FromWgs84To(GetCgcs2000Srs());
        return _Geodetic;
    }

    const Transform& GetWgs84ToGaussKrugerTransform(int zone) {
        Transform& transform = _GaussKruger[zone - 1];
        if (!transform) transform = FromWgs84To(GetGaussKrugerZoneSrs(zone));
        return transform;
    }

    const Transform& GetWgs84ToUtmTransform(int zone, bool northern) {
        Transform& transform = (northern ? _NorthernUtm : _SouthernUtm)[zone - 1];
        if (!transform) transform = FromWgs84To(GetUtmZoneSrs(zone, northern));
        return transform;
    }

private:
    using Zones = std::array<Transform, kZoneCount>;

    Transform _Geodetic;
    Zones _GaussKruger;
    Zones _NorthernUtm;
    Zones _SouthernUtm;
};

/// A transformation serves one thread at a time, so it is used under the cache's lock too.
Guarded<TransformCache>& Cache() {
    static auto& cache = *new Guarded<TransformCache>;
    return cache;
}

bool TransformPoint(const Transform& transform, Coordinate& point) {
    return transform && transform->Transform(1, &point.x, &point.y, &point.z);
}

}  // namespace

double GeoidUndulation(double longitude, double latitude) {
    return KnownCST::LoadGeoid().At(longitude, latitude);
}

bool TransformWgs84ToCgcs2000(Coordinate& point) {
    return Cache().With(
        [&](TransformCache& cache) { return TransformPoint(cache.GetWgs84ToCgcs2000Transform(), point); });
}

bool TransformWgs84ToGaussKruger(int zone, Coordinate& point) {
    if (zone < 1 || zone > kZoneCount) return false;
    return Cache().With(
        [&](TransformCache& cache) { return TransformPoint(cache.GetWgs84ToGaussKrugerTransform(zone), point); });
}

bool TransformWgs84ToUtm(int zone, bool northern, Coordinate& point) {
    if (zone < 1 || zone > kZoneCount) return false;
    return Cache().With(
        [&](TransformCache& cache) { return TransformPoint(cache.GetWgs84ToUtmTransform(zone, northern), point); });
}

void SetupGdalEnvironment() {
    Cache().With([](TransformCache& cache) {
        cache.GetWgs84ToCgcs2000Transform();
        for (int zone = kFirstChineseZone; zone <= kLastChineseZone; ++zone) cache.GetWgs84ToGaussKrugerTransform(zone);
    });
}

void ReleaseCoordinateCaches() {
    Cache().Set({});
}

}  // namespace ZEL
