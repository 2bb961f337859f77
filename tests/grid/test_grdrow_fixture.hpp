// Small Geosoft float grids written by the tests themselves: a 512-byte
// header (the routines under test do not read it) followed by rows of
// 4-byte reals, and the grid header record a program would build by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/grdhdr.hpp"
#include "testutil.hpp"

namespace rowfix {

inline Igr geosoft_igr(int nx, int ny, int sense = 1) {
    Igr g;
    g(1) = 2;
    g(4) = 512;
    g(5) = 4;
    g(6) = sense;
    g(7) = 2;
    g(8) = nx;
    g(9) = ny;
    g(14) = nx;
    g(15) = ny;
    return g;
}

inline Rgr geosoft_rgr(float x0, float y0, float dx, float dy) {
    Rgr r;
    r(1) = x0;
    r(3) = y0;
    r(5) = dx;
    r(6) = dy;
    r(7) = -1.0E32f;
    for (int s = 10; s <= 15; ++s) r(s) = -1.0E32f;
    return r;
}

inline std::string bytes_of(const std::vector<float>& v) {
    std::string s(v.size() * 4, '\0');
    std::memcpy(s.data(), v.data(), s.size());
    return s;
}

// Header of 512 bytes (element size 4, kind 2) and the values as stored.
inline void write_grid(const std::string& path, const std::vector<float>& stored) {
    std::string header(512, '\0');
    const std::int32_t four = 4, two = 2;
    std::memcpy(header.data(), &four, 4);
    std::memcpy(header.data() + 4, &two, 4);
    testutil::write_file(path, header + bytes_of(stored));
}

inline std::vector<float> read_floats(const std::string& path, std::size_t offset, std::size_t n) {
    const std::string all = testutil::read_file(path);
    std::vector<float> v(n);
    std::memcpy(v.data(), all.data() + offset, n * 4);
    return v;
}

}  // namespace rowfix
