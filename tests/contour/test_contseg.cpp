// Valid-cell runs: row runs, column runs, the column index, the padded range
// and EPS on small grids with holes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "contour/contseg.hpp"
#include "contour_grid.hpp"
#include "platform/file.hpp"

namespace {

using contour::ColumnRun;
using contour::ContRuns;
using contour::RowRun;
using testutil::TempDir;

using contourtest::B;

struct Scan {
    ContRuns runs;
    int ierr = 0;
};

Scan scan(const std::vector<std::vector<float>>& rows, float blank = B) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    contourtest::write_converted_grid(path, rows);
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    Scan s;
    contour::CONTSEG(f.fd(), static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), blank, s.runs, s.ierr);
    return s;
}

bool same(const RowRun& a, const RowRun& b) {
    return a.row == b.row && a.first == b.first && a.last == b.last && a.low == b.low && a.high == b.high;
}

TEST(Contseg, RowRunsStopAtBlanksAndNeedTwoCells) {
    // Cell row 1 (rows 1-2): columns 1-3 valid then a blank in row 2 at
    // column 4, columns 5-7 valid. Cell row 2 (rows 2-3): only two valid
    // columns together (5, 6), dropped.
    const std::vector<std::vector<float>> g = {
        {1, 2, 3, 4, 5, 6, 7},
        {8, 9, 10, B, 12, 13, 14},
        {B, B, B, B, 20, 21, B},
    };
    const Scan s = scan(g);
    ASSERT_EQ(s.ierr, 0);
    const std::vector<RowRun> want = {{1, 1, 2, 1, 10}, {1, 5, 6, 5, 14}};
    ASSERT_EQ(s.runs.rows.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(same(s.runs.rows[k], want[k])) << k;
    // The dropped two-column run of cell row 2 still counts in the range:
    // 1 .. 21, padded by 0.01 * 20 + 0.001.
    EXPECT_EQ(s.runs.zmin, 1.0f - (0.01f * 20.0f + 0.001f));
    EXPECT_EQ(s.runs.zmax, 21.0f + (0.01f * 20.0f + 0.001f));
}

TEST(Contseg, ColumnRunsAndIndex) {
    // Cell rows 1 and 2 hold a run over cells 1-3; cell rows 3 and 4 only
    // runs of one cell (dropped); cell row 5 a run over cells 2-3.
    const std::vector<std::vector<float>> g = {
        {0, 0, 0, 0},
        {1, 1, 1, 1},
        {2, 2, 2, 2},
        {3, B, 3, 3},
        {B, 4, 4, 4},
        {B, 5, 5, 5},
    };
    const Scan s = scan(g);
    ASSERT_EQ(s.ierr, 0);
    ASSERT_EQ(s.runs.rows.size(), 3u);
    EXPECT_TRUE(same(s.runs.rows[0], {1, 1, 3, 0, 1}));
    EXPECT_TRUE(same(s.runs.rows[1], {2, 1, 3, 1, 2}));
    EXPECT_TRUE(same(s.runs.rows[2], {5, 2, 3, 4, 5}));
    const std::vector<ColumnRun> want = {{1, 1, 2}, {2, 1, 2}, {2, 5, 5}, {3, 1, 2}, {3, 5, 5}};
    ASSERT_EQ(s.runs.columns.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(s.runs.columns[k].column, want[k].column) << k;
        EXPECT_EQ(s.runs.columns[k].first, want[k].first) << k;
        EXPECT_EQ(s.runs.columns[k].last, want[k].last) << k;
    }
    ASSERT_EQ(s.runs.index.size(), 5u);
    EXPECT_EQ(s.runs.index[1].first, 0);
    EXPECT_EQ(s.runs.index[1].last, 0);
    EXPECT_EQ(s.runs.index[2].first, 1);
    EXPECT_EQ(s.runs.index[2].last, 2);
    EXPECT_EQ(s.runs.index[3].first, 3);
    EXPECT_EQ(s.runs.index[3].last, 4);
    EXPECT_TRUE(s.runs.index[4].empty());
}

TEST(Contseg, GridsWithoutRunsKeepTheUnpaddedRange) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> grid;
    };
    const Case cases[] = {
        {"one row", {{1, 2, 3, 4}}},
        {"checkerboard of valid nodes", {{1, B, 3, B}, {B, 2, B, 4}, {1, B, 3, B}}},
        {"all blank", {{B, B, B}, {B, B, B}}},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.grid);
        EXPECT_EQ(s.ierr, 0) << c.what;
        EXPECT_TRUE(s.runs.rows.empty()) << c.what;
        EXPECT_TRUE(s.runs.columns.empty()) << c.what;
        EXPECT_EQ(s.runs.zmin, 1.0e20f) << c.what;
        EXPECT_EQ(s.runs.zmax, -1.0e20f) << c.what;
    }
}

// The smallest power of two q <= 1 with fl(g + q) != g: one unit in the last
// place of g, or half of it when g's last mantissa bit is odd (the tie then
// rounds away from g).
float expected_eps(float g) {
    const float ulp = std::nextafter(g, 2.0f * g) - g;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &g, 4);
    const float q = (bits & 1u) ? ulp / 2.0f : ulp;
    return std::fmin(q, 1.0f);
}

TEST(Contseg, RangeZeroToHundredAndEps) {
    std::vector<std::vector<float>> g(3, std::vector<float>(11));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 11; ++i) g[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(i);
    const Scan s = scan(g);
    ASSERT_EQ(s.ierr, 0);
    EXPECT_EQ(s.runs.zmin, -1.001f);
    EXPECT_EQ(s.runs.zmax, 101.001f);
    EXPECT_EQ(s.runs.eps, expected_eps(101.001f));
    // 101.001f ends in an odd mantissa bit: adding half its last place (2^-18)
    // rounds up, a quarter does not.
    EXPECT_EQ(s.runs.eps, 0x1p-18f);
}

TEST(Contseg, EpsForSmallAndLargeRanges) {
    struct Case {
        float lo, hi;
    };
    const Case cases[] = {{0.0f, 0.001f}, {-5000.0f, 12.0f}, {1.0e6f, 1.0e6f + 3.0f}, {-3.0f, -3.0f}};
    for (const Case& c : cases) {
        const std::vector<std::vector<float>> g = {{c.lo, c.lo, c.hi}, {c.hi, c.lo, c.hi}};
        const Scan s = scan(g);
        ASSERT_EQ(s.ierr, 0);
        const float r = c.hi - c.lo;
        const float zmin = c.lo - (0.01f * r + 0.001f), zmax = c.hi + (0.01f * r + 0.001f);
        EXPECT_EQ(s.runs.zmin, zmin);
        EXPECT_EQ(s.runs.zmax, zmax);
        const float gmax = std::fmax(std::fmax(std::fabs(zmin), std::fabs(zmax)), 1.0f);
        EXPECT_EQ(s.runs.eps, expected_eps(gmax)) << c.lo << " " << c.hi;
    }
}

TEST(Contseg, ShortOrUnreadableGridsFail) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    contourtest::write_converted_grid(path, {{1, 2, 3}, {4, 5, 6}});
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    ContRuns runs;
    int ierr = 0;
    contour::CONTSEG(f.fd(), 3, 3, B, runs, ierr);  // one row more than stored
    EXPECT_EQ(ierr, contour::kReadFailed);
    contour::CONTSEG(f.fd(), 0, 2, B, runs, ierr);
    EXPECT_EQ(ierr, contour::kBadSize);
    contour::CONTSEG(-1, 3, 2, B, runs, ierr);
    EXPECT_EQ(ierr, contour::kReadFailed);
}

TEST(Contseg, BlankIsTheHeaderValueExactly) {
    // With blank 0, the zeros split the runs and -1.0E32 counts as data.
    const std::vector<std::vector<float>> g = {{1, 2, 3, 0, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}};
    const Scan s = scan(g, 0.0f);
    ASSERT_EQ(s.runs.rows.size(), 2u);
    EXPECT_TRUE(same(s.runs.rows[0], {1, 1, 2, 1, 3}));
    EXPECT_TRUE(same(s.runs.rows[1], {1, 5, 6, 5, 7}));
}

}  // namespace

namespace {

TEST(Contseg, TablesGrowBeyondSixteenThousandRuns) {
    // Three valid columns then a blank, 1,500 times across, over 12 rows:
    // 1,500 row runs per cell row, 16,500 in all, and 3,000 column runs
    // (two cells per run, each column covered over all 11 cell rows).
    const int nx = 6000, ny = 12;
    std::vector<std::vector<float>> g(ny, std::vector<float>(nx));
    for (auto& row : g)
        for (int i = 0; i < nx; ++i) row[static_cast<std::size_t>(i)] = i % 4 == 3 ? B : static_cast<float>(i % 7);
    const Scan s = scan(g);
    ASSERT_EQ(s.ierr, 0);
    ASSERT_EQ(s.runs.rows.size(), 16500u);
    EXPECT_TRUE(same(s.runs.rows.back(), {11, 5997, 5998, 4, 6}));
    EXPECT_EQ(s.runs.columns.size(), 3000u);
    EXPECT_EQ(s.runs.columns.back().first, 1);
    EXPECT_EQ(s.runs.columns.back().last, 11);
}

}  // namespace
