/// From WGS-84 into the Chinese reference systems and UTM. Any thread may call these functions.
#pragma once

namespace ZEL {

/// Longitude and latitude in degrees, or easting and northing in metres; then the height in metres.
struct Coordinate {
    double x = 0;
    double y = 0;
    double z = 0;
};

/// The height of mean sea level above the ellipsoid, in metres; 0 where it is not known.
double GeoidUndulation(double longitude, double latitude);

/// These change the point in place and return false when they fail, which may leave it infinite.
bool TransformWgs84ToCgcs2000(Coordinate& point);
/// Into one of the 6-degree zones 1 to 60; the easting has no zone prefix. The first use of a zone outside China takes
/// some tens of milliseconds.
bool TransformWgs84ToGaussKruger(int zone, Coordinate& point);
/// Into one of the zones 1 to 60, whether or not the point lies in it.
bool TransformWgs84ToUtm(int zone, bool northern, Coordinate& point);

/// Load step: builds the transformations for China, so that the first pictures need not wait for them.
void SetupGdalEnvironment();
/// Unload step: releases all transformations.
void ReleaseCoordinateCaches();

}  // namespace ZEL
