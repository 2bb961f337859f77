// Grid transforms: GEOVALID, GEOLIMITS, GEOTRIM, GEOFLIP.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "minc/geotransform.hpp"
#include "test_geoout_files.hpp"
#include "testutil.hpp"

namespace {

using geofiles::f32;
using geofiles::f64;
using geofiles::FileSizeLimit;
using geofiles::i32;
using geofiles::values;

using geofiles::kBlank;
// Short alias for the blank value, so the stored value lists below read as grids, with each B
// marking a blank node.
constexpr float B = kBlank;

// A grid file written by the test itself, with fields that the transforms
// must not carry over (rotation, base, multiplier, label).
struct GridSpec {
    // code gives the stored row order as the tests use it: 1 means bottom row first, -2 means top
    // row first (GEOVALID rewrites those bottom first), and -1 is refused as column ordered.
    int nc, nr, code;
    double dx, dy, x0, y0;
    std::vector<float> stored;  // stored rows in file order
    // es is the byte size of a value and kind its type; the defaults 4 and 2 make a float grid,
    // and each refusal case below changes one or both.
    int es = 4, kind = 2;
    // A rotation of 15 is written so a transform that copied it would fail the header check, which
    // expects 0.
    double rot = 15.0, base = 0.0, mult = 1.0;
};

// Builds a 512-byte space-filled header with the fields at fixed offsets, then appends the stored
// values as raw host-order float bytes; a shorter stored list gives a truncated body without
// complaint.
std::string make_grid(const GridSpec& g) {
    std::string h(512, ' ');
    auto put = [&](std::size_t at, const void* p, std::size_t n) { std::memcpy(h.data() + at, p, n); };
    auto i = [&](std::size_t at, std::int32_t v) { put(at, &v, 4); };
    auto d = [&](std::size_t at, double v) { put(at, &v, 8); };
    auto f = [&](std::size_t at, float v) { put(at, &v, 4); };
    i(0, g.es); i(4, g.kind); i(8, g.nc); i(12, g.nr); i(16, g.code);
    d(20, g.dx); d(28, g.dy); d(36, g.x0); d(44, g.y0); d(52, g.rot); d(60, g.base); d(68, g.mult);
    h.replace(76, 5, "LABEL");
    // The five integers from 140 to 156 are set to 1 so a copied value shows up; the written
    // header must hold 0 there.
    for (std::size_t at = 140; at < 160; at += 4) i(at, 1);
    // Range, blank and trailing fields are zero here, so every value checked at 160 to 184 must
    // come from the transform itself.
    f(160, 0.0f); f(164, 0.0f); f(168, 0.0f); f(172, 0.0f); d(176, 0.0); i(184, 0);
    std::string body(g.stored.size() * 4, '\0');
    std::memcpy(body.data(), g.stored.data(), body.size());
    return h + body;
}

// The header every transform writes, from the writer's field table.
void expect_system_header(const std::string& s, int nc, int nr, int code, double dx, double dy, double x0,
                          double y0, float zmin, float zmax) {
    // ASSERT leaves this void helper early, so a file shorter than a header never reaches the
    // offset reads below.
    ASSERT_GE(s.size(), 512u);
    EXPECT_EQ(i32(s, 0), 4);
    EXPECT_EQ(i32(s, 4), 2);
    EXPECT_EQ(i32(s, 8), nc);
    EXPECT_EQ(i32(s, 12), nr);
    EXPECT_EQ(i32(s, 16), code);
    EXPECT_EQ(f64(s, 20), dx);
    EXPECT_EQ(f64(s, 28), dy);
    EXPECT_EQ(f64(s, 36), x0);
    EXPECT_EQ(f64(s, 44), y0);
    // Rotation, base and multiplier are always reset to 0, 0 and 1 whatever the input held (15
    // from make_grid).
    EXPECT_EQ(f64(s, 52), 0.0);
    EXPECT_EQ(f64(s, 60), 0.0);
    EXPECT_EQ(f64(s, 68), 1.0);
    EXPECT_EQ(s.substr(76, 64), std::string(64, ' '));
    for (std::size_t at = 140; at < 160; at += 4) EXPECT_EQ(i32(s, at), 0) << at;
    // zmin and zmax cover non-blank nodes only; an all-blank grid stores the blank in both.
    EXPECT_EQ(f32(s, 160), zmin);
    EXPECT_EQ(f32(s, 164), zmax);
    EXPECT_EQ(f32(s, 168), kBlank);
    EXPECT_EQ(f32(s, 172), kBlank);
    EXPECT_EQ(f64(s, 176), -1.0000000331813535E32);
    EXPECT_EQ(i32(s, 184), 0);
    EXPECT_EQ(s.substr(188, 324), std::string(324, ' '));
}

// ---- GEOVALID ----

TEST(Geovalid, BottomFirstFileUntouched) {
    testutil::TempDir dir;
    const std::string path = dir.file("g.grd");
    // A bottom-first float grid already has the system layout, so GEOVALID must leave its bytes as
    // they were.
    const std::string before = make_grid({3, 2, 1, 1, 1, 0, 0, {1, 2, 3, 4, 5, 6}});
    testutil::write_file(path, before);
    int ierr = 99;
    // Trailing blanks on the name are ignored: the file without them is the one validated.
    GEOVALID(path + "   ", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(testutil::read_file(path), before);
}

TEST(Geovalid, TopFirstRowsReversedWithSinglePrecisionGeometry) {
    testutil::TempDir dir;
    const std::string path = dir.file("g.grd");
    // Top first with code -2: the stored rows are 4 5 B over 1 2 3, so the bottom row is 1 2 3.
    testutil::write_file(path, make_grid({3, 2, -2, 0.1, 0.3, 1000.1, 2.7, {4, 5, B, 1, 2, 3}}));
    int ierr = 99;
    // The name ends at the NUL; the junk after it is not part of the path.
    GEOVALID(path + std::string(1, '\0') + "junk", ierr);
    EXPECT_EQ(ierr, 0);
    const std::string s = testutil::read_file(path);
    // Geometry passes through single precision, so 0.1 comes back as double(0.1f); the range 1 to
    // 5 skips the blank node.
    expect_system_header(s, 3, 2, 1, double(0.1f), double(0.3f), double(1000.1f), double(2.7f), 1.0f, 5.0f);
    EXPECT_EQ(values(s), (std::vector<float>{1, 2, 3, 4, 5, B}));
    int files = 0;
    // Counts directory entries to show that the rewrite left only the grid itself.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);  // no work file left behind
}

struct RefuseCase {
    const char* label;
    int code, es, kind;
    double base, mult;
};

class GeovalidRefuses : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(GeovalidRefuses, UnsupportedGridLeftUntouched) {
    const RefuseCase& c = GetParam();
    testutil::TempDir dir;
    const std::string path = dir.file("g.grd");
    GridSpec g{3, 2, c.code, 1, 1, 0, 0, {1, 2, 3, 4, 5, 6}};
    g.es = c.es;
    g.kind = c.kind;
    g.base = c.base;
    g.mult = c.mult;
    const std::string before = make_grid(g);
    testutil::write_file(path, before);
    int ierr = 0;
    GEOVALID(path, ierr);
    EXPECT_EQ(ierr, kGeoUnsupported);
    EXPECT_EQ(testutil::read_file(path), before);
}

// Each case starts from a valid top-first float grid and changes one or two header fields; the
// label becomes the test name.
INSTANTIATE_TEST_SUITE_P(Geovalid, GeovalidRefuses,
                         ::testing::Values(RefuseCase{"column_ordered_code", -1, 4, 2, 0, 1},
                                           RefuseCase{"two_byte_values", -2, 2, 1, 0, 1},
                                           RefuseCase{"integer_kind", -2, 4, 1, 0, 1},
                                           RefuseCase{"base_not_zero", -2, 4, 2, 100, 1},
                                           RefuseCase{"multiplier_not_one", -2, 4, 2, 0, 10}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Geovalid, TruncatedFileRefusedBeforeReading) {
    testutil::TempDir dir;
    const std::string path = dir.file("g.grd");
    std::string content = make_grid({3, 2, -2, 1, 1, 0, 0, {1, 2, 3, 4, 5, 6}});
    // Dropping the last 4 bytes leaves the body one value short of nc times nr.
    content.resize(content.size() - 4);
    testutil::write_file(path, content);
    int ierr = 0;
    GEOVALID(path, ierr);
    EXPECT_EQ(ierr, kGeoReadFailed);
    EXPECT_EQ(testutil::read_file(path), content);
    // Counts far beyond the file size.
    testutil::write_file(path, make_grid({100000, 100000, -2, 1, 1, 0, 0, {1, 2}}));
    GEOVALID(path, ierr);
    EXPECT_EQ(ierr, kGeoReadFailed);
    // ierr still holds kGeoReadFailed here, so the check shows the call overwrites it.
    GEOVALID(dir.file("missing.grd"), ierr);
    EXPECT_EQ(ierr, kGeoOpenFailed);
}

// ---- GEOLIMITS ----

struct LimitsCase {
    const char* label;
    int nc, nr;
    std::vector<float> stored;
    // Expected 1-based window of columns and stored rows, plus the ierr left after the call.
    int ixs, ixe, iys, iye, ierr;
};

class Geolimits : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(Geolimits, WindowOfNonBlankNodes) {
    const LimitsCase& c = GetParam();
    testutil::TempDir dir;
    testutil::write_file(dir.file("g.grd"), make_grid({c.nc, c.nr, -2, 1, 1, 0, 0, c.stored}));
    // ierr starts at 7: a grid with data leaves it untouched, and an all-blank grid sets -1.
    int ixs = 0, ixe = 0, iys = 0, iye = 0, ierr = 7;
    GEOLIMITS(dir.file("g.grd"), ixs, ixe, iys, iye, ierr);
    EXPECT_EQ(ixs, c.ixs);
    EXPECT_EQ(ixe, c.ixe);
    EXPECT_EQ(iys, c.iys);
    EXPECT_EQ(iye, c.iye);
    EXPECT_EQ(ierr, c.ierr);
}

// col and row are 1-based and count stored rows in file order, so (3, 5) in a 4-column grid sets
// index 4 * 4 + 2 = 18.
std::vector<float> one_node(int nc, int nr, int col, int row, float v) {
    std::vector<float> g(static_cast<std::size_t>(nc * nr), B);
    g[static_cast<std::size_t>((row - 1) * nc + col - 1)] = v;
    return g;
}

// -9.0E31 counts as data and -1.0E33 as blank; with no data the 2 x 1 window comes back inverted,
// start column 2 and end column 1.
INSTANTIATE_TEST_SUITE_P(
    Geolimits, Geolimits,
    ::testing::Values(LimitsCase{"single_node_col3_row5", 4, 6, one_node(4, 6, 3, 5, 1.0f), 3, 3, 5, 5, 7},
                      LimitsCase{"minus_9e31_is_data", 4, 6, one_node(4, 6, 2, 1, -9.0E31f), 2, 2, 1, 1, 7},
                      LimitsCase{"minus_1e33_is_blank", 2, 1, {-1.0E33f, B}, 2, 1, 1, 1, -1},
                      LimitsCase{"one_blank_node", 1, 1, {B}, 1, 1, 1, 1, -1},
                      LimitsCase{"spread", 3, 3, {B, B, B, 1, B, B, B, B, 2}, 1, 3, 2, 3, 7}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- GEOTRIM ----

TEST(Geotrim, TopFirstWindowKeepsRowOrderAndMovesOrigin) {
    testutil::TempDir dir;
    // 3 columns, 5 stored rows top first; data in stored rows 2 and 3, columns 2 and 3.
    const std::vector<float> stored = {B, B, B, B, 1, 2, B, B, 3, B, B, B, B, B, B};
    testutil::write_file(dir.file("in.grd"), make_grid({3, 5, -2, 10.0, 5.0, 1000.0, 2000.0, stored}));
    int ierr = 0;
    GEOTRIM(dir.file("in.grd"), dir.file("out.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    const std::string s = testutil::read_file(dir.file("out.grd"));
    // x origin 1000 + 1 * 10 = 1010; the window's bottom row is stored row 3 of 5, two rows above
    // the bottom, so y is 2000 + 2 * 5 = 2010.
    expect_system_header(s, 2, 2, -2, 10.0, 5.0, 1010.0, 2010.0, 1.0f, 3.0f);
    EXPECT_EQ(values(s), (std::vector<float>{1, 2, B, 3}));
}

TEST(Geotrim, BottomFirstOriginFromFirstStoredRow) {
    testutil::TempDir dir;
    const std::vector<float> stored = {B, B, B, B, B, 7, B, B, B};
    // Value 7 sits in stored row 2, column 3 of a bottom-first grid: x = 10 + 2 * 0.5 = 11, y = 20
    // + 1 * 0.25 = 20.25.
    testutil::write_file(dir.file("in.grd"), make_grid({3, 3, 1, 0.5, 0.25, 10.0, 20.0, stored}));
    int ierr = 0;
    GEOTRIM(dir.file("in.grd"), dir.file("out.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    const std::string s = testutil::read_file(dir.file("out.grd"));
    expect_system_header(s, 1, 1, 1, 0.5, 0.25, 11.0, 20.25, 7.0f, 7.0f);
}

TEST(Geotrim, AllBlankWritesNothing) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.grd"), make_grid({1, 1, 1, 1, 1, 0, 0, {B}}));
    int ierr = 0;
    GEOTRIM(dir.file("in.grd"), dir.file("out.grd"), ierr);
    // With no data there is no window to write, so no output file is created.
    EXPECT_EQ(ierr, kGeoNoData);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
}

TEST(Geotrim, BlankOutputNameIsOutfile) {
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    testutil::write_file("in.grd", make_grid({2, 1, 1, 1, 1, 0, 0, {1, 2}}));
    int ierr = 0;
    // An all-blank output name falls back to outfile.grd in the working directory.
    GEOTRIM("in.grd", "   ", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "outfile.grd"));
}

TEST(Geotrim, TrimInPlaceReplacesInput) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.grd"), make_grid({3, 1, 1, 1, 1, 0, 0, {B, 4, B}}));
    int ierr = 0;
    GEOTRIM(dir.file("in.grd"), dir.file("in.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(values(testutil::read_file(dir.file("in.grd"))), (std::vector<float>{4}));
}

TEST(Geotrim, FailuresReported) {
    testutil::TempDir dir;
    int ierr = 0;
    GEOTRIM(dir.file("missing.grd"), dir.file("out.grd"), ierr);
    EXPECT_EQ(ierr, kGeoOpenFailed);
    testutil::write_file(dir.file("in.grd"), make_grid({2, 1, 1, 1, 1, 0, 0, {1, 2}}));
    ierr = 0;
    GEOTRIM(dir.file("in.grd"), dir.file("nodir/out.grd"), ierr);
    EXPECT_EQ(ierr, kGeoCreateFailed);
}

TEST(Geotransform, LongestFileNameStillWritten) {
    // A last path component of 250 characters leaves no room to append a
    // suffix for a work file; the outputs are written all the same.
    testutil::TempDir dir;
    // 246 characters plus ".grd" make the 250-character last component.
    const std::string longname = dir.file(std::string(246, 'g') + ".grd");
    testutil::write_file(longname, make_grid({3, 2, -2, 1, 1, 0, 0, {B, 4, B, 1, 2, B}}));
    int ierr = 99;
    GEOVALID(longname, ierr);
    EXPECT_EQ(ierr, 0);
    // Top-first rows B 4 B over 1 2 B are rewritten bottom first.
    EXPECT_EQ(values(testutil::read_file(longname)), (std::vector<float>{1, 2, B, B, 4, B}));
    ierr = 0;
    GEOTRIM(longname, longname, ierr);
    EXPECT_EQ(ierr, 0);
    // The trim keeps columns 1 to 2 and both rows, dropping the all-blank third column.
    EXPECT_EQ(values(testutil::read_file(longname)), (std::vector<float>{1, 2, B, 4}));
    ierr = 99;
    GEOFLIP(longname, longname, ierr);
    EXPECT_EQ(ierr, 0);
    // Flipping the 2 x 2 grid stores it top first, its top row taken from the last input column
    // read downward: 4 2, then B 1.
    EXPECT_EQ(values(testutil::read_file(longname)), (std::vector<float>{4, 2, B, 1}));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(Geotransform, FullDiskKeepsInputAndLeavesNoFile) {
    testutil::TempDir dir;
    // 3600 floats make a body of 14400 bytes, well past the 4096-byte limit below.
    std::vector<float> stored(60 * 60, 2.0f);
    const std::string before = make_grid({60, 60, -2, 1, 1, 0, 0, stored});
    testutil::write_file(dir.file("in.grd"), before);
    int ierr = 0;
    {
        // The limit is in force only inside this block, so the checks after it can read and count
        // files freely.
        FileSizeLimit limit(4096);
        GEOVALID(dir.file("in.grd"), ierr);
        EXPECT_EQ(ierr, kGeoWriteFailed);
        ierr = 0;
        GEOTRIM(dir.file("in.grd"), dir.file("in.grd"), ierr);
        EXPECT_EQ(ierr, kGeoWriteFailed);
        ierr = 0;
        GEOFLIP(dir.file("in.grd"), dir.file("out.grd"), ierr);
        EXPECT_EQ(ierr, kGeoWriteFailed);
    }
    // Even the in-place trim leaves the input intact, and no work or output file survives.
    EXPECT_EQ(testutil::read_file(dir.file("in.grd")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

// ---- GEOFLIP ----

TEST(Geoflip, ExampleGridBothRowOrders) {
    // Letters stand for positions, so the expected order below reads as a permutation of the
    // input.
    const float a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    testutil::TempDir dir;
    testutil::write_file(dir.file("up.grd"), make_grid({3, 2, 1, 10.0, 5.0, 100.0, 500.0, {a, b, c, d, e, f}}));
    // The same grid as up.grd, stored top first.
    testutil::write_file(dir.file("down.grd"), make_grid({3, 2, -2, 10.0, 5.0, 100.0, 500.0, {d, e, f, a, b, c}}));
    int ierr = 99;
    GEOFLIP(dir.file("up.grd"), dir.file("o1.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    GEOFLIP(dir.file("down.grd"), dir.file("o2.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    const std::string s = testutil::read_file(dir.file("o1.grd"));
    // Column spacing 5, row spacing 10, x origin 500 + 1*5, y origin 100.
    expect_system_header(s, 2, 3, -2, 5.0, 10.0, 505.0, 100.0, 1.0f, 6.0f);
    // Output stored rows from the top: f c, e b, d a; each is an input column, last column first,
    // read from the top row down.
    EXPECT_EQ(values(s), (std::vector<float>{f, c, e, b, d, a}));
    // Both input row orders must give byte-identical output.
    EXPECT_EQ(testutil::read_file(dir.file("o2.grd")), s);
}

TEST(Geoflip, AllBlankStoresUnknownRange) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.grd"), make_grid({2, 1, 1, 1, 1, 0, 0, {B, B}}));
    int ierr = 99;
    GEOFLIP(dir.file("in.grd"), dir.file("out.grd"), ierr);
    EXPECT_EQ(ierr, 0);
    const std::string s = testutil::read_file(dir.file("out.grd"));
    // With no data the range fields hold the blank instead of numbers.
    EXPECT_EQ(f32(s, 160), kBlank);
    EXPECT_EQ(f32(s, 164), kBlank);
}

TEST(Geoflip, NonFloatGridRefused) {
    testutil::TempDir dir;
    GridSpec g{2, 1, 1, 1, 1, 0, 0, {1, 2}};
    // Only the element size changes to 2, leaving kind 2; GEOFLIP refuses it before creating any
    // output.
    g.es = 2;
    testutil::write_file(dir.file("in.grd"), make_grid(g));
    int ierr = 0;
    GEOFLIP(dir.file("in.grd"), dir.file("out.grd"), ierr);
    EXPECT_EQ(ierr, kGeoUnsupported);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
}

}  // namespace
