// Opening of the Geosoft float grids that the sampling routines read and
// write, with the status codes they share.
#pragma once

#include <cstdint>
#include <string>

#include "grid/grdrow.hpp"
#include "platform/file.hpp"

namespace sampling {

inline constexpr int kCannotOpen = -2;   // the file cannot be opened (or created)
inline constexpr int kNotFloatGrid = -3;  // not uncompressed 4-byte reals of the expected size
inline constexpr int kReadFailed = -4;

// Opens 'name' and checks, from its own header and its length, that it is a
// Geosoft grid of uncompressed 4-byte reals stored by rows with ncols values
// in each of nrows rows. 0, kCannotOpen or kNotFloatGrid.
int open_float_grid(grdrow::FloatRows& grid, const std::string& name, plat::Access access, std::int64_t ncols,
                    std::int64_t nrows);

}  // namespace sampling
