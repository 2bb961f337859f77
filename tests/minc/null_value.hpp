// The null value of the IP programs' points and grids (the gridder's DVAL),
// shared by the gridder's tests; N is short for the case tables.
#pragma once

namespace minctest {

inline constexpr float N = -99999.0f;

}  // namespace minctest
