// Builds converted grids (512-byte header, rows of little-endian floats, top
// row first) for the contour tests.
#pragma once

#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "testutil.hpp"

namespace contourtest {

// The grids' blank value; B is short for the tables of values.
inline constexpr float B = -1.0e32f;

// ROWS[0] is the top row; every row has the same length.
inline void write_converted_grid(const std::string& path, const std::vector<std::vector<float>>& rows) {
    const int nx = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    const int ny = static_cast<int>(rows.size());
    const geosoft::Header h = geosoft::system_header(nx, ny, -2, 1.0, 1.0, 0.0, 0.0, 0.0f, 0.0f);
    const geosoft::HeaderBytes head = geosoft::serialise(h);
    std::string bytes(head.begin(), head.end());
    for (const auto& row : rows) {
        std::vector<float> v = row;
        geosoft::floats_to_file(v);
        bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
    }
    testutil::write_file(path, bytes);
}

}  // namespace contourtest
