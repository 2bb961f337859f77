// Grid conversion tests: input files built in memory (Geosoft binary, GXF,
// CHARGRID), the conversion run on them and its output read back.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "contour/grdrdg.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace grdrdgtest {

using Grid = std::vector<std::vector<float>>;  // top row first

// Blank value passed as the last two arguments of system_header here and set as rgr(7) by Hand.
inline constexpr float B = -1.0e32f;

// A Geosoft binary grid whose stored lines are given as they lie in the file.
inline std::string geosoft_file(int element, int sense, int line_length, int lines, double d_along,
                                double d_across, double x0, double y0, const std::vector<float>& stored,
                                double base = 0.0, double mult = 1.0) {
    geosoft::Header h = geosoft::system_header(line_length, lines, sense, d_along, d_across, x0, y0, B, B);
    h.element_size = element;
    // An element size of 4 is marked kind 2 and written below as raw float bits. Every other size
    // is marked kind 1 and written as two-byte signed integers, whatever its value.
    h.value_kind = element == 4 ? 2 : 1;
    h.base = base;
    h.multiplier = mult;
    const auto head = geosoft::serialise(h);
    std::string bytes(head.begin(), head.end());
    for (float v : stored) {
        if (element == 4) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            // Bytes go out low first from the bit pattern, so the file is little-endian on any
            // host: 1.0f, with bits 0x3F800000, becomes 00 00 80 3F.
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
        } else {
            // The cast drops the fraction, so 12.5 is stored as 12 (bytes 0C 00).
            const auto i = static_cast<std::int16_t>(v);
            bytes.push_back(static_cast<char>(i & 0xFF));
            bytes.push_back(static_cast<char>((i >> 8) & 0xFF));
        }
    }
    return bytes;
}

// header_status comes from GRDRDH_ISOLINE and status from GRDRDG. If the header read fails or the
// output is under 512 bytes, have_output stays false and rows stays empty.
struct Result {
    int header_status = 0;
    int status = 0;
    Igr igr;
    Rgr rgr;
    geosoft::Header out;
    Grid rows;  // output rows, top first
    bool have_output = false;
};

// Reads the converted grid back.
inline void read_output(const std::string& path, Result& r) {
    const std::string bytes = testutil::read_file(path);
    if (bytes.size() < 512) return;
    r.have_output = true;
    r.out = geosoft::parse(std::span<const unsigned char, 512>(reinterpret_cast<const unsigned char*>(bytes.data()), 512));
    const std::size_t nx = static_cast<std::size_t>(r.out.line_length);
    // Only whole rows of line_length floats after the header are kept. With nx 4 and a 552-byte
    // file, the 40 bytes give two 16-byte rows and the last 8 bytes are dropped; nx 0 reads no
    // rows.
    for (std::size_t at = 512; nx > 0 && at + 4 * nx <= bytes.size(); at += 4 * nx) {
        std::vector<float> row(nx);
        std::memcpy(row.data(), bytes.data() + at, 4 * nx);
        r.rows.push_back(row);
    }
}

// Header read by the contouring edition, then converted with the window
// given (the whole grid when XMIN > XMAX is passed as NAN).
inline Result convert(const std::string& dir, const std::string& name, const std::string& content,
                      float xmin = NAN, float xmax = NAN, int sx = 1, float ymin = NAN, float ymax = NAN, int sy = 1) {
    // The output is always out.grd in DIR, so a second call in the same folder overwrites the
    // first result.
    const std::string in = dir + "/" + name, out = dir + "/out.grd";
    testutil::write_file(in, content);
    Result r;
    Pixstr pix;
    GRDRDH_ISOLINE(in, r.igr, r.rgr, pix, r.header_status);
    // A failed header read skips the conversion: status stays 0 and no output is read.
    if (r.header_status != 0) return r;
    // Only xmin is tested for NaN. A real xmin leaves any defaulted ymin and ymax as NaN.
    if (std::isnan(xmin)) {
        xmin = r.rgr(1);
        xmax = r.rgr(2);
        ymin = r.rgr(3);
        ymax = r.rgr(4);
    }
    GRDRDG(in, out, r.igr, r.rgr, xmin, xmax, sx, ymin, ymax, sy, r.status);
    read_output(out, r);
    return r;
}

inline Grid sample(int nx, int ny) {
    Grid g(static_cast<std::size_t>(ny), std::vector<float>(static_cast<std::size_t>(nx)));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) g[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(j) + static_cast<float>(i) + 0.5f;
    return g;
}

// The stored lines of grid G (top row first) for a Geosoft scan sense.
inline std::vector<float> stored_for(const Grid& g, int sense) {
    const int ny = static_cast<int>(g.size()), nx = static_cast<int>(g[0].size());
    auto at = [&](int col, int row_from_bottom) {
        // at takes a 1-based column and a 1-based row counted from the bottom, so at(1, 1) is
        // g[ny-1][0].
        return g[static_cast<std::size_t>(ny - row_from_bottom)][static_cast<std::size_t>(col - 1)];
    };
    std::vector<float> s;
    // Senses 4, -3, -1 and 2 store columns and the others store rows. An absolute sense of 2 or 3
    // starts at the top row, and 3 or 4 at the right-hand column, so sense 1 starts with
    // g[ny-1][0] and sense -2 with g[0][0].
    const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
    const int a = std::abs(sense);
    const bool top_down = a == 2 || a == 3, reversed = a == 3 || a == 4;
    if (!columns) {
        for (int k = 1; k <= ny; ++k)
            for (int c = 1; c <= nx; ++c)
                s.push_back(at(reversed ? nx - c + 1 : c, top_down ? ny - k + 1 : k));
    } else {
        // Each stored line is a column; value k of a line is stored row k.
        for (int c = 1; c <= nx; ++c)
            for (int k = 1; k <= ny; ++k)
                s.push_back(at(reversed ? nx - c + 1 : c, top_down ? ny - k + 1 : k));
    }
    return s;
}

// A header record built by hand for the error paths.
struct Hand {
    Igr igr;
    Rgr rgr;
    // Only these entries are set. rgr(1) to rgr(4) span 0 to nx-1 and 0 to ny-1, the same window
    // convert takes as the whole grid, so a 4-by-2 grid gives 0..3 and 0..1.
    Hand(int format, int nx, int ny) {
        igr(1) = format;
        igr(4) = 512;
        igr(5) = 4;
        igr(6) = 1;
        igr(8) = nx;
        igr(9) = ny;
        rgr(1) = 0;
        rgr(2) = static_cast<float>(nx - 1);
        rgr(3) = 0;
        rgr(4) = static_cast<float>(ny - 1);
        rgr(5) = rgr(6) = 1;
        rgr(7) = B;
        rgr(9) = 1;
    }
    int run(const std::string& in, const std::string& out, float xmin = 0, float xmax = 100, int sx = 1) {
        int ierr = 0;
        // The y window is fixed at 0 to 100 with step 1; only the x window and its step vary.
        GRDRDG(in, out, igr, rgr, xmin, xmax, sx, 0, 100, 1, ierr);
        return ierr;
    }
};

inline std::string gxf(const std::string& extra, const std::string& data) {
    // A 4-point, 2-row grid with unit separations and zero origin. EXTRA goes before #GRID, so a
    // test can add keywords or repeat them.
    return "#POINTS\n4\n#ROWS\n2\n#PTSEPARATION\n1\n#RWSEPARATION\n1\n#XORIGIN\n0\n#YORIGIN\n0\n" + extra +
           "#GRID\n" + data;
}

inline std::string chargrid(int nchar, int flag, const std::vector<std::string>& data, const std::string& hi = "73") {
    // Writes TEXT from 1-based column FIRST, widening the line with blanks as needed, so each
    // field lands at a fixed column.
    auto at = [](std::string& line, std::size_t first, const std::string& text) {
        if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
        line.replace(first - 1, text.size(), text);
    };
    std::string l1 = "$$GRID$$", l2, l3;
    at(l1, 9, "   4");
    at(l1, 13, "   2");
    at(l1, 29, "   " + std::to_string(flag));
    at(l2, 15, "   " + std::to_string(nchar));
    at(l2, 19, "   1");
    at(l2, 41, "0");
    at(l2, 51, "1");
    at(l2, 71, "3");
    at(l2, 81, "0");
    at(l3, 1, "1");
    at(l3, 11, "1");
    at(l3, 41, "10");
    at(l3, 51, hi);
    // Lines end in CR LF, and a line reading extra sits between the second and third header lines.
    std::string s = l1 + "\r\n" + l2 + "\r\nextra\r\n" + l3 + "\r\n";
    for (const auto& d : data) s += d + "\r\n";
    return s;
}

}  // namespace grdrdgtest
