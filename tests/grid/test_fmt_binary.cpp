// Header readers of the binary grids 8, 10, 11, 12, 19, 20 and 22, on the
// fixtures of tests/data/grids_binary (made by make_fixtures.py there). The
// expected records are worked out by hand from the layouts written by that
// script.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "grid/formats/table.hpp"
#include "test_grdrdh_util.hpp"

namespace {

struct Slot { int slot; double value; };

struct BinaryCase {
    const char* file;
    int code;
    std::vector<Slot> igr;  // expected integer slots
    std::vector<Slot> rgr;  // expected real slots (single-precision values)
};

const float kB32 = -1.0E32f, kB30 = -1.0E30f;

const BinaryCase kBinaryCases[] = {
    // Cell edges 0..100 at 10 and 200..260 at 20 become node extents.
    {"edges.bgd", 8, {{4, 512}, {5, 4}, {6, 77}, {7, 1}, {8, 10}, {9, 3}},
     {{1, 5}, {2, 95}, {3, 210}, {4, 250}, {5, 10}, {6, 20}, {7, -99999}, {8, 0}, {9, 1}, {10, 1.5},
      {11, 7.25}, {12, -99999}, {13, -99999}, {14, -99999}, {15, -99999}, {16, 30}}},
    {"edges_bgd.dat", 8, {{4, 512}, {8, 10}, {9, 3}}, {{1, 5}, {2, 95}, {3, 210}, {4, 250}}},
    // Cell 25, 40 x 30 from (1000, 2000): far corner 1975, 2725.
    {"cell25.g10", 10, {{4, 4096}, {5, 4}, {6, -1}, {7, 2}, {8, 40}, {9, 30}},
     {{1, 1000}, {2, 1975}, {3, 2000}, {4, 2725}, {5, 25}, {6, 25}, {7, kB30}, {8, 0}, {9, 1},
      {10, kB30}, {11, kB30}, {12, kB30}, {13, kB30}, {14, kB30}, {15, kB30}}},
    // 4 x 3 from (100, 50) at 2.5 by 5: 107.5 and 60.
    {"tool.g11", 11, {{4, 240}, {5, 4}, {6, -2}, {7, 2}, {8, 4}, {9, 3}},
     {{1, 100}, {2, 107.5}, {3, 50}, {4, 60}, {5, 2.5}, {6, 5}, {7, -9999}, {10, -9999}, {13, -9999}}},
    // 5 x 3 from (300, -20) at 2 by 4: 308 and -12; base 100, multiplier 10.
    {"kgrid.g12", 12, {{4, 130}, {5, 2}, {6, 1}, {7, 1}, {8, 5}, {9, 3}},
     {{1, 300}, {2, 308}, {3, -20}, {4, -12}, {5, 2}, {6, 4}, {7, -32767}, {8, 100}, {9, 10},
      {10, -32767}, {15, -32767}}},
    // 10 x 20 in 1000 bytes: values from 1000 - 800 = 200.
    {"tail19.g19", 19, {{4, 200}, {5, 4}, {6, -1}, {7, 2}, {8, 10}, {9, 20}},
     {{1, 10}, {2, 28}, {3, 20}, {4, 77}, {5, 2}, {6, 3}, {7, kB30}, {8, 0}, {9, 1}, {10, kB30}}},
    // Ten doubles; blank -1.0E8, statistics left at the preset then replaced.
    {"double20.g20", 20, {{4, 592}, {5, 8}, {6, 1}, {7, -1}, {8, 11}, {9, 6}},
     {{1, 0}, {2, 1000}, {3, 5000}, {4, 6000}, {5, 100}, {6, 200}, {7, -1.0E8}, {10, -3.5},
      {11, 12.25}, {12, -1.0E8}, {13, -1.0E8}}},
    // Counts 3 and 2 would pass the Geosoft test too; format 22 is tried first.
    {"counts22.g22", 22, {{4, 892}, {5, 4}, {6, -2}, {7, 2}, {8, 3}, {9, 2}},
     {{1, 500}, {2, 1000}, {3, -200}, {4, 100}, {5, 250}, {6, 300}, {7, kB32}, {10, kB32}, {15, kB32}}},
};

template <typename Real>
void check_case(const BinaryCase& c, const rt::Record<Real>& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.igr(igr::FORMAT), c.code);
    for (const Slot& s : c.igr) EXPECT_EQ(r.igr(s.slot), static_cast<int>(s.value)) << "IGR(" << s.slot << ")";
    for (const Slot& s : c.rgr)
        EXPECT_EQ(r.rgr(s.slot), static_cast<Real>(static_cast<float>(s.value))) << "RGR(" << s.slot << ")";
    EXPECT_TRUE(rt::exit_copies_hold(r));
}

TEST(BinaryHeaders, FixturesGiveTheHandWorkedRecordInBothPrecisions) {
    for (const BinaryCase& c : kBinaryCases) {
        SCOPED_TRACE(c.file);
        const std::string path = testutil::data_path(std::string("grids_binary/") + c.file);
        rt::Record<float> s;
        s.igr(igr::SCAN_SENSE) = 77;  // format 8 leaves the row order as the caller set it
        GRDRDH(path, s.igr, s.rgr, s.pix, s.status);
        check_case(c, s);
        rt::Record<double> d;
        d.igr(igr::SCAN_SENSE) = 77;
        READ_GRID_HEADER(path, d.igr, d.rgr, d.pix, d.status);
        check_case(c, d);
    }
}

TEST(BinaryHeaders, FailedExtentTestOfFormat22LeavesDecodedValues) {
    const auto r = rt::read_single(testutil::data_path("grids_binary/badext22.g22"));
    EXPECT_EQ(r.status, grdfmt::kErrUnknown);
    const float expect[6] = {2000, 1000, -200, 100, 250, 300};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.rgr(1 + k), expect[k]) << "RGR(" << 1 + k << ")";
    EXPECT_TRUE(rt::exit_copies_hold(r));
}

// The contouring edition knows neither format 22 nor 12, 19 and 20.
struct IsolineCase { const char* file; int status; int code; };
const IsolineCase kIsolineCases[] = {
    {"counts22.g22", 0, 2},   // taken by its Geosoft test
    {"edges.bgd", 0, 8},
    {"cell25.g10", 0, 10},
    {"tool.g11", 0, 11},
};

TEST(BinaryHeaders, ContouringEditionAnswers) {
    for (const IsolineCase& c : kIsolineCases) {
        SCOPED_TRACE(c.file);
        const auto r = rt::read_isoline(testutil::data_path(std::string("grids_binary/") + c.file));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.igr(igr::FORMAT), c.code);
    }
}

// Format 20's count test, on headers built here: x 0..1000 at 10 makes 101
// columns; y 0..10 at 1 with 11 rows.
struct Count20Case { const char* what; double cols; bool holds; };
const Count20Case kCount20[] = {
    {"stated count equals computed", 101, true},
    {"stated count above computed", 200, true},
    {"stated count 90 below computed 101", 90, false},
    {"stated count 100.95 within a tenth", 100.95, true},
    {"stated count 100.85 beyond a tenth", 100.85, false},
};

TEST(BinaryHeaders, Format20CountTest) {
    for (const Count20Case& c : kCount20) {
        SCOPED_TRACE(c.what);
        rt::Bytes b(120);
        const double h[8] = {c.cols, 11, 10, 1, 0, 1000, 0, 10};
        for (int k = 0; k < 8; ++k) b.f64le(8 * static_cast<std::size_t>(k), h[k]);
        std::array<unsigned char, 120> probe{};
        std::memcpy(probe.data(), b.b.data(), 120);
        grdfmt::ProbeContext ctx{.probe = probe};
        EXPECT_EQ(grdfmt::content_test_counts20(ctx), c.holds);
    }
}

// Counts that are not finite or leave the 32-bit range end with a status,
// never with an integer conversion of them.
struct BadCountCase { const char* what; const char* name; rt::Bytes bytes; };

rt::Bytes header10_with_columns(float cols) {
    rt::Bytes b(200);
    b.f32le(0, 25); b.f32le(4, cols); b.f32le(8, 30); b.f32le(12, 1000); b.f32le(16, 2000); b.f32le(20, 0);
    return b;
}
rt::Bytes kgrid_with_rows(float rows) {
    rt::Bytes b(200);
    b.text(0, "K"); b.f32le(2, rows); b.f32le(6, 5);
    return b;
}
rt::Bytes tool_with_columns(float cols) {
    rt::Bytes b(300);
    b.text(0, "TOOL"); b.f32le(188, 3); b.f32le(196, cols);
    return b;
}
rt::Bytes header20_with_columns(double cols) {
    rt::Bytes b(700);
    const double h[10] = {cols, 6, 100, 200, 0, 1000, 5000, 6000, 0, 1};
    for (int k = 0; k < 10; ++k) b.f64le(8 * static_cast<std::size_t>(k), h[k]);
    return b;
}

TEST(BinaryHeaders, CountsOutsideTheIntegerRangeFail) {
    const float inf = std::numeric_limits<float>::infinity();
    const BadCountCase cases[] = {
        {"format 10, infinite columns", "a.g10", header10_with_columns(inf)},
        {"format 10, 3e9 columns", "b.g10", header10_with_columns(3.0e9f)},
        {"format 12, 1e20 rows", "c.g12", kgrid_with_rows(1.0e20f)},
        {"format 11, -1e10 columns", "d.g11", tool_with_columns(-1.0e10f)},
        {"format 11, NaN columns", "e.g11", tool_with_columns(std::numeric_limits<float>::quiet_NaN())},
        {"format 20, 1e300 columns", "f.g20", header20_with_columns(1.0e300)},
    };
    testutil::TempDir dir;
    for (const BadCountCase& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(dir.file(c.name), c.bytes.b);
        const auto s = rt::read_single(dir.file(c.name));
        EXPECT_EQ(s.status, grdfmt::kErrBadCount);
        const auto d = rt::read_double(dir.file(c.name));
        EXPECT_EQ(d.status, grdfmt::kErrBadCount);
    }
}

// A blank of -1.0E32 read from a single-precision field equals the preset
// in the double record, so the range slots that the file leaves open stay at
// -1.0E32; -99999 replaces them.
TEST(BinaryHeaders, BlankFromASinglePrecisionField) {
    struct Case { float blank; double expect; };
    const Case cases[] = {{-1.0E32f, -1.0000000331813535e32}, {-99999.0f, -99999.0}};
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blank);
        std::string bytes = testutil::read_file(testutil::data_path("grids_binary/tool.g11"));
        rt::Bytes b;
        b.b = bytes;
        b.f32le(180, c.blank);
        testutil::write_file(dir.file("t.g11"), b.b);
        const auto d = rt::read_double(dir.file("t.g11"));
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.rgr(rgr::BLANK), c.expect);
        for (int slot = 10; slot <= 15; ++slot) EXPECT_EQ(d.rgr(slot), c.expect) << slot;
    }
}

TEST(BinaryHeaders, Format19FileShorterThanItsValuesFails) {
    // 10 x 20 values need 800 bytes beyond the header; the file holds 600.
    std::string bytes = testutil::read_file(testutil::data_path("grids_binary/tail19.g19")).substr(0, 600);
    testutil::TempDir dir;
    testutil::write_file(dir.file("short.g19"), bytes);
    EXPECT_EQ(rt::read_single(dir.file("short.g19")).status, grdfmt::kErrBinaryShort);
}

// Each cut of a fixture (up to 1100 bytes), written to path, with its length.
template <typename Fn>
void for_each_cut(const char* file, const std::string& path, Fn&& fn) {
    const std::string whole = testutil::read_file(testutil::data_path(std::string("grids_binary/") + file));
    const std::size_t last = std::min<std::size_t>(whole.size(), 1100);
    for (std::size_t len = 0; len <= last; ++len) {
        testutil::write_file(path, whole.substr(0, len));
        fn(len);
    }
}

// Every truncation of every fixture ends with a status; the header is read
// whole (and the format recognised) once the file is long enough.
struct TruncCase { const char* file; std::size_t min_ok; int code; };
const TruncCase kTrunc[] = {
    {"edges.bgd", 236, 8},    {"edges_bgd.dat", 236, 8}, {"cell25.g10", 120, 10},
    {"tool.g11", 240, 11},    {"kgrid.g12", 130, 12},    {"tail19.g19", 800, 19},
    {"double20.g20", 120, 20}, {"counts22.g22", 120, 22},
};

TEST(BinaryHeaders, EveryTruncationEndsWithAStatus) {
    testutil::TempDir dir;
    for (const TruncCase& c : kTrunc) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        for_each_cut(c.file, path, [&](std::size_t len) {
            const auto s = rt::read_single(path);
            const auto d = rt::read_double(path);
            const auto i = rt::read_isoline(path);
            EXPECT_TRUE(rt::exit_copies_hold(s) && rt::exit_copies_hold(d) && rt::exit_copies_hold(i)) << len;
            if (len < c.min_ok) {
                EXPECT_NE(s.status, 0) << len;
                EXPECT_NE(d.status, 0) << len;
            } else {
                EXPECT_EQ(s.status, 0) << len;
                EXPECT_EQ(s.igr(igr::FORMAT), c.code) << len;
                EXPECT_EQ(d.status, 0) << len;
            }
            if (len < 120 && c.code != 8) {
                EXPECT_EQ(s.status, grdfmt::kErrShortFile) << len;
            }
        });
    }
}

// Each reader on its own, over every cut of its fixture: the header is
// whole from the stated length on, and any shorter file gives a status.
struct ReaderCutCase { const char* file; int code; std::size_t need; int short_status; };
const ReaderCutCase kReaderCuts[] = {
    {"edges.bgd", 8, 236, grdfmt::kErrBinaryShort},   {"cell25.g10", 10, 24, grdfmt::kErrBinaryShort},
    {"tool.g11", 11, 240, grdfmt::kErrBinaryShort},   {"kgrid.g12", 12, 130, grdfmt::kErrBinaryShort},
    {"tail19.g19", 19, 800, grdfmt::kErrBinaryShort}, {"double20.g20", 20, 80, grdfmt::kErrBinaryShort},
    {"counts22.g22", 22, 76, grdfmt::kErrBinaryShort},
};

TEST(BinaryHeaders, EachReaderOverEveryCut) {
    testutil::TempDir dir;
    for (const ReaderCutCase& c : kReaderCuts) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        for_each_cut(c.file, path, [&](std::size_t len) {
            const int s = rt::run_reader<float>(read_header_binary<float>, path, c.code);
            const int d = rt::run_reader<double>(read_header_binary<double>, path, c.code);
            EXPECT_EQ(s, len < c.need ? c.short_status : 0) << len;
            EXPECT_EQ(d, len < c.need ? c.short_status : 0) << len;
        });
    }
}

}  // namespace
