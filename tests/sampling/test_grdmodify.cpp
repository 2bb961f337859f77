// Header edit and grid-on-grid blanking on grid files written here; the
// blanking of random grids is compared with a NumPy nearest-node reference
// by test_sampling_points.py.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "sampling/grdmodify.hpp"
#include "sampling_fixture.hpp"

using testutil::TempDir;

namespace {

using sampfix::B;

// Only the 32 bytes at offset 20 may change: the four doubles for the two spacings and the origin.
// Near 7,000,000, floats are 0.5 apart, so 7000000.125 has no single-precision form and the exact
// check at the end fails if a value passes through float.
TEST(Grdmodify, RewritesOnlySpacingsAndOrigin) {
    TempDir dir;
    const sampfix::Frame f{4, 3, 0, 0, 1, 1};
    const std::string path = dir.file("g.grd");
    sampfix::write(path, f, sampfix::stored(f, [](int i, int j) { return static_cast<float>(i * j); }));
    const std::string before = testutil::read_file(path);
    // The status starts at 99, so the assert fails if the call never sets it.
    int ierr = 99;
    GRDMODIFY(path, 500000.25, 2.5, 7000000.125, 5.0, ierr);
    ASSERT_EQ(ierr, 0);
    const std::string after = testutil::read_file(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 20), before.substr(0, 20));
    // Equal sizes, equal bytes before offset 20 and equal bytes from offset 52 to the end show
    // that the rest of the header and every grid value stay as they were.
    EXPECT_EQ(after.substr(52), before.substr(52));
    double v[4];
    std::memcpy(v, after.data() + 20, 32);
    EXPECT_EQ(v[0], 2.5);           // column spacing
    EXPECT_EQ(v[1], 5.0);           // row spacing
    EXPECT_EQ(v[2], 500000.25);     // x of the first column
    EXPECT_EQ(v[3], 7000000.125);   // y of the bottom row
}

TEST(Grdmodify, StatusCodes) {
    TempDir dir;
    const sampfix::Frame f{4, 3, 0, 0, 1, 1};
    const auto values = sampfix::stored(f, [](int, int) { return 1.0f; });
    const std::string int16 = dir.file("i.grd"), cut = dir.file("c.grd"), good = dir.file("g.grd");
    rowfix::write_geosoft(int16, values, 4, 3, 1, 2, 1);
    sampfix::write(good, f, values);
    // The first 540 bytes keep the 512-byte header and only 7 of the 12 float values, so a full
    // header alone does not make the file usable.
    testutil::write_file(cut, testutil::read_file(good).substr(0, 540));
    struct Case { const char* what; std::string name; int ierr; } cases[] = {
        {"blank name", "   ", -1},
        {"missing file", dir.file("none.grd"), -2},
        {"16-bit grid", int16, -3},
        {"truncated grid", cut, -3},
        {"header only", dir.file("short.grd"), -3},
    };
    // This file is written only now, after the case table has built its path; its 10 zero bytes
    // are fewer than a 512-byte header.
    testutil::write_file(dir.file("short.grd"), std::string(10, '\0'));
    for (const Case& c : cases) {
        // Names without a slash, here only the blank one, are not read. Each other file is read
        // before the call, and if that gave any bytes it must come back unchanged, so a refused
        // call must not write.
        const std::string before = c.name.find('/') == std::string::npos ? "" : testutil::read_file(c.name);
        int ierr = 99;
        GRDMODIFY(c.name, 1, 2, 3, 4, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        if (!before.empty()) {
            EXPECT_EQ(testutil::read_file(c.name), before) << c.what;
        }
    }
}

// First grid 8 x 6 at (0, 0) spacing 1; mask frames vary per case.
const sampfix::Frame kGrid{8, 6, 0, 0, 1, 1};
// 10 i + j + 1 gives every node of the 8 x 6 grid its own nonzero value; for example, node (3, 2)
// holds 33.
float grid_value(int i, int j) { return static_cast<float>(10 * i + j + 1); }

struct Mask {
    sampfix::Frame f;
    std::function<float(int, int)> z;
};

// The first two mask frames start at x = -1 and y = -1, so mask node (4, 3) lies on grid node (3,
// 2). For the narrow mask (x 2..5, y 1..3), the expectations blank nodes west and east of it only
// in the rows it spans; rows 0, 4 and 5 keep their values.
TEST(Grdmsk2, BlanksWhereTheMaskHasNoValue) {
    auto full = [](int, int) { return 1.0f; };
    struct Case {
        const char* what;
        Mask mask;
        int sense;
        std::function<bool(int, int)> blanked;  // node (i, j) of the first grid
    } cases[] = {
        {"mask covering the grid without blanks", {{10, 8, -1, -1, 1, 1}, full}, 1,
         [](int, int) { return false; }},
        {"nearest mask node blank", {{10, 8, -1, -1, 1, 1}, [](int i, int j) { return i == 4 && j == 3 ? B : 1.0f; }},
         1, [](int i, int j) { return i == 3 && j == 2; }},
        // Blank mask node at (4, 2): grid nodes whose nearest mask node it is
        // (halves round away from zero, so x = 3 and y = 1 go to it, x = 5
        // and y = 3 to the next).
        {"coarse mask: the nodes nearest its blank node", {{5, 4, 0, 0, 2, 2},
         [](int i, int j) { return i == 2 && j == 1 ? B : 1.0f; }}, 1,
         [](int i, int j) { return (i == 3 || i == 4) && (j == 1 || j == 2); }},
        {"mask narrower and shorter than the grid", {{4, 3, 2, 1, 1, 1}, full}, 1,
         [](int i, int j) { return j >= 1 && j <= 3 && (i < 2 || i > 5); }},
        {"top row first (IGR(6) = -2)", {{4, 3, 2, 1, 1, 1}, full}, -2,
         [](int i, int j) { return j >= 1 && j <= 3 && (i < 2 || i > 5); }},
        {"IGR(6) = 2 also top row first", {{4, 3, 2, 1, 1, 1}, full}, 2,
         [](int i, int j) { return j >= 1 && j <= 3 && (i < 2 || i > 5); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string grid = dir.file("g.grd"), mask = dir.file("m.grd");
        // Node (0, 0) is already blank: it keeps its stored value.
        const float old_blank = -5.0E31f;
        auto gz = [&](int i, int j) { return i == 0 && j == 0 ? old_blank : grid_value(i, j); };
        // Only sense 1 writes the bottom row first; -2 and 2 both store the file top row first.
        // The record built below still carries the case's own IGR(6).
        const int file_sense = c.sense == 1 ? 1 : -2;
        sampfix::write(grid, kGrid, sampfix::stored(kGrid, gz, file_sense), file_sense);
        sampfix::write(mask, c.mask.f, sampfix::stored(c.mask.f, c.mask.z));
        Igr igr = sampfix::record_igr(kGrid, c.sense);
        Rgr rgr = sampfix::record_rgr(kGrid);
        rgr(7) = -7.0f;  // the value written into blanked nodes
        int ierr = 99;
        GRDMSK2(grid, igr, rgr, mask, sampfix::record_igr(c.mask.f), sampfix::record_rgr(c.mask.f), ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        // These are the 48 values after the 512-byte header, in file order. The wanted vector uses
        // the same order, so the two compare element by element.
        const auto got = rowfix::read_floats(grid, 512, 48);
        const auto want = sampfix::stored(kGrid, [&](int i, int j) {
            // Node (0, 0) must keep -5.0E31 in every case and never take the fill -7.
            if (i == 0 && j == 0) return old_blank;
            return c.blanked(i, j) ? -7.0f : grid_value(i, j);
        }, file_sense);
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(Grdmsk2, StatusCodesLeaveTheGridAlone) {
    const sampfix::Frame mf{10, 8, -1, -1, 1, 1};
    // Mask columns 0..4 are blank. With frame mf, a call that went ahead would blank grid nodes at
    // x 0..3 and change the bytes checked at the end.
    auto holey = [](int i, int) { return i < 5 ? B : 1.0f; };
    struct Case {
        const char* what;
        std::string grid, mask;  // names under the test directory; "" stays blank
        sampfix::Frame mframe;
        int image_code;          // IGRM(1) when not 0
        bool cut_mask;
        int ierr;
    } cases[] = {
        {"blank grid name", "", "m.grd", mf, 0, false, -1},
        {"blank mask name", "g.grd", "", mf, 0, false, -1},
        {"touching extents", "g.grd", "m.grd", {4, 4, 7, 0, 1, 1}, 0, false, -1},
        {"mask east of the grid", "g.grd", "m.grd", {4, 4, 9, 0, 1, 1}, 0, false, -1},
        {"mask with an image format code", "g.grd", "m.grd", mf, 5, false, -1},
        {"missing mask", "g.grd", "none.grd", mf, 0, false, -2},
        {"missing grid", "none.grd", "m.grd", mf, 0, false, -2},
        {"truncated mask", "g.grd", "m.grd", mf, 0, true, -3},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string grid = dir.file("g.grd"), mask = dir.file("m.grd");
        sampfix::write(grid, kGrid, sampfix::stored(kGrid, grid_value));
        sampfix::write(mask, c.mframe, sampfix::stored(c.mframe, holey));
        // The first 600 bytes keep the header and 22 of the 80 mask values.
        if (c.cut_mask) testutil::write_file(mask, testutil::read_file(mask).substr(0, 600));
        const std::string before = testutil::read_file(grid);
        Igr igrm = sampfix::record_igr(c.mframe);
        if (c.image_code) igrm(1) = c.image_code;
        int ierr = 99;
        // A blank grid name reaches the call as a single space; a blank mask name reaches it as an
        // empty string.
        GRDMSK2(c.grid.empty() ? " " : dir.file(c.grid), sampfix::record_igr(kGrid), sampfix::record_rgr(kGrid),
                c.mask.empty() ? "" : dir.file(c.mask), igrm, sampfix::record_rgr(c.mframe), ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        // Whatever the status, the grid file must keep every byte.
        EXPECT_EQ(testutil::read_file(grid), before) << c.what;
    }
}

}  // namespace
