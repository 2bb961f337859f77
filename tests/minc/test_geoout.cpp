// The grid writer GEOOUT and its in-memory twin GEOOUT_ARRAY.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/grdrdh.hpp"
#include "minc/geoout.hpp"
#include "platform/file.hpp"
#include "test_geoout_files.hpp"
#include "testutil.hpp"

namespace {

using geofiles::f32;
using geofiles::f64;
using geofiles::FileSizeLimit;
using geofiles::i32;
using geofiles::values;

using namespace std::string_literals;

using geofiles::kBlank;

// Expected header, field by field from the writer's table.
std::string expected_header(std::int32_t nc, std::int32_t nr, std::int32_t code, float dx, float dy, float x0,
                            float y0, float zmin, float zmax) {
    // Starts as 512 zero bytes, and every range below is then overwritten. Integers, floats and
    // doubles are copied in the host's byte order, which the byte comparison takes to match the
    // file's.
    std::string h(512, '\0');
    auto put = [&](std::size_t at, const void* p, std::size_t n) { std::memcpy(h.data() + at, p, n); };
    auto i = [&](std::size_t at, std::int32_t v) { put(at, &v, 4); };
    auto f = [&](std::size_t at, float v) { put(at, &v, 4); };
    auto d = [&](std::size_t at, double v) { put(at, &v, 8); };
    // The code at 16 follows the row order: 1 for bottom row first, -2 otherwise, as
    // RowOrdersStoreOppositeRowsWithSameOrigin checks.
    i(0, 4); i(4, 2); i(8, nc); i(12, nr); i(16, code);
    d(20, dx); d(28, dy); d(36, x0); d(44, y0); d(52, 0.0); d(60, 0.0); d(68, 1.0);
    // Two text fields, 48 and 16 bytes, filled with blanks rather than zeros.
    h.replace(76, 48, 48, ' ');
    h.replace(124, 16, 16, ' ');
    for (std::size_t at = 140; at < 160; at += 4) i(at, 0);
    // zmin and zmax are the range of the stored values; the next two floats are the blank value.
    f(160, zmin); f(164, zmax); f(168, -1.0E32f); f(172, -1.0E32f);
    // The blank float widened to a double, which differs from the double literal -1.0E32. The
    // header is blank-filled from byte 188 to the end.
    d(176, -1.0000000331813535E32); i(184, 0);
    h.replace(188, 324, 324, ' ');
    return h;
}

// Output of one write call: error code, the range the writer reports, and the whole file as bytes.
// ierr starts at 99 so a success must be set by the writer.
struct Written {
    int ierr = 99;
    float lo = 0, hi = 0;
    std::string bytes;
};

// Fixes the origin at (100.5, -20.25) and the spacing at 10 by 5 for every call. It defaults to no
// transform, bottom row first and -99999 as the null value. The file is read back whatever ierr
// says.
Written write(const std::string& path, int igrid, int nc, int nr, const std::vector<float>& g, int iglog = 0,
              int idir = 1, float dval = -99999.0f, GeooutEdition edition = GeooutEdition::Current,
              std::span<float> zs = {}) {
    Written w;
    GEOOUT(igrid, path, zs, nc, nr, g, 100.5f, -20.25f, 10.0f, 5.0f, iglog, idir, dval, w.lo, w.hi, w.ierr, edition);
    w.bytes = testutil::read_file(path);
    return w;
}

// A 3 x 2 grid, column index first, bottom row first: bottom 1 2 3, top 4 5 6.
const std::vector<float> kGrid = {1, 2, 3, 4, 5, 6};

TEST(Geoout, HeaderBytesMatchWriterTable) {
    testutil::TempDir dir;
    const auto w = write(dir.file("h.grd"), 0, 3, 2, kGrid, 0, 2);
    ASSERT_EQ(w.ierr, 0);
    // 512 header bytes plus six four-byte values.
    ASSERT_EQ(w.bytes.size(), 512u + 24u);
    const std::string want = expected_header(3, 2, -2, 10.0f, 5.0f, 100.5f, -20.25f, 1.0f, 6.0f);
    for (std::size_t k = 0; k < 512; ++k) ASSERT_EQ(w.bytes[k], want[k]) << "byte " << k;
    // IDIR 2 stores the top row first, so the 3 x 2 grid's rows are swapped in the file.
    EXPECT_EQ(values(w.bytes), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(w.lo, 1.0f);
    EXPECT_EQ(w.hi, 6.0f);
}

TEST(Geoout, WrittenGridReadBackByRecognition) {
    testutil::TempDir dir;
    const std::vector<float> g = {0.5f, -99999.0f, 7.25f, 1.0f, 2.0f, 3.0f};
    const auto w = write(dir.file("line1.grd"), 0, 3, 2, g, 0, 1);
    ASSERT_EQ(w.ierr, 0);
    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    int IERR = 99;
    GRDRDH(dir.file("line1.grd"), IGR, RGR, PIXSTR, IERR);
    ASSERT_EQ(IERR, 0);
    // IGR(8) and IGR(9) are the column and row counts, 3 and 2.
    EXPECT_EQ(IGR(1), 2);
    EXPECT_EQ(IGR(4), 512);
    EXPECT_EQ(IGR(5), 4);
    EXPECT_EQ(IGR(6), 1);
    EXPECT_EQ(IGR(7), 2);
    EXPECT_EQ(IGR(8), 3);
    EXPECT_EQ(IGR(9), 2);
    EXPECT_EQ(RGR(1), 100.5f);
    // The far edge is origin plus (count - 1) times spacing: 100.5 + 2 * 10 = 120.5, and below
    // -20.25 + 1 * 5 = -15.25.
    EXPECT_EQ(RGR(2), 120.5f);
    EXPECT_EQ(RGR(3), -20.25f);
    EXPECT_EQ(RGR(4), -15.25f);
    EXPECT_EQ(RGR(7), kBlank);
    // The range skips the null node -99999: the lowest real value is 0.5 and the highest is 7.25.
    EXPECT_EQ(RGR(10), 0.5f);
    EXPECT_EQ(RGR(11), 7.25f);
    for (int s = 12; s <= 15; ++s) EXPECT_EQ(RGR(s), kBlank) << s;
}

TEST(Geoout, RowOrdersStoreOppositeRowsWithSameOrigin) {
    testutil::TempDir dir;
    const auto up = write(dir.file("up.grd"), 0, 3, 2, kGrid, 0, 1);
    const auto down = write(dir.file("down.grd"), 0, 3, 2, kGrid, 0, 2);
    EXPECT_EQ(i32(up.bytes, 16), 1);
    EXPECT_EQ(i32(down.bytes, 16), -2);
    EXPECT_EQ(values(up.bytes), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(values(down.bytes), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    // Bytes 36 to 52 are the two origin doubles. They are the same for both orders, so only the
    // code and the row order change.
    EXPECT_EQ(up.bytes.substr(36, 16), down.bytes.substr(36, 16));
    EXPECT_EQ(f64(up.bytes, 36), 100.5);
    EXPECT_EQ(f64(up.bytes, 44), -20.25);
    // Any IDIR other than 1 is top row first.
    const auto other = write(dir.file("o.grd"), 0, 3, 2, kGrid, 0, 0);
    EXPECT_EQ(i32(other.bytes, 16), -2);
}

struct NameCase {
    const char* label;
    std::string outfil;
    std::string file;
};

class GeooutName : public ::testing::TestWithParam<NameCase> {};

// Runs in a fresh current directory, checks that geoout_name agrees with the file actually
// created, and checks that exactly one file appears.
TEST_P(GeooutName, FileNameRule) {
    const NameCase& c = GetParam();
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    float lo, hi;
    int ierr = 99;
    GEOOUT(0, c.outfil, {}, 3, 2, kGrid, 0, 0, 1, 1, 0, 1, -99999.0f, lo, hi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(geoout_name(c.outfil), c.file);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / c.file));
    int count = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, 1);
}

// The s suffix keeps the embedded NUL inside the std::string. A NUL ends the name, and a name with
// no usable text falls back to outfile.grd. A single character followed only by blanks falls back
// as well, while the same character before a NUL is kept.
INSTANTIATE_TEST_SUITE_P(
    Geoout, GeooutName,
    ::testing::Values(NameCase{"blank", "    ", "outfile.grd"}, NameCase{"empty", "", "outfile.grd"},
                      NameCase{"one_char_blanks", "x   ", "outfile.grd"},
                      NameCase{"one_char_nul", "x\0   "s, "x"},
                      NameCase{"three_chars_nul_text", "abc\0def.grd"s, "abc"},
                      NameCase{"nul_first_then_blanks", "\0   "s, "outfile.grd"},
                      NameCase{"trailing_blanks_dropped", "line1.grd      ", "line1.grd"},
                      NameCase{"inner_blank_kept", "my grid.grd  ", "my grid.grd"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Geoout, LongNameTakenWhole) {
    testutil::TempDir dir;
    std::filesystem::path p = dir.path();
    // Three 200-character directory levels plus a 150-character file name push the name past 700
    // characters. The trailing blanks are then cut, and nothing else is.
    for (int k = 0; k < 3; ++k) p /= std::string(200, static_cast<char>('a' + k));
    std::filesystem::create_directories(p);
    const std::string name = (p / (std::string(150, 'g') + ".grd")).string() + "      ";
    ASSERT_GT(name.size(), 700u);
    float lo, hi;
    int ierr = 99;
    GEOOUT(0, name, {}, 3, 2, kGrid, 0, 0, 1, 1, 0, 1, -99999.0f, lo, hi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(std::filesystem::exists(p / (std::string(150, 'g') + ".grd")));
}

struct TransformCase {
    const char* label;
    int iglog;
    float in;
    float out;
};

class GeooutTransform : public ::testing::TestWithParam<TransformCase> {};

// On a 1 x 1 grid the reported low and high both equal the single transformed value.
TEST_P(GeooutTransform, BackTransformInSinglePrecision) {
    const TransformCase& c = GetParam();
    testutil::TempDir dir;
    const auto w = write(dir.file("t.grd"), 0, 1, 1, {c.in}, c.iglog);
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(values(w.bytes).at(0), c.out);
    EXPECT_EQ(w.lo, c.out);
    EXPECT_EQ(w.hi, c.out);
}

// Under code 3, values from -1 to 1 are kept. 1.5 becomes 1.6487212 and -1.5 its negative, so the
// sign survives, and code 1 applies no transform.
INSTANTIATE_TEST_SUITE_P(
    Geoout, GeooutTransform,
    ::testing::Values(TransformCase{"exp_of_zero", 2, 0.0f, 1.0f},
                      // The square of the single-precision e; exp(2) would be 7.3890562.
                      TransformCase{"exp_of_two", 2, 2.0f, 7.3890557f},
                      TransformCase{"signed_log_one_stays", 3, 1.0f, 1.0f},
                      TransformCase{"signed_log_minus_one_stays", 3, -1.0f, -1.0f},
                      TransformCase{"signed_log_inside_stays", 3, 0.25f, 0.25f},
                      TransformCase{"signed_log_above", 3, 1.5f, 1.6487212f},
                      TransformCase{"signed_log_below", 3, -1.5f, -1.6487212f},
                      TransformCase{"no_transform_other_code", 1, 2.0f, 2.0f}),
    [](const auto& info) { return std::string(info.param.label); });

// With 0 as the null value, the zero node is blanked before the exponential. Otherwise it would
// become exp(0) = 1 and enter the range.
TEST(Geoout, NullNodeBlankedBeforeTransform) {
    testutil::TempDir dir;
    const auto w = write(dir.file("n.grd"), 0, 2, 1, {0.0f, 2.0f}, 2, 1, 0.0f);
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(values(w.bytes), (std::vector<float>{kBlank, 7.3890557f}));
    EXPECT_EQ(w.lo, 7.3890557f);
    EXPECT_EQ(w.hi, 7.3890557f);
}

// When no node is real, the blank value stands for both ends of the range, in the outputs and in
// the header at 160 and 164.
TEST(Geoout, AllNullGridStoresUnknownRange) {
    testutil::TempDir dir;
    const auto w = write(dir.file("b.grd"), 0, 3, 2, std::vector<float>(6, -99999.0f));
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(values(w.bytes), std::vector<float>(6, kBlank));
    EXPECT_EQ(w.lo, kBlank);
    EXPECT_EQ(w.hi, kBlank);
    EXPECT_EQ(f32(w.bytes, 160), kBlank);
    EXPECT_EQ(f32(w.bytes, 164), kBlank);
}

// Zero rows write just the 512-byte header with a blank range.
TEST(Geoout, NoRowsGivesBareHeader) {
    testutil::TempDir dir;
    const auto w = write(dir.file("e.grd"), 0, 3, 0, {});
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(w.bytes.size(), 512u);
    EXPECT_EQ(f32(w.bytes, 160), kBlank);
    EXPECT_EQ(f32(w.bytes, 164), kBlank);
}

struct RangeCase {
    const char* label;
    std::vector<float> g;
    float lo, hi;
};

class GeooutRange : public ::testing::TestWithParam<RangeCase> {};

// A single row of the case's values. The header range must match the reported range.
TEST_P(GeooutRange, TrueRangeBeyondOldStartValues) {
    const RangeCase& c = GetParam();
    testutil::TempDir dir;
    const auto w = write(dir.file("r.grd"), 0, static_cast<int>(c.g.size()), 1, c.g);
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(w.lo, c.lo);
    EXPECT_EQ(w.hi, c.hi);
    EXPECT_EQ(f32(w.bytes, 160), c.lo);
    EXPECT_EQ(f32(w.bytes, 164), c.hi);
}

// The range comes from the real values however far they lie from zero. A null or NaN in the first
// place is skipped rather than taken as a starting bound.
INSTANTIATE_TEST_SUITE_P(
    Geoout, GeooutRange,
    ::testing::Values(RangeCase{"all_above_1e7", {2.0E7f, 5.0E7f, 3.0E7f}, 2.0E7f, 5.0E7f},
                      RangeCase{"all_below_minus_1e7", {-2.0E7f, -5.0E7f, -3.0E7f}, -5.0E7f, -2.0E7f},
                      RangeCase{"null_first", {-99999.0f, 4.0f, -3.0f}, -3.0f, 4.0f},
                      RangeCase{"nan_skipped", {std::nanf(""), 4.0f, -3.0f}, -3.0f, 4.0f}),
    [](const auto& info) { return std::string(info.param.label); });

// The same 4 x 3 grid through every source: bottom row 1..4, then 5..8, top 9..12.
TEST(Geoout, EverySourceGivesSameFile) {
    testutil::TempDir dir;
    const int nc = 4, nr = 3;
    std::vector<float> bottom_first(12), top_first(12), row_index_first(12);
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            // v runs 1..12 from the bottom row up. The three vectors lay out the same grid bottom
            // row first, top row first, and column by column (row index first).
            const float v = static_cast<float>(i * nc + j + 1);
            bottom_first[i * nc + j] = v;
            top_first[(nr - 1 - i) * nc + j] = v;
            row_index_first[j * nr + i] = v;
        }
    const std::string spool = dir.file("spool.bin");
    // The spool holds the twelve values as raw floats, bottom row first.
    testutil::write_file(spool, std::string(reinterpret_cast<const char*>(bottom_first.data()), 48));
    plat::ByteFile sp = plat::ByteFile::open(spool, plat::Access::Read);
    ASSERT_TRUE(sp.is_open());
    // Leaves the position at the end of the spool, so a correct read shows that the writer starts
    // from the beginning.
    ASSERT_EQ(sp.seek(0, plat::Whence::End), 48);  // position does not matter: rewound

    for (int idir : {1, 2}) {
        const auto ref = write(dir.file("a.grd"), 0, nc, nr, bottom_first, 0, idir);
        ASSERT_EQ(ref.ierr, 0);
        // Source -1 reads the array top row first, and -7, like other negative sources here, reads
        // it row index first. A positive source is taken as an open descriptor to read from.
        const auto top = write(dir.file("b.grd"), -1, nc, nr, top_first, 0, idir);
        const auto rif = write(dir.file("c.grd"), -7, nc, nr, row_index_first, 0, idir);
        const auto spl = write(dir.file("d.grd"), sp.fd(), nc, nr, {}, 0, idir);
        EXPECT_EQ(top.bytes, ref.bytes) << idir;
        EXPECT_EQ(rif.bytes, ref.bytes) << idir;
        EXPECT_EQ(spl.bytes, ref.bytes) << idir;
        EXPECT_EQ(spl.ierr, 0);
    }
    // The writer does not close a descriptor it was given.
    EXPECT_TRUE(sp.is_open());  // left open for the caller
}

// A grid written into a file the caller holds open (a work grid) is all the
// file holds afterwards: one longer than the grid keeps nothing of its tail,
// wherever its position stood, and the file is the one the name gives.
TEST(Geoout, AHeldFileLongerThanTheGridHoldsTheGridAlone) {
    testutil::TempDir dir;
    for (int idir : {1, 2}) {
        SCOPED_TRACE(idir);
        const auto named = write(dir.file("named.grd"), 0, 3, 2, kGrid, 0, idir);
        ASSERT_EQ(named.ierr, 0);
        const std::string held_name = dir.file("held.grd");
        // The held file starts 1000 bytes longer than the grid file and is filled with x. Its
        // position is left at the end.
        testutil::write_file(held_name, std::string(named.bytes.size() + 1000, 'x'));
        plat::ByteFile held = plat::ByteFile::open(held_name, plat::Access::ReadWrite);
        ASSERT_TRUE(held.is_open());
        ASSERT_GT(held.seek(0, plat::Whence::End), 0);
        Written w;
        // The descriptor overload writes in place of a name. Matching the named file byte for byte
        // shows the tail was cut and the position ignored.
        GEOOUT(0, held.fd(), {}, 3, 2, kGrid, 100.5f, -20.25f, 10.0f, 5.0f, 0, idir, -99999.0f, w.lo, w.hi, w.ierr);
        EXPECT_EQ(w.ierr, 0);
        EXPECT_EQ(testutil::read_file(held_name), named.bytes);
        EXPECT_EQ(w.lo, named.lo);
        EXPECT_EQ(w.hi, named.hi);
    }
}

TEST(Geoout, ArrayTwinMatchesFile) {
    testutil::TempDir dir;
    std::vector<float> g = {0.5f, -99999.0f, 2.0f, 3.0f, 1.5f, -0.5f};
    for (int idir : {1, 2}) {
        const auto file = write(dir.file("f.grd"), 0, 3, 2, g, 3, idir);
        std::vector<float> grid(6, 0.0f);
        float lo, hi;
        int ierr = 99;
        // Origin and spacing differ from the file's, which does not matter because only the values
        // are compared. The array gets the file body's order, with rows swapped for IDIR 2 and the
        // code 3 transform applied.
        GEOOUT_ARRAY(0, {}, 3, 2, g, 0, 0, 1, 1, 3, idir, -99999.0f, lo, hi, grid, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(grid, values(file.bytes)) << idir;
        EXPECT_EQ(lo, file.lo);
        EXPECT_EQ(hi, file.hi);
    }
}

TEST(Geoout, ShortSpoolIsReportedAndLeavesNoFile) {
    testutil::TempDir dir;
    const std::string spool = dir.file("spool.bin");
    // The spool is two values short, so reading it fails before anything is written.
    testutil::write_file(spool, std::string(40, '\0'));  // 10 values, 12 needed
    plat::ByteFile sp = plat::ByteFile::open(spool, plat::Access::Read);
    const auto w = write(dir.file("s.grd"), sp.fd(), 4, 3, {});
    EXPECT_EQ(w.ierr, kGeooutSpoolFailed);
    // On failure the reported low is the blank value.
    EXPECT_EQ(w.lo, kBlank);
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.grd")));
    std::vector<float> grid(12);
    float lo, hi;
    int ierr = 0;
    GEOOUT_ARRAY(sp.fd(), {}, 4, 3, {}, 0, 0, 1, 1, 0, 1, 0.0f, lo, hi, grid, ierr);
    EXPECT_EQ(ierr, kGeooutSpoolFailed);
}

TEST(Geoout, FailuresAreReported) {
    testutil::TempDir dir;
    // Creating a file in a directory that does not exist fails.
    EXPECT_EQ(write(dir.file("nodir/x.grd"), 0, 3, 2, kGrid).ierr, kGeooutCreateFailed);
    // Three rows of three need nine values, but kGrid holds six. The size check runs before the
    // file is created, so no file exists afterwards.
    EXPECT_EQ(write(dir.file("small.grd"), 0, 3, 3, kGrid).ierr, kGeooutArrayTooSmall);
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.grd")));
    EXPECT_EQ(write(dir.file("neg.grd"), 0, -3, 2, kGrid).ierr, kGeooutBadSize);
    // The output array has room for five values where six are needed.
    std::vector<float> grid(5);
    float lo, hi;
    int ierr = 0;
    GEOOUT_ARRAY(0, {}, 3, 2, kGrid, 0, 0, 1, 1, 0, 1, 0.0f, lo, hi, grid, ierr);
    EXPECT_EQ(ierr, kGeooutArrayTooSmall);
}

TEST(Geoout, FullDiskIsReportedAndLeavesNoFile) {
    testutil::TempDir dir;
    const std::vector<float> g(100 * 100, 1.0f);
    float lo, hi;
    int ierr = 0;
    {
        // The limit is 4096 bytes, against 512 + 40000 for the grid, so a write fails partway. The
        // block restores the limit before the checks, and the partial file must be gone.
        FileSizeLimit limit(4096);
        GEOOUT(0, dir.file("full.grd"), {}, 100, 100, g, 0, 0, 1, 1, 0, 1, 0.0f, lo, hi, ierr);
    }
    EXPECT_EQ(ierr, kGeooutWriteFailed);
    EXPECT_EQ(lo, kBlank);
    EXPECT_FALSE(std::filesystem::exists(dir.file("full.grd")));
}

TEST(Geoout, IpdgridsEditionAssemblesRowsInZs) {
    testutil::TempDir dir;
    std::vector<float> zs(3, 0.0f);
    // The Ipdgrids edition takes zs as a row buffer of at least nc floats.
    const auto w = write(dir.file("p.grd"), 0, 3, 2, kGrid, 0, 2, -99999.0f, GeooutEdition::Ipdgrids, zs);
    ASSERT_EQ(w.ierr, 0);
    EXPECT_EQ(values(w.bytes), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    // With IDIR 2 that leaves the top row, 4 5 6, in zs.
    EXPECT_EQ(zs, (std::vector<float>{4, 5, 6}));  // the last row as written
    // There -1 reads the array row index first, as every negative source does.
    const std::vector<float> row_index_first = {1, 4, 2, 5, 3, 6};
    const auto neg = write(dir.file("q.grd"), -1, 3, 2, row_index_first, 0, 2, -99999.0f, GeooutEdition::Ipdgrids,
                           zs);
    EXPECT_EQ(values(neg.bytes), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    // Two floats cannot hold a three-column row, so the call is refused.
    std::vector<float> tiny(2);
    EXPECT_EQ(write(dir.file("r.grd"), 0, 3, 2, kGrid, 0, 1, 0.0f, GeooutEdition::Ipdgrids, tiny).ierr,
              kGeooutArrayTooSmall);
}

}  // namespace
