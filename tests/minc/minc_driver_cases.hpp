// Fixtures of the gridding driver's tests: a grid geometry with a smooth
// surface sampled on every node, point files, grids read back bottom row
// first, the work files left in a folder, and a sparse four-point case.
#pragma once

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "minc/minc.hpp"
#include "testutil.hpp"

namespace driver_cases {

namespace fs = std::filesystem;
using testutil::TempDir;

struct Geometry {
    float x0 = 100.0f, y0 = 200.0f, dx = 2.0f, dy = 2.0f;
    int nc = 40, nr = 30;
};

inline float surface(float x, float y) { return 3.0f + std::sin(x / 40.0f) + std::cos(y / 30.0f); }

// One point on every node (x, y, two channels: a constant and the surface).
inline std::vector<float> node_points(const Geometry& g) {
    std::vector<float> p;
    for (int j = 0; j < g.nr; ++j)
        for (int i = 0; i < g.nc; ++i) {
            const float x = g.x0 + g.dx * static_cast<float>(i), y = g.y0 + g.dy * static_cast<float>(j);
            p.insert(p.end(), {x, y, 7.0f, surface(x, y)});
        }
    return p;
}

inline void write_points(const std::string& name, const std::vector<float>& p) {
    testutil::write_file(name, std::string(reinterpret_cast<const char*>(p.data()), p.size() * 4));
}

// Grid values after the 512-byte header, bottom row first whatever the order.
inline std::vector<float> read_grid(const std::string& name, int nc, int nr, bool bottom_first) {
    const std::string bytes = testutil::read_file(name);
    std::vector<float> v(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr));
    if (bytes.size() != 512 + v.size() * 4) return {};
    std::memcpy(v.data(), bytes.data() + 512, v.size() * 4);
    if (bottom_first) return v;
    std::vector<float> flipped(v.size());
    for (int r = 0; r < nr; ++r)
        std::memcpy(&flipped[static_cast<std::size_t>(r) * static_cast<std::size_t>(nc)],
                    &v[static_cast<std::size_t>(nr - 1 - r) * static_cast<std::size_t>(nc)], static_cast<std::size_t>(nc) * 4);
    return flipped;
}

inline std::vector<std::string> work_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.find("~minc") == 0) out.push_back(n);
    }
    return out;
}

struct Sparse {
    TempDir dir;
    Geometry g;
    std::string pts = dir.file("pts.dat");
    std::string out = dir.file("grid.grd");
    // Four points in the lower-left corner of a 60 x 50 grid.
    Sparse() {
        g.nc = 60;
        g.nr = 50;
        write_points(pts, {110, 210, 1, 1, 114, 210, 1, 2, 110, 214, 1, 3, 114, 214, 1, 4});
    }
    int run(float radius, int ierr_in = 0, float rot = 0.0f) {
        float dmin = 0, dmax = 0;
        int ierr = ierr_in;
        MINC(out, g.x0, g.y0, g.dx, g.dy, g.nc, g.nr, radius, pts, 2, -99999.0f, 2, 0, 1, dmin, dmax, rot, ierr);
        return ierr;
    }
    int blanks() {
        const auto v = read_grid(out, g.nc, g.nr, true);
        int n = 0;
        for (float x : v) n += x <= -1e31f;
        return v.empty() ? -1 : n;
    }
};

}  // namespace driver_cases
