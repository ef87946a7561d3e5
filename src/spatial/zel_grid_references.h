/// UTM and MGRS texts of WGS-84 positions given in degrees. Any thread may call these functions.
#pragma once

#include <string>

namespace ZEL {

/// Such as "50S 447967 4417809"; near the poles one letter stands before the polar grid's numbers.
/// A position that is not on the earth is logged and gives an empty text.
std::string FormatUtm(double latitude, double longitude);

/// Such as "50S MK 47966 17808", with `precision` digits in each number. Fails like `FormatUtm`.
std::string FormatMgrs(double latitude, double longitude, int precision);

}  // namespace ZEL
