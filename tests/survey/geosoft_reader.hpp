// A Geosoft binary grid of 32-bit reals read back for the tests: counts, row
// order, spacings, origin and the values, bottom row first.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testutil.hpp"

namespace testgrid {

struct Grid {
    std::int32_t nc = 0, nr = 0, order = 0;
    double dx = 0, dy = 0, x0 = 0, y0 = 0;
    std::vector<float> z;  // bottom row first
    // Value of a node by column and row (0-based).
    float node(int col, int row) const { return z[static_cast<std::size_t>(row * nc + col)]; }
    // Value at the node nearest to (x, y); NaN outside the grid.
    float at(double x, double y) const {
        const long c = std::lround((x - x0) / dx), r = std::lround((y - y0) / dy);
        if (c < 0 || r < 0 || c >= nc || r >= nr) return std::nanf("");
        return node(static_cast<int>(c), static_cast<int>(r));
    }
};

inline Grid read_grid(const std::string& path) {
    const std::string b = testutil::read_file(path);
    Grid g;
    if (b.size() < 512) return g;
    std::memcpy(&g.nc, b.data() + 8, 4);
    std::memcpy(&g.nr, b.data() + 12, 4);
    std::memcpy(&g.order, b.data() + 16, 4);
    std::memcpy(&g.dx, b.data() + 20, 8);
    std::memcpy(&g.dy, b.data() + 28, 8);
    std::memcpy(&g.x0, b.data() + 36, 8);
    std::memcpy(&g.y0, b.data() + 44, 8);
    g.z.resize((b.size() - 512) / 4);
    std::memcpy(g.z.data(), b.data() + 512, g.z.size() * 4);
    return g;
}

}  // namespace testgrid
