// Grid conversion: layouts and directions of the input, windows and steps,
// base and divisor, statistics, and the conversion into memory against the
// one into a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grdrdg_fixture.hpp"

namespace {

using namespace grdrdgtest;
using testutil::TempDir;

// Stores the rows of `g` bottom row first with a Geosoft header of 4 columns, 3 rows, spacings 2
// and 5 and origin (100, 200), and expects them back top row first, with the record's extents
// updated: RGR(2) = 100 + 2 × (4 − 1) = 106 and RGR(4) = 200 + 5 × (3 − 1) = 210.
TEST(Grdrdg, WholeGeosoftGridBottomFirstComesOutTopFirstWithStatistics) {
    TempDir dir;
    const Grid g = {{1, 2, 3, 4}, {5, B, 7, 8}, {9, 10, 11, 12}};
    std::vector<float> stored;
    // `g[0]` is the top row, so walking j from 2 down to 0 puts the bottom row first in the file.
    for (int j = 2; j >= 0; --j) stored.insert(stored.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    const Result r = convert(dir.path().string(), "a.grd", geosoft_file(4, 1, 4, 3, 2.0, 5.0, 100.0, 200.0, stored));
    ASSERT_EQ(r.header_status, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, g);
    EXPECT_EQ(r.out.line_length, 4);
    EXPECT_EQ(r.out.line_count, 3);
    EXPECT_EQ(r.out.scan_sense, -2);
    EXPECT_EQ(r.out.line_spacing, 2.0);
    EXPECT_EQ(r.out.between_lines, 5.0);
    EXPECT_EQ(r.out.x0, 100.0);
    EXPECT_EQ(r.out.y0, 200.0);  // the bottom row's y
    // Eleven valid values 1..12 without 6: sum 72, sum of squares 614.
    EXPECT_EQ(r.out.valid_count, 11);
    EXPECT_EQ(r.out.zmin(), 1.0f);
    EXPECT_EQ(r.out.zmax(), 12.0f);
    const float mean = 72.0f / 11.0f;
    EXPECT_EQ(r.out.mean, mean);
    EXPECT_EQ(r.out.median, mean);
    // The expected value is the square root of the mean square less the squared mean, about
    // sqrt(55.818 − 42.843) ≈ 3.602, worked in float and then widened, so the exact comparison
    // holds only if the conversion rounds the same way.
    EXPECT_EQ(r.out.variance, static_cast<double>(std::sqrt(614.0f / 11.0f - mean * mean)));
    EXPECT_EQ(r.igr(8), 4);
    EXPECT_EQ(r.igr(9), 3);
    // 106 = x0 + line spacing × (columns − 1), the x of the last column.
    EXPECT_EQ(r.rgr(2), 106.0f);
    EXPECT_EQ(r.rgr(4), 210.0f);
    // Slot 7 holds the blank value B, and slots 10, 11 and 14, 15 both hold the minimum and
    // maximum of the valid values.
    EXPECT_EQ(r.rgr(7), B);
    EXPECT_EQ(r.rgr(10), 1.0f);
    EXPECT_EQ(r.rgr(11), 12.0f);
    EXPECT_EQ(r.rgr(14), 1.0f);
    EXPECT_EQ(r.rgr(15), 12.0f);
    EXPECT_EQ(r.rgr(12), mean);
}

TEST(Grdrdg, EveryGeosoftScanSenseGivesTheSameGrid) {
    const Grid g = sample(5, 4);
    // The eight senses cover every corner to start from, by rows and by columns; each must give
    // the same top-first grid.
    for (int sense : {1, -2, 3, -4, -1, 2, 4, -3}) {
        TempDir dir;
        // For these four senses the values are stored by columns, so the header's line length and
        // line count swap, giving 4 by 5 rather than 5 by 4.
        const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
        const std::string file = columns ? geosoft_file(4, sense, 4, 5, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))
                                         : geosoft_file(4, sense, 5, 4, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense));
        const Result r = convert(dir.path().string(), "s.grd", file);
        ASSERT_EQ(r.header_status, 0) << sense;
        ASSERT_EQ(r.status, 0) << sense;
        EXPECT_EQ(r.rows, g) << "sense " << sense;
    }
}

TEST(Grdrdg, SixteenBitGridWithNullBaseAndMultiplier) {
    TempDir dir;
    // Stored 100, -32767 (null), 300 / bottom row 10, 20, 30; value = s / 10 + 5.
    const std::vector<float> stored = {10, 20, 30, 100, -32767, 300};
    const Result r = convert(dir.path().string(), "i.grd", geosoft_file(2, 1, 3, 2, 1, 1, 0, 0, stored, 5.0, 10.0));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.rows, (Grid{{15, B, 35}, {6, 7, 8}}));
}

TEST(Grdrdg, WindowsAndStepsPickNodesFromTheWindowsFirst) {
    const Grid g = sample(7, 6);  // x 0..6, y 0..5, row 5 on top
    std::vector<float> stored;
    for (int j = 5; j >= 0; --j) stored.insert(stored.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    const std::string file = geosoft_file(4, 1, 7, 6, 1.0, 1.0, 0.0, 0.0, stored);
    struct Case {
        float xmin, xmax;
        int sx;
        float ymin, ymax;
        int sy;
        std::vector<int> cols;         // 0-based columns of the input
        std::vector<int> rows;         // 0-based rows counted from the bottom
        float x0, y0;
    };
    // Each case gives the window and steps and the nodes they must pick: an edge between nodes
    // takes the node at or before it, and an end within 0.001 cell of a node takes that node
    // (5.9995 takes column 6, 5.9985 stops at 5).
    const Case cases[] = {
        {-5, 50, 1, -5, 50, 1, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, 0, 0},
        {2, 5, 1, 1, 3, 1, {2, 3, 4, 5}, {1, 2, 3}, 2, 1},
        {1.5f, 5.5f, 1, 0.2f, 3.7f, 1, {1, 2, 3, 4, 5}, {0, 1, 2, 3}, 1, 0},  // the node at or before each edge
        {0, 6, 2, 0, 5, 2, {0, 2, 4, 6}, {0, 2, 4}, 0, 0},                  // last row lowered onto the step
        {1, 6, 3, 1, 5, 4, {1, 4}, {1, 5}, 1, 1},
        {0, 5.9995f, 1, 0, 4.9995f, 1, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, 0, 0},  // within 0.001 cell of the end
        {0, 5.9985f, 1, 0, 4.9985f, 1, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = convert(dir.path().string(), "w.grd", file, c.xmin, c.xmax, c.sx, c.ymin, c.ymax, c.sy);
        ASSERT_EQ(r.status, 0);
        Grid want;
        for (int row : c.rows) {
            std::vector<float> v;
            // Rows are counted from the bottom while `g` is top first, hence 5 − row; inserting
            // each row at the front leaves the top row first in `want`.
            for (int col : c.cols) v.push_back(g[static_cast<std::size_t>(5 - row)][static_cast<std::size_t>(col)]);
            want.insert(want.begin(), v);
        }
        EXPECT_EQ(r.rows, want) << c.xmin << " " << c.ymin;
        EXPECT_EQ(r.out.x0, c.x0);
        EXPECT_EQ(r.out.y0, c.y0);
        EXPECT_EQ(r.out.line_spacing, static_cast<double>(c.sx));
        EXPECT_EQ(r.igr(8), static_cast<int>(c.cols.size()));
        EXPECT_EQ(r.rgr(1), c.x0);
        // The last picked column's x, e.g. 2 + 1 × 3 = 5 for the window 2..5 with step 1.
        EXPECT_EQ(r.rgr(2), c.x0 + static_cast<float>(c.sx) * static_cast<float>(c.cols.size() - 1));
        EXPECT_EQ(r.rgr(6), static_cast<float>(c.sy));
    }
}

// 6000 columns stored with sense −2, top row first, so `rows[1]` must equal the second half of the
// file.
TEST(Grdrdg, RowsWiderThanFiveThousandColumns) {
    TempDir dir;
    const int nx = 6000;
    std::vector<float> stored(2 * nx);
    for (std::size_t k = 0; k < stored.size(); ++k) stored[k] = static_cast<float>(k % 1000);
    const Result r = convert(dir.path().string(), "wide.grd", geosoft_file(4, -2, nx, 2, 1, 1, 0, 0, stored));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1], std::vector<float>(stored.begin() + nx, stored.end()));
}

// A grid of blanks only: the statistics hold B, and the record's minimum and maximum are set to
// the empty range 1.0E32 and −1.0E32.
TEST(Grdrdg, GridWithoutValidNodesKeepsWrittenStatistics) {
    TempDir dir;
    const Result r = convert(dir.path().string(), "b.grd", geosoft_file(4, 1, 3, 2, 1, 1, 0, 0, std::vector<float>(6, B)));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.valid_count, 0);
    EXPECT_EQ(r.out.zmin(), B);
    EXPECT_EQ(r.out.mean, B);
    EXPECT_EQ(r.rgr(10), 1.0e32f);
    EXPECT_EQ(r.rgr(11), -1.0e32f);
}

// The conversion into memory against the one into a file: the same status,
// the same record updates (bit for bit) and the same values, over layouts,
// windows and steps, value codings, text grids and failures.
TEST(Grdrdg, MemoryConversionMatchesTheFile) {
    const Grid g = sample(7, 6);
    std::vector<float> bottom_first;
    for (int j = 5; j >= 0; --j)
        bottom_first.insert(bottom_first.end(), g[static_cast<std::size_t>(j)].begin(), g[static_cast<std::size_t>(j)].end());
    struct Case {
        const char* what;
        std::string name, file;
        float xmin = NAN, xmax = NAN;
        int sx = 1;
        float ymin = NAN, ymax = NAN;
        int sy = 1;
    };
    std::vector<Case> cases = {
        {"bottom row first", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first)},
        {"window and steps", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first), 1, 6, 3, 1, 5, 2},
        {"left columns of a top-down grid", "a.grd", geosoft_file(4, -2, 7, 6, 1, 1, 0, 0, stored_for(g, -2)), 0, 3},
        {"16-bit with base and multiplier", "i.grd",
         geosoft_file(2, 1, 3, 2, 1, 1, 0, 0, {10, 20, 30, 100, -32767, 300}, 5.0, 10.0)},
        {"reals with base and multiplier", "r.grd",
         geosoft_file(4, -2, 3, 2, 1, 1, 0, 0, {10, 20, 30, 100, B, 300}, 5.0, 10.0)},
        {"ESRI", "e.asc", "ncols 3\nnrows 2\nxllcenter 10\nyllcenter 20\ncellsize 5\nNODATA_value -9999\n"
                          "1 2.5 -9999\n4,5 -9998.95"},
        {"GXF compressed", "g.gxf", gxf("#GTYPE\n2\n", "\"\"%(&%!!%0\n$ a comment line\n%&%'\"\"%'\n%%\n")},
        {"CHARGRID", "c.grd", chargrid(1, 1, {" 1. ;<z:", " 2. ;<~!>"})},
        {"short file", "s.grd", geosoft_file(4, 1, 2, 4, 1, 1, 0, 0, {1, 2, 3, 4, 5})},
        {"window outside", "a.grd", geosoft_file(4, 1, 7, 6, 1, 1, 0, 0, bottom_first), -10, -1},
    };
    // Each scan sense is added as a case; the column senses swap the header to 6 by 7.
    for (int sense : {1, -2, 3, -4, -1, 2, 4, -3}) {
        const bool columns = sense == 4 || sense == -3 || sense == -1 || sense == 2;
        cases.push_back({"a scan sense", "s.grd",
                         columns ? geosoft_file(4, sense, 6, 7, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))
                                 : geosoft_file(4, sense, 7, 6, 1.0, 1.0, 0.0, 0.0, stored_for(g, sense))});
    }
    for (const Case& c : cases) {
        TempDir dir;
        // The file conversion sets the status, record and rows that the memory conversion below
        // must match.
        const Result f = convert(dir.path().string(), c.name, c.file, c.xmin, c.xmax, c.sx, c.ymin, c.ymax, c.sy);
        ASSERT_EQ(f.header_status, 0) << c.what;
        Igr IGR;
        Rgr RGR;
        Pixstr pix;
        int st = 0;
        const std::string in = dir.file(c.name);
        // Reads the header into a fresh record first, as the file conversion does, so both
        // conversions start from the same IGR and RGR.
        GRDRDH_ISOLINE(in, IGR, RGR, pix, st);
        ASSERT_EQ(st, 0) << c.what;
        const bool whole = std::isnan(c.xmin);
        grdrdg::Values values;
        st = grdrdg::convert_to_memory(in, IGR, RGR, whole ? RGR(1) : c.xmin, whole ? RGR(2) : c.xmax, c.sx,
                                       whole ? RGR(3) : c.ymin, whole ? RGR(4) : c.ymax, c.sy, values);
        EXPECT_EQ(st, f.status) << c.what;
        for (int k = 1; k <= Igr::kSlots; ++k) EXPECT_EQ(IGR(k), f.igr(k)) << c.what << " IGR " << k;
        for (int k = 1; k <= Rgr::kSlots; ++k) {
            const float a = RGR(k), b = f.rgr(k);
            // Compared byte for byte, so a NaN slot or a −0 must match exactly, which `EXPECT_EQ`
            // on floats would not check.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what << " RGR " << k;
        }
        // A failed conversion must leave no values at all.
        if (st != 0) {
            EXPECT_EQ(values.size, 0u) << c.what;
            continue;
        }
        Grid rows;
        // IGR(8) holds the output's column count once the conversion has run, so the flat values
        // are cut into rows of that many.
        const auto nx = static_cast<std::size_t>(IGR(8));
        for (std::size_t at = 0; at < values.size; at += nx)
            rows.emplace_back(values.view().begin() + static_cast<std::ptrdiff_t>(at),
                              values.view().begin() + static_cast<std::ptrdiff_t>(at + nx));
        EXPECT_EQ(rows, f.rows) << c.what;
    }
}

}  // namespace
