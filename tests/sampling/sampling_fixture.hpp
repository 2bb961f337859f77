// Grids for the sampling tests: values of a function at the nodes of a
// frame, written as Geosoft float grids, and the records the header reader
// would fill for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "grid/grdhdr.hpp"
#include "grid/test_grdrow_fixture.hpp"

namespace sampfix {

// The grids' blank value; B is short for the tables of values.
inline constexpr float B = -1.0E32f;

struct Frame {
    int nx, ny;
    float x0, y0, dx, dy;
    float x(int i) const { return x0 + static_cast<float>(i) * dx; }
    float y(int j) const { return y0 + static_cast<float>(j) * dy; }
};

// The record of a Geosoft float grid of frame f: IGR(6) row order, counts
// and their copies, extents and spacings and their copies, blank -1.0E32.
inline Igr record_igr(const Frame& f, int sense = 1) { return rowfix::geosoft_igr(f.nx, f.ny, sense); }
inline Rgr record_rgr(const Frame& f) {
    Rgr r = rowfix::geosoft_rgr(f.x0, f.y0, f.dx, f.dy);
    r(2) = f.x(f.nx - 1);
    r(4) = f.y(f.ny - 1);
    for (int k = 0; k < 6; ++k) r(17 + k) = r(1 + k);
    return r;
}

// Values by node (i, j), rows from the south, in file order for the row
// order 'sense' (1 bottom row first, -2 top row first).
inline std::vector<float> stored(const Frame& f, const std::function<float(int, int)>& z, int sense = 1) {
    std::vector<float> v;
    for (int s = 0; s < f.ny; ++s) {
        const int j = sense == -2 ? f.ny - 1 - s : s;
        for (int i = 0; i < f.nx; ++i) v.push_back(z(i, j));
    }
    return v;
}

inline void write(const std::string& path, const Frame& f, const std::vector<float>& values, int sense = 1) {
    rowfix::write_geosoft(path, values, f.nx, f.ny, sense);
}

}  // namespace sampfix
