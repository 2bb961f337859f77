// Grid files for the rotation tests: written with a chosen element size and
// row order, read back bottom row first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "minc/test_geoout_files.hpp"
#include "platform/system.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace rotfiles {

// The rotation routines pause 10 ms after every row; the tests switch it off.
inline const seams::NoPausesForTesting kNoPause;

using geofiles::kBlank;

// values: nc x nr, bottom row first. es 2 stores them as 16-bit integers.
inline void write_grid(const std::string& name, int nc, int nr, const std::vector<float>& values, int es = 4,
                       int indir = 1) {
    geosoft::Header h = geosoft::system_header(nc, nr, indir, 1, 1, 0, 0, 0, 0);
    h.element_size = es;
    const auto bytes = geosoft::serialise(h);
    std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (int r = 0; r < nr; ++r) {
        const int row = indir == 1 ? r : nr - 1 - r;
        for (int c = 0; c < nc; ++c) {
            const float v = values[static_cast<std::size_t>(row) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(c)];
            if (es == 2) {
                const auto i = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
                s += static_cast<char>(i & 0xff);
                s += static_cast<char>(i >> 8);
            } else {
                char b[4];
                std::memcpy(b, &v, 4);
                s.append(b, 4);
            }
        }
    }
    testutil::write_file(name, s);
}

struct Grid {
    std::string bytes;
    int es = 0, kind = 0, nc = 0, nr = 0, code = 0;
    std::vector<float> v;  // bottom row first; 16-bit values as floats
    float at(int c, int r) const { return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(c)]; }
};

// The grid the bytes of a grid file hold.
inline Grid grid_of(std::string bytes) {
    Grid g;
    g.bytes = std::move(bytes);
    if (g.bytes.size() < 512) return g;
    g.es = geofiles::i32(g.bytes, 0);
    g.kind = geofiles::i32(g.bytes, 4);
    g.nc = geofiles::i32(g.bytes, 8);
    g.nr = geofiles::i32(g.bytes, 12);
    g.code = geofiles::i32(g.bytes, 16);
    const std::size_t n = static_cast<std::size_t>(g.nc) * static_cast<std::size_t>(g.nr);
    if (g.bytes.size() != 512 + n * static_cast<std::size_t>(g.es)) return g;
    g.v.resize(n);
    for (int r = 0; r < g.nr; ++r) {
        const int stored = g.code == 1 ? r : g.nr - 1 - r;
        for (int c = 0; c < g.nc; ++c) {
            const std::size_t at = 512 + (static_cast<std::size_t>(stored) * static_cast<std::size_t>(g.nc) + static_cast<std::size_t>(c)) * static_cast<std::size_t>(g.es);
            float v = 0;
            if (g.es == 2) {
                const auto lo = static_cast<unsigned char>(g.bytes[at]), hi = static_cast<unsigned char>(g.bytes[at + 1]);
                v = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8)));
            } else {
                v = geofiles::f32(g.bytes, at);
            }
            g.v[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.nc) + static_cast<std::size_t>(c)] = v;
        }
    }
    return g;
}

inline Grid read_grid(const std::string& name) { return grid_of(testutil::read_file(name)); }

}  // namespace rotfiles
