// Histograms, equalisation tables and statistics of grid files written here.
// Expected counts and ranges are worked by hand from the binning and
// narrowing rules; larger random cases are compared with NumPy by the
// oracle script test_grid_hist_grdhst.py.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <unistd.h>

#include "grid/grdhst.hpp"
#include "grid/test_grdrow_fixture.hpp"

using testutil::TempDir;

namespace {

constexpr std::size_t kBins = 4096;

Rgr header_range(float zmin, float zmax) {
    Rgr r = rowfix::geosoft_rgr(0.0f, 0.0f, 1.0f, 1.0f);
    r(10) = zmin;
    r(11) = zmax;
    return r;
}

// CELL as a map of the bins that hold counts (1-based bin -> count).
std::map<int, int> nonzero(const std::vector<std::int32_t>& cell) {
    std::map<int, int> m;
    for (std::size_t k = 0; k < cell.size(); ++k)
        if (cell[k] != 0) m[static_cast<int>(k + 1)] = cell[k];
    return m;
}

TEST(Grdhst, FlatHeaderRangeGivesOneCountInBinOneWithoutOpeningTheFile) {
    Rgr rgr = header_range(5.0f, 5.0f);
    std::vector<std::int32_t> cell(kBins, 7);
    int ierr = 99;
    GRDHST("no-such-file.grd", rowfix::geosoft_igr(10, 10), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{1, 1}}));
    EXPECT_EQ(rgr(14), 5.0f);
    EXPECT_EQ(rgr(15), 5.0f);
}

TEST(Grdcumhst, ExactlyEmptyRangeGivesIdentityTable) {
    Rgr rgr = header_range(5.0f, 5.0f);
    std::vector<std::int32_t> cell(kBins, 7), cum(kBins, 7);
    int ierr = 99;
    GRDCUMHST("no-such-file.grd", rowfix::geosoft_igr(10, 10), rgr, 1.0f, cell, cum, ierr);
    EXPECT_EQ(ierr, 0);
    for (std::size_t k = 0; k < kBins; ++k) {
        ASSERT_EQ(cell[k], 1);
        ASSERT_EQ(cum[k], static_cast<int>(k + 1));
    }
}

TEST(Grdhst, RefusalsClearTheHistogram) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(6, 1.0f));
    const std::string truncated = dir.file("t.grd");
    rowfix::write_grid(truncated, std::vector<float>(5, 1.0f));
    struct Case { const char* what; std::string name; std::function<void(Igr&, Rgr&)> change; int want; } cases[] = {
        {"blank name", "    ", [](Igr&, Rgr&) {}, -1},
        {"NUL first", std::string("\0g.grd", 6), [](Igr&, Rgr&) {}, -1},
        {"PCIDSK", path, [](Igr& g, Rgr&) { g(1) = 4; }, -1},
        {"BIL", path, [](Igr& g, Rgr&) { g(1) = 5; }, -1},
        {"BIP", path, [](Igr& g, Rgr&) { g(1) = 6; }, -1},
        {"compressed Geosoft grid", path, [](Igr& g, Rgr&) { g(5) = -4; }, -1},
        {"Surfer grid", path, [](Igr& g, Rgr&) { g(1) = 13; }, -1},
        {"2-byte Geosoft grid", path, [](Igr& g, Rgr&) { g(5) = 2; g(7) = 1; }, -1},
        {"Geosoft grid stored by columns", path, [](Igr& g, Rgr&) { g(6) = 2; }, -1},
        {"one row", path, [](Igr& g, Rgr&) { g(8) = 6; g(9) = 1; }, -2},
        {"one column", path, [](Igr& g, Rgr&) { g(8) = 1; g(9) = 6; }, -2},
        {"header minimum at the null value", path, [](Igr&, Rgr& r) { r(10) = -1.0E32f; }, -1},
        {"inverted range given", path, [](Igr&, Rgr& r) { r(14) = 3.0f; r(15) = 2.0f; r(10) = 3.0f; r(11) = 2.0f; }, -1},
        {"range that is not a number", path, [](Igr&, Rgr& r) { r(14) = NAN; r(15) = 2.0f; }, -1},
        {"infinite range", path, [](Igr&, Rgr& r) { r(14) = 0.0f; r(15) = INFINITY; }, -1},
        {"file missing", dir.file("missing.grd"), [](Igr&, Rgr&) {}, -3},
        {"file shorter than its rows", truncated, [](Igr&, Rgr&) {}, -4},
    };
    for (const Case& c : cases) {
        Igr igr = rowfix::geosoft_igr(3, 2);
        Rgr rgr = header_range(0.0f, 10.0f);
        c.change(igr, rgr);
        std::vector<std::int32_t> cell(kBins, 7), cum(kBins, 7);
        int ierr = 99;
        GRDHST(c.name, igr, rgr, 1.0f, cell, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_TRUE(nonzero(cell).empty()) << c.what;
        Rgr rgr2 = header_range(0.0f, 10.0f);
        c.change(igr, rgr2);
        cell.assign(kBins, 7);
        GRDCUMHST(c.name, igr, rgr2, 1.0f, cell, cum, ierr);
        EXPECT_EQ(ierr, c.want) << "cumulative: " << c.what;
        EXPECT_TRUE(nonzero(cell).empty()) << "cumulative: " << c.what;
    }
    std::vector<std::int32_t> small(100, 7);
    Rgr rgr = header_range(0.0f, 10.0f);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(3, 2), rgr, 1.0f, small, ierr);
    EXPECT_EQ(ierr, -5) << "CELL of 100 entries";
}

TEST(Grdhst, HeaderRangeAtTheNullValueIsRefusedAfterItIsCopied) {
    Rgr rgr = header_range(-99999.05f, 10.0f);
    rgr(7) = -99999.0f;
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST("x.grd", rowfix::geosoft_igr(3, 2), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(rgr(14), -99999.05f);
    EXPECT_EQ(rgr(15), 10.0f);
}

TEST(Grdhst, CallersRangeIsUsedUnchanged) {
    // Range 0..4096 gives bins of width 1: a value v falls in bin trunc(v) + 1,
    // the range high in bin 4096; values outside and nulls are not counted.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, {0.0f, 1.0f, 4096.0f, -1.0E30f, 2.5f, 5000.0f, -0.5f, NAN, 4095.0f});
    Rgr rgr = header_range(-1.0f, 9000.0f);
    rgr(14) = 0.0f;
    rgr(15) = 4096.0f;
    std::vector<std::int32_t> cell(kBins), cum(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(3, 3), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    const std::map<int, int> want = {{1, 1}, {2, 1}, {3, 1}, {4096, 2}};
    EXPECT_EQ(nonzero(cell), want);
    EXPECT_EQ(rgr(14), 0.0f);
    EXPECT_EQ(rgr(15), 4096.0f);

    // Equalisation of the same counts: cumulative 1, 2, 3, ... 3, 5 of 5.
    GRDCUMHST(path, rowfix::geosoft_igr(3, 3), rgr, 1.0f, cell, cum, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nonzero(cell), want);
    EXPECT_EQ(cum[0], 1 + 4095 / 5);
    EXPECT_EQ(cum[1], 1 + 2 * 4095 / 5);
    EXPECT_EQ(cum[2], 1 + 3 * 4095 / 5);
    EXPECT_EQ(cum[4094], 1 + 3 * 4095 / 5);
    EXPECT_EQ(cum[4095], 4096);
}

TEST(Grdhst, ValueOfExactlyMinus1E30IsNull) {
    // Range -2E30..10: -1E30 would fall in bin 2049 and -0.9E30 falls in
    // bin 2253 (2252.8 bin widths up); 5 lies at the top, in bin 4096.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, {-1.0E30f, -0.9E30f, 5.0f, -1.0E30f});
    Rgr rgr = header_range(-1.0f, 9000.0f);
    rgr(14) = -2.0E30f;
    rgr(15) = 10.0f;
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(2, 2), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{2253, 1}, {4096, 1}}));
}

TEST(Grdhst, SamplesAtMost513ColumnsAndRows) {
    // Value = column (or row) number; the range 0..4096 puts value v in bin v + 1.
    struct Case { int nx, ny, step; bool along_rows; } cases[] = {
        {1025, 2, 2, true},   // 513 columns
        {1027, 2, 3, true},   // 343 columns
        {513, 2, 1, true},    // every column
        {2, 1025, 2, false},  // 513 rows
        {2, 1027, 3, false},  // 343 rows
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("g.grd");
        std::vector<float> v;
        for (int r = 1; r <= c.ny; ++r)
            for (int i = 1; i <= c.nx; ++i) v.push_back(static_cast<float>(c.along_rows ? i : r));
        rowfix::write_grid(path, v);
        Rgr rgr = header_range(0.0f, 5000.0f);
        rgr(14) = 0.0f;
        rgr(15) = 4096.0f;
        std::vector<std::int32_t> cell(kBins);
        int ierr = 99;
        GRDHST(path, rowfix::geosoft_igr(c.nx, c.ny), rgr, 1.0f, cell, ierr);
        EXPECT_EQ(ierr, 0);
        const int n = c.along_rows ? c.nx : c.ny;
        const int other = c.along_rows ? c.ny : c.nx;
        std::map<int, int> want;
        for (int k = 1; k <= n; k += c.step) want[k + 1] = other;
        EXPECT_EQ(nonzero(cell), want) << c.nx << " x " << c.ny;
    }
}

// A 100 x 100 grid of the given values, repeated in order.
std::string grid_of(const TempDir& dir, const std::vector<std::pair<int, float>>& runs) {
    std::vector<float> v;
    for (const auto& [count, value] : runs) v.insert(v.end(), static_cast<std::size_t>(count), value);
    EXPECT_EQ(v.size(), 10000u);
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, v);
    return path;
}

TEST(Grdhst, FewSamplesOrNoClipKeepTheFirstPass) {
    TempDir dir;
    // 5 x 5 = 25 samples: NDAT div 100 = 0, so nothing is clipped.
    std::vector<float> v;
    for (int i = 0; i < 25; ++i) v.push_back(static_cast<float>(i));
    const std::string small = dir.file("s.grd");
    rowfix::write_grid(small, v);
    Rgr rgr = header_range(0.0f, 24.0f);
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(small, rowfix::geosoft_igr(5, 5), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 0.0f);
    EXPECT_EQ(rgr(15), 24.0f);
    EXPECT_EQ(std::accumulate(cell.begin(), cell.end(), 0), 25);

    // Many samples but HCLIP = 0.
    const std::string big = grid_of(dir, {{100, 600.5f}, {9800, 2000.5f}, {100, 3400.5f}});
    rgr = header_range(0.0f, 4096.0f);
    GRDHST(big, rowfix::geosoft_igr(100, 100), rgr, 0.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 0.0f);
    EXPECT_EQ(rgr(15), 4096.0f);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{601, 100}, {2001, 9800}, {3401, 100}}));
}

TEST(Grdhst, OneRefinementThenTheSpreadStops) {
    // Pass 1 over 0..4096 (bins of 1): ICLIP = 100, IMIN = 601, IMAX = 3401,
    // 2800 bins apart, no spike: new range 600..3400. Pass 2 (bins of
    // 0.68359375): 3400.5 now lies outside; ICLIP = 99, IMIN = 2, IMAX near
    // the top: more than 3000 apart, so pass 2 stands.
    TempDir dir;
    std::vector<std::pair<int, float>> runs = {{100, 600.5f}, {100, 3400.5f}};
    for (int i = 0; i < 98; ++i) runs.push_back({100, 1000.5f + 20.0f * static_cast<float>(i)});
    const std::string path = grid_of(dir, runs);
    Rgr rgr = header_range(0.0f, 4096.0f);
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(100, 100), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 600.0f);
    EXPECT_EQ(rgr(15), 3400.0f);
    EXPECT_EQ(cell[0], 100);  // 600.5 at 0.73 bin widths
    EXPECT_EQ(std::accumulate(cell.begin(), cell.end(), 0), 9900);
    // 1000.5 + 20 i lies (400.5 + 20 i) / 0.68359375 bins above 600.
    for (int i = 0; i < 98; ++i) {
        const int bin = static_cast<int>((400.5 + 20.0 * i) / 0.68359375) + 1;
        EXPECT_EQ(cell[static_cast<std::size_t>(bin - 1)], 100) << i;
    }
}

TEST(Grdhst, AtMostThreeCountedRefinements) {
    // Nested layers of 90 values at each end: 0.5 and 4095 outermost, then
    // for each range [Z0, Z1] with DZ = (Z1 - Z0) / 4096 a layer a quarter
    // into bin 1000 and one at the lower edge of bin 3000. Each pass clips
    // the outer layer (90 < ICLIP, 180 >= ICLIP): IMIN = 1000, IMAX = 3000,
    // 2000 apart, no spike, new range Z0 + 999 DZ .. Z0 + 2999 DZ. Three
    // refinements are made; the fourth pass stands though its counts would
    // narrow the range once more.
    std::vector<float> v(90, 0.5f);
    v.insert(v.end(), 90, 4095.0f);
    float z0 = 0.0f, z1 = 4096.0f;
    std::vector<std::pair<float, float>> ranges;  // range of passes 2, 3, 4, 5
    for (int layer = 0; layer < 4; ++layer) {
        const float dz = (z1 - z0) / 4096.0f;
        v.insert(v.end(), 90, z0 + 999.0f * dz + 0.25f * dz);
        v.insert(v.end(), 90, z0 + 2999.0f * dz);
        const float lo = z0 + 999.0f * dz, hi = z0 + 2999.0f * dz;
        z0 = lo;
        z1 = hi;
        ranges.push_back({lo, hi});
    }
    v.resize(10000, 2048.0f);
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, v);
    Rgr rgr = header_range(0.0f, 4096.0f);
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(100, 100), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), ranges[2].first);
    EXPECT_EQ(rgr(15), ranges[2].second);
    // Pass 4 counts all but the three outer pairs of layers.
    EXPECT_EQ(std::accumulate(cell.begin(), cell.end(), 0), 10000 - 3 * 180);
    EXPECT_EQ(cell[999], 90);   // layer 4, low
    EXPECT_EQ(cell[2999], 90);  // layer 4, high
}

TEST(Grdhst, SpikeAtTheLowEndPullsBothLimitsBack) {
    // Pass 1 over 0..4096: 5000 values in bin 1 give IMIN = 2 with S1 = 5000,
    // 200 values in bin 2001 give IMAX = 2001 with S2 = 200. S1 > 5 ICLIP:
    // IMIN = max(1, trunc(2 x 200 / 5200)) = 1 and
    // IMAX = trunc(4095 - 2094 x 5000 / 5200) = 2081, range 0..2080.
    // Pass 2 (bins of 0.5078125): IMIN = 2, IMAX = 3940, 3938 apart: stands.
    TempDir dir;
    const std::string path = grid_of(dir, {{5000, 0.5f}, {4800, 1500.5f}, {200, 2000.5f}});
    Rgr rgr = header_range(0.0f, 4096.0f);
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(100, 100), rgr, 1.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 0.0f);
    EXPECT_EQ(rgr(15), 2080.0f);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{1, 5000}, {2955, 4800}, {3940, 200}}));
}

TEST(Grdhst, ClipAboveAFifthAtBothEndsNeverInvertsTheRange) {
    // 9000 values in bin 1 and 1000 at the top with a clip of 25 %: ICLIP =
    // 2500, IMIN = 2 (S1 = 9000), IMAX = 1 (S2 = 10000), no spike (neither
    // above 5 ICLIP = 12500). The first pass stands with its range.
    TempDir dir;
    const std::string path = grid_of(dir, {{9000, 0.5f}, {1000, 4096.0f}});
    Rgr rgr = header_range(0.0f, 4096.0f);
    std::vector<std::int32_t> cell(kBins);
    int ierr = 99;
    GRDHST(path, rowfix::geosoft_igr(100, 100), rgr, 25.0f, cell, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 0.0f);
    EXPECT_EQ(rgr(15), 4096.0f);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{1, 9000}, {4096, 1000}}));
}

TEST(Grdcumhst, NarrowsToAtLeast1024BinsAndEqualises) {
    // Pass 1 over 0..4096: IMIN = 1501, IMAX = 2501, 1000 apart: widened
    // 12 times to 1489..2513, under 2000 apart: range 1488..2512.
    // Pass 2 (bins of 0.25): bins 51, 2051 and 4051; IMIN = 51, IMAX = 4051,
    // 4000 apart: stands. Table: 1 + cumulative x 4095 div 10000.
    TempDir dir;
    const std::string path = grid_of(dir, {{100, 1500.5f}, {9800, 2000.5f}, {100, 2500.5f}});
    Rgr rgr = header_range(0.0f, 4096.0f);
    std::vector<std::int32_t> cell(kBins), cum(kBins);
    int ierr = 99;
    GRDCUMHST(path, rowfix::geosoft_igr(100, 100), rgr, 1.0f, cell, cum, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rgr(14), 1488.0f);
    EXPECT_EQ(rgr(15), 2512.0f);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{51, 100}, {2051, 9800}, {4051, 100}}));
    struct Row { int from, to, index; } rows[] = {
        {1, 50, 1}, {51, 2050, 1 + 100 * 4095 / 10000}, {2051, 4050, 1 + 9900 * 4095 / 10000}, {4051, 4096, 4096}};
    for (const Row& r : rows)
        for (int k = r.from; k <= r.to; ++k) ASSERT_EQ(cum[static_cast<std::size_t>(k - 1)], r.index) << k;
}

TEST(Grdcumhst, ScalesCountsAbove32000) {
    // 40000 equal values in one bin: HSC = 0.8, the running sum reaches 32000
    // at that bin, so the indices are 1 below it and 4096 from it on.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(40000, 10.25f));
    Rgr rgr = header_range(0.0f, 4096.0f);
    rgr(14) = 0.0f;
    rgr(15) = 4096.0f;
    std::vector<std::int32_t> cell(kBins), cum(kBins, 7);
    int ierr = 99;
    GRDCUMHST(path, rowfix::geosoft_igr(200, 200), rgr, 1.0f, cell, cum, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nonzero(cell), (std::map<int, int>{{11, 40000}}));
    for (std::size_t k = 0; k < kBins; ++k) ASSERT_EQ(cum[k], k < 10 ? 1 : 4096) << k;
}

TEST(Grdcumhst, NoCountsLeaveTheTableAlone) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(6, -1.0E32f));
    Rgr rgr = header_range(0.0f, 1.0f);
    rgr(14) = 0.0f;
    rgr(15) = 1.0f;
    std::vector<std::int32_t> cell(kBins, 7), cum(kBins, 7);
    int ierr = 99;
    GRDCUMHST(path, rowfix::geosoft_igr(3, 2), rgr, 1.0f, cell, cum, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(nonzero(cell).empty());
    EXPECT_EQ(cum, std::vector<std::int32_t>(kBins, 7));
}

struct StatCase {
    const char* what;
    int nx, ny;
    std::vector<float> values;
    float zmin, zmax, zmean, zstd;
    int ndat, nnull;
};

TEST(Grdstat, MinimumMaximumMeanAndPopulationDeviation) {
    std::vector<float> offset;
    for (int i = 0; i < 10000; ++i) offset.push_back(1.0e6f + static_cast<float>(i % 2));
    const StatCase cases[] = {
        {"four values and a null", 5, 1, {1.0f, -1.0E30f, 2.0f, 3.0f, 4.0f}, 1.0f, 4.0f, 2.5f,
         static_cast<float>(std::sqrt(1.25)), 4, 1},
        {"first value the largest", 3, 1, {9.0f, 1.0f, 2.0f}, 1.0f, 9.0f, 4.0f,
         static_cast<float>(std::sqrt(38.0 / 3.0)), 3, 0},
        {"not-a-number and -inf are null", 2, 2, {NAN, -INFINITY, 2.0f, 2.0f}, 2.0f, 2.0f, 2.0f, 0.0f, 2, 2},
        {"no valid value", 2, 1, {-1.0E32f, -1.0E30f}, -1.0E32f, -1.0E32f, -1.0E32f, -1.0E32f, 0, 2},
        {"large mean, small spread", 100, 100, offset, 1.0e6f, 1.0e6f + 1.0f, 1000000.5f, 0.5f, 10000, 0},
    };
    for (const StatCase& c : cases) {
        TempDir dir;
        const std::string path = dir.file("g.grd");
        rowfix::write_grid(path, c.values);
        Rgr rgr = header_range(0.0f, 1.0f);
        float zmin = 0, zmax = 0, zmean = 0, zstd = 0;
        int ndat = -1, nnull = -1, ierr = 99;
        GRDSTAT(path + "   ", rowfix::geosoft_igr(c.nx, c.ny), rgr, zmin, zmax, zmean, zstd, ndat, nnull, ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        EXPECT_EQ(zmin, c.zmin) << c.what;
        EXPECT_EQ(zmax, c.zmax) << c.what;
        EXPECT_FLOAT_EQ(zmean, c.zmean) << c.what;
        EXPECT_FLOAT_EQ(zstd, c.zstd) << c.what;
        EXPECT_EQ(ndat, c.ndat) << c.what;
        EXPECT_EQ(nnull, c.nnull) << c.what;
        EXPECT_EQ(rgr(10), zmin) << c.what;
        EXPECT_EQ(rgr(11), zmax) << c.what;
        EXPECT_EQ(rgr(12), zmean) << c.what;
        EXPECT_EQ(rgr(13), zstd) << c.what;
    }
}

TEST(Grdstat, FailuresLeaveEverythingUnchanged) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f});  // one value short of 3 x 2
    struct Case { const char* what; std::string name; std::function<void(Igr&)> change; int want; } cases[] = {
        {"blank name", "", [](Igr&) {}, -1},
        {"image format", path, [](Igr& g) { g(1) = 6; }, -1},
        {"compressed grid", path, [](Igr& g) { g(5) = -4; }, -1},
        {"missing file", dir.file("none.grd"), [](Igr&) {}, -3},
        {"file shorter than its rows", path, [](Igr&) {}, -4},
    };
    for (const Case& c : cases) {
        Igr igr = rowfix::geosoft_igr(3, 2);
        c.change(igr);
        Rgr rgr = header_range(-7.0f, 7.0f);
        float zmin = 11, zmax = 12, zmean = 13, zstd = 14;
        int ndat = 15, nnull = 16, ierr = 99;
        GRDSTAT(c.name, igr, rgr, zmin, zmax, zmean, zstd, ndat, nnull, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_EQ(zmin, 11) << c.what;
        EXPECT_EQ(zstd, 14) << c.what;
        EXPECT_EQ(ndat, 15) << c.what;
        EXPECT_EQ(rgr(10), -7.0f) << c.what;
        EXPECT_EQ(rgr(11), 7.0f) << c.what;
    }
    // One row is fine for the statistics.
    const std::string row = dir.file("row.grd");
    rowfix::write_grid(row, {1.0f, 2.0f, 3.0f});
    Rgr rgr = header_range(0.0f, 1.0f);
    float zmin = 0, zmax = 0, zmean = 0, zstd = 0;
    int ndat = 0, nnull = 0, ierr = 99;
    GRDSTAT(row, rowfix::geosoft_igr(3, 1), rgr, zmin, zmax, zmean, zstd, ndat, nnull, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(zmean, 2.0f);
}

}  // namespace
