// The run scan over a grid in memory finds the same tables as the scan of
// the same grid in its file.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "contour/contseg.hpp"
#include "contour_grid.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

// Builds one random 37 by 23 grid, scans it once from its file and once from memory, and requires
// every row run, column run and range value to match.
TEST(ContSegMemory, SameTablesAsTheFileScan) {
    // A fixed seed gives the same grid, and so the same tables, on every run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> hole(0, 9);
    const int nx = 37, ny = 23;
    std::vector<std::vector<float>> rows(ny, std::vector<float>(nx));
    std::vector<float> flat;
    for (auto& row : rows)
        for (float& v : row) {
            // About one node in ten takes the blank value that both scans are given, so runs break
            // at holes.
            v = hole(rng) == 0 ? -1.0e32f : value(rng);
            flat.push_back(v);
        }
    testutil::TempDir dir;
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    plat::ByteFile f = plat::ByteFile::open(dir.file("g.grd"), plat::Access::Read);
    contour::ContRuns a, b;
    // Both error codes start nonzero, so the checks below show that each scan set zero itself.
    int ea = 1, eb = 1;
    contour::CONTSEG(f.fd(), nx, ny, -1.0e32f, a, ea);
    contour::CONTSEG(flat, nx, ny, -1.0e32f, b, eb);
    ASSERT_EQ(ea, 0);
    ASSERT_EQ(eb, 0);
    // With no row runs the comparisons would pass with nothing checked.
    ASSERT_FALSE(a.rows.empty());
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t k = 0; k < a.rows.size(); ++k) {
        EXPECT_EQ(a.rows[k].row, b.rows[k].row);
        EXPECT_EQ(a.rows[k].first, b.rows[k].first);
        EXPECT_EQ(a.rows[k].last, b.rows[k].last);
        EXPECT_EQ(a.rows[k].low, b.rows[k].low);
        EXPECT_EQ(a.rows[k].high, b.rows[k].high);
    }
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (std::size_t k = 0; k < a.columns.size(); ++k) {
        EXPECT_EQ(a.columns[k].column, b.columns[k].column);
        EXPECT_EQ(a.columns[k].first, b.columns[k].first);
        EXPECT_EQ(a.columns[k].last, b.columns[k].last);
    }
    EXPECT_EQ(a.zmin, b.zmin);
    EXPECT_EQ(a.zmax, b.zmax);
    EXPECT_EQ(a.eps, b.eps);

    // A grid shorter than its counts is refused.
    contour::CONTSEG(std::span<const float>(flat).first(flat.size() - 1), nx, ny, -1.0e32f, b, eb);
    // Dropping the last value leaves 850 of the 851 nodes, which must be refused as kBadSize.
    EXPECT_EQ(eb, contour::kBadSize);
}
