// Histogram colour tables: the equalisation of a histogram, the file layout,
// and tables of grids written by the grid writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "minc/geoout.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "survey/colourtable.hpp"
#include "testutil.hpp"

namespace {

using Cells = std::vector<std::int32_t>;

Cells equalise(const Cells& cell) {
    Cells t(survey::HST_ENTRIES, -7);
    survey::equalise_histogram(cell, t);
    return t;
}

bool non_decreasing(const Cells& t) {
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] < t[i - 1]) return false;
    return true;
}

// A bottom-first grid of nc x nr values written by the grid writer.
void write_grid(const std::string& path, int nc, int nr, const std::vector<float>& g) {
    float lo = 0, hi = 0;
    int ierr = 0;
    GEOOUT(0, path, {}, nc, nr, g, 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, -99999.0f, lo, hi, ierr);
    ASSERT_EQ(ierr, 0);
}

std::int32_t i32_at(const std::string& b, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

float f32_at(const std::string& b, std::size_t off) {
    float v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

}  // namespace

TEST(Equalise, AllNodesInOneInterval) {
    // Every counted node in interval k: entries 2..k-1 are 1, k..4096 are 4096.
    for (int k : {2, 3, 100, 2048, 4095}) {
        SCOPED_TRACE(k);
        Cells cell(4096, 0);
        cell[static_cast<std::size_t>(k - 1)] = 37;
        const Cells t = equalise(cell);
        EXPECT_EQ(t[0], 0);
        for (int i = 2; i < k; ++i) ASSERT_EQ(t[static_cast<std::size_t>(i - 1)], 1) << i;
        for (int i = k; i <= 4096; ++i) ASSERT_EQ(t[static_cast<std::size_t>(i - 1)], 4096) << i;
    }
}

TEST(Equalise, EvenSpreadFollowsTheStraightLine) {
    // One node per interval 2..4095: entry i = trunc((i - 1) x 4095 / 4094 + 1.0001).
    Cells cell(4096, 1);
    const Cells t = equalise(cell);
    EXPECT_EQ(t[0], 0);
    for (int i = 2; i <= 4096; ++i) {
        const int running = std::min(i - 1, 4094);
        const auto want = static_cast<std::int32_t>(running * 4095.0 / 4094.0 + 1.0001);
        ASSERT_EQ(t[static_cast<std::size_t>(i - 1)], want) << i;
        ASSERT_LE(std::abs(t[static_cast<std::size_t>(i - 1)] - i), 1) << i;
    }
}

TEST(Equalise, EndIntervalsTakeNoPart) {
    struct Case {
        const char* what;
        int low_count, high_count;
    };
    const Case cases[] = {{"tails empty", 0, 0}, {"large tails", 100000, 55555}, {"low tail only", 9, 0}};
    Cells base(4096, 0);
    base[9] = 3;   // interval 10
    base[29] = 1;  // interval 30
    const Cells want = equalise(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cells cell = base;
        cell[0] = c.low_count;
        cell[4095] = c.high_count;
        EXPECT_EQ(equalise(cell), want);
    }
    // Three quarters of the nodes below interval 30: trunc(3 x 4095 / 4 + 1.0001) = 3072.
    EXPECT_EQ(want[8], 1);
    EXPECT_EQ(want[9], 3072);
    EXPECT_EQ(want[28], 3072);
    EXPECT_EQ(want[29], 4096);
    EXPECT_EQ(want[4095], 4096);
}

TEST(Equalise, NothingCountedGivesTheStraightLine) {
    // A constant grid: GRDHST counts its one value in interval 1 only.
    Cells cell(4096, 0);
    cell[0] = 1;
    const Cells t = equalise(cell);
    EXPECT_EQ(t[0], 0);
    for (int i = 2; i <= 4096; ++i) ASSERT_EQ(t[static_cast<std::size_t>(i - 1)], i);
}

TEST(Equalise, LargeCountsStayExact) {
    // 513 x 513 samples spread over two intervals: no overflow, last entry 4096.
    Cells cell(4096, 0);
    cell[1] = 131584;
    cell[4094] = 131585;
    const Cells t = equalise(cell);
    EXPECT_EQ(t[1], static_cast<std::int32_t>(131584.0 * 4095.0 / 263169.0 + 1.0001));
    EXPECT_EQ(t[4093], t[1]);
    EXPECT_EQ(t[4094], 4096);
    EXPECT_EQ(t[4095], 4096);
    EXPECT_TRUE(non_decreasing(t));
}

TEST(HstFile, LayoutOfAFlatTable) {
    testutil::TempDir dir;
    const std::string path = dir.file("flat.hst");
    ASSERT_EQ(survey::write_hst(path, survey::flat_table(-10.0f, 10.0f)), survey::HST_OK);
    const std::string b = testutil::read_file(path);
    ASSERT_EQ(b.size(), 16394u);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 1u);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0u);
    EXPECT_EQ(f32_at(b, 2), -10.0f);
    EXPECT_EQ(f32_at(b, 6), 10.0f);
    for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(i32_at(b, 10 + 4 * i), 1) << i;
    // An existing file is overwritten.
    ASSERT_EQ(survey::write_hst(path, survey::flat_table(-4.0f, 4.0f)), survey::HST_OK);
    const std::string b2 = testutil::read_file(path);
    ASSERT_EQ(b2.size(), 16394u);
    EXPECT_EQ(f32_at(b2, 2), -4.0f);
}

TEST(HstFile, WriteFailuresReported) {
    testutil::TempDir dir;
    EXPECT_EQ(survey::write_hst(dir.file("no/dir/t.hst"), survey::flat_table(0, 1)), survey::HST_WRITE_FAILED);
    // A full disk: the table is not made, a table of its name stays as it
    // was and nothing else is left in the folder.
    const std::string path = dir.file("t.hst");
    testutil::write_file(path, "earlier table");
    const int st = testutil::with_file_size_limit(4000, [&] { return survey::write_hst(path, survey::flat_table(0, 1)) == survey::HST_WRITE_FAILED ? 0 : 1; });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(testutil::read_file(path), "earlier table");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"t.hst"});
    // An input of the run is never the table.
    {
        plat::RunScope run;
        plat::register_input(path);
        EXPECT_EQ(survey::write_hst(path, survey::flat_table(0, 1)), survey::HST_WRITE_FAILED);
    }
    EXPECT_EQ(testutil::read_file(path), "earlier table");
}

TEST(EqualisedTable, RampGridGivesNearlyStraightTable) {
    testutil::TempDir dir;
    const std::string grid = dir.file("ramp.grd");
    std::vector<float> g;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) g.push_back(static_cast<float>(r * 100 + c));
    write_grid(grid, 100, 100, g);
    survey::ColourTable t;
    int ierr = 99;
    ASSERT_EQ(survey::equalised_table(grid, t, ierr), survey::HST_OK);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(t.entries.size(), 4096u);
    EXPECT_EQ(t.entries[0], 0);
    EXPECT_EQ(t.entries[4095], 4096);
    EXPECT_TRUE(non_decreasing(t.entries));
    // Clipping 1 % at each end would keep more than 3000 of the 4096
    // intervals, so the range stays the grid's own.
    EXPECT_FLOAT_EQ(t.low, 0.0f);
    EXPECT_FLOAT_EQ(t.high, 9999.0f);
    for (std::size_t i = 1; i < 4096; ++i) ASSERT_NEAR(t.entries[i], static_cast<double>(i + 1), 20.0) << i;
}

// The ends are the histogram range as GRDHST returns it, equal for a
// constant grid; with no count in the inner intervals the entries are the
// straight line.
TEST(EqualisedTable, ConstantGridKeepsItsValueAsBothEnds) {
    testutil::TempDir dir;
    const std::string grid = dir.file("flat.grd");
    write_grid(grid, 20, 10, std::vector<float>(200, 42.0f));
    survey::ColourTable t;
    int ierr = 0;
    ASSERT_EQ(survey::equalised_table(grid, t, ierr), survey::HST_OK);
    EXPECT_EQ(t.low, 42.0f);
    EXPECT_EQ(t.high, 42.0f);
    EXPECT_EQ(t.entries[0], 0);
    for (std::size_t i = 1; i < 4096; ++i) ASSERT_EQ(t.entries[i], static_cast<std::int32_t>(i + 1));
}

TEST(EqualisedTable, FailuresNamedAndNoTableLeft) {
    testutil::TempDir dir;
    // A grid file cut short after its header: the histogram cannot be read.
    const std::string whole = dir.file("whole.grd");
    std::vector<float> g(64);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<float>(i);
    write_grid(whole, 8, 8, g);
    const std::string cut = dir.file("cut.grd");
    testutil::write_file(cut, testutil::read_file(whole).substr(0, 512 + 100));
    // One row only: GRDHST refuses grids of fewer than two rows.
    const std::string row = dir.file("row.grd");
    write_grid(row, 8, 1, std::vector<float>(g.begin(), g.begin() + 8));

    struct Case {
        const char* what;
        std::string grid;
        int status;
        int ierr_expected;  // 0: any negative status
    };
    const Case cases[] = {
        {"missing grid", dir.file("none.grd"), survey::HST_HEADER_FAILED, 0},
        {"not a grid", dir.file("text.grd"), survey::HST_HEADER_FAILED, 0},
        {"truncated grid", cut, survey::HST_HISTOGRAM_FAILED, -4},
        {"single row", row, survey::HST_HISTOGRAM_FAILED, -2},
    };
    testutil::write_file(dir.file("text.grd"), "this is not a grid\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        survey::ColourTable t;
        int ierr = 0;
        EXPECT_EQ(survey::equalised_table(c.grid, t, ierr), c.status);
        EXPECT_LT(ierr, 0);
        if (c.ierr_expected != 0) {
            EXPECT_EQ(ierr, c.ierr_expected);
        }
    }
}

// A grid the caller holds open (a grid being made) gives through its
// handle the table, status and reason its name gives, and never needs the
// name: it is read with the name already gone.
TEST(EqualisedTable, AGridHeldOpenIsReadThroughItsHandleAlone) {
    testutil::TempDir dir;
    std::vector<float> ramp;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) ramp.push_back(static_cast<float>(r * r + c));
    write_grid(dir.file("ramp.grd"), 40, 30, ramp);
    write_grid(dir.file("row.grd"), 40, 1, std::vector<float>(ramp.begin(), ramp.begin() + 40));
    testutil::write_file(dir.file("cut.grd"), testutil::read_file(dir.file("ramp.grd")).substr(0, 512 + 100));
    testutil::write_file(dir.file("text.grd"), "this is not a grid\n");
    for (const char* name : {"ramp.grd", "row.grd", "cut.grd", "text.grd"}) {
        SCOPED_TRACE(name);
        const std::string grid = dir.file(name);
        survey::ColourTable by_name, by_handle;
        int named_ierr = 0, held_ierr = 0;
        const int named = survey::equalised_table(grid, by_name, named_ierr);
        plat::ByteFile held = plat::ByteFile::open(grid, plat::Access::Read);
        ASSERT_TRUE(held.is_open());
        std::filesystem::remove(grid);
        EXPECT_EQ(survey::equalised_table(held.fd(), by_handle, held_ierr), named);
        EXPECT_EQ(held_ierr, named_ierr);
        EXPECT_EQ(survey::hst_bytes(by_handle), survey::hst_bytes(by_name));
    }
    survey::ColourTable none;
    int ierr = 0;
    EXPECT_EQ(survey::equalised_table(-1, none, ierr), survey::HST_HEADER_FAILED);
    EXPECT_LT(ierr, 0);
}
