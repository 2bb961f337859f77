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

// The record that meshslice and ipmslice build by hand before masking a grid
// they have just written: IGR(6) = 1, IGR(8), IGR(9), RGR(1), RGR(3), RGR(5),
// RGR(6) and RGR(7) = -1.0E32, every other slot 0.
inline Igr hand_built_igr(int nx, int ny) {
    Igr g;
    g(6) = 1;
    g(8) = nx;
    g(9) = ny;
    return g;
}

// The record the header reader fills for a Geosoft grid of 4-byte reals.
inline Igr geosoft_igr(int nx, int ny, int sense = 1) {
    Igr g = hand_built_igr(nx, ny);
    g(1) = 2;
    g(4) = 512;
    g(5) = 4;
    g(6) = sense;
    g(7) = 2;
    g(14) = nx;
    g(15) = ny;
    return g;
}

inline Rgr hand_built_rgr(float x0, float y0, float dx, float dy) {
    Rgr r;
    r(1) = x0;
    r(3) = y0;
    r(5) = dx;
    r(6) = dy;
    r(7) = -1.0E32f;
    return r;
}

// The same with the statistics slots RGR(10) to RGR(15) at -1.0E32, as the
// header reader leaves them for a grid without a stored range.
inline Rgr geosoft_rgr(float x0, float y0, float dx, float dy) {
    Rgr r = hand_built_rgr(x0, y0, dx, dy);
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

// A full Geosoft header as the grid writer stores it: element size 4, value
// kind 2, nx values per stored line, ny lines, the scan sense, spacings of 1,
// origin 0, multiplier 1; then the values as stored. 'element' and 'kind'
// may be changed to describe grids the routines must refuse.
inline void write_geosoft(const std::string& path, const std::vector<float>& stored, std::int32_t nx,
                          std::int32_t ny, std::int32_t sense = 1, std::int32_t element = 4,
                          std::int32_t kind = 2) {
    std::string header(512, '\0');
    const std::int32_t ints[5] = {element, kind, nx, ny, sense};
    std::memcpy(header.data(), ints, sizeof ints);
    const double one = 1.0;
    std::memcpy(header.data() + 20, &one, 8);  // spacing along a line
    std::memcpy(header.data() + 28, &one, 8);  // spacing between lines
    std::memcpy(header.data() + 68, &one, 8);  // multiplier
    testutil::write_file(path, header + bytes_of(stored));
}

inline std::vector<float> read_floats(const std::string& path, std::size_t offset, std::size_t n) {
    const std::string all = testutil::read_file(path);
    std::vector<float> v(n);
    std::memcpy(v.data(), all.data() + offset, n * 4);
    return v;
}

}  // namespace rowfix
