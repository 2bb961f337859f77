// Surfer grids: text "DSAA", binary "DSBB" (format 13) and the sectioned
// "DSRB" grid (format 14). The files are built here from the published
// layouts; expected values follow from the numbers put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/formats/table.hpp"
#include "test_grdrdh_util.hpp"

namespace {

const float kSurferBlank = 1.70141E38f;

// 3 columns from x 0 to 10, 2 rows from y 5 to 9, values -1.25 to 3.5.
std::string dsbb_3x2() {
    rt::Bytes b;
    b.text(0, "DSBB");
    b.i16le(4, 3);
    b.i16le(6, 2);
    const double h[6] = {0, 10, 5, 9, -1.25, 3.5};
    for (int k = 0; k < 6; ++k) b.f64le(8 + 8 * static_cast<std::size_t>(k), h[k]);
    for (int k = 0; k < 6; ++k) b.f32le(56 + 4 * static_cast<std::size_t>(k), 0.5f * static_cast<float>(k));
    // Recognition reads 120 bytes; a trailer brings the file to that length.
    b.grow(144);
    return b.b;
}

// Sections: "DSRB" version, "GRID" (4 columns, 3 rows from (100, 200) at
// 10 by 20), optionally a section of another tag, then "DATA".
std::string dsrb(bool extra_section, bool grid_section = true, double blank = 1.70141e38, double rotation = 0) {
    rt::Bytes b;
    std::size_t at = 0;
    auto open = [&](const char* tag, std::int32_t len) { b.text(at, tag); b.i32le(at + 4, len); at += 8; };
    open("DSRB", 4);
    b.i32le(at, 2);
    at += 4;
    if (grid_section) {
        open("GRID", 72);
        b.i32le(at, 3);
        b.i32le(at + 4, 4);
        const double g[8] = {100, 200, 10, 20, -1, 5, rotation, blank};
        for (int k = 0; k < 8; ++k) b.f64le(at + 8 + 8 * static_cast<std::size_t>(k), g[k]);
        at += 72;
    }
    if (extra_section) {
        open("FALT", 4);
        b.i32le(at, 0);
        at += 4;
    }
    open("DATA", 96);
    b.grow(at + 128);  // at least the 120 bytes that recognition reads
    for (int k = 0; k < 12; ++k) b.f64le(at + 8 * static_cast<std::size_t>(k), k);
    return b.b;
}

template <typename Real>
Real as(float v) { return static_cast<Real>(v); }

template <typename Real>
void check_dsbb(const rt::Record<Real>& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.igr(1), 13);
    EXPECT_EQ(r.igr(4), 56);
    EXPECT_EQ(r.igr(5), 4);
    EXPECT_EQ(r.igr(6), 1);
    EXPECT_EQ(r.igr(7), 2);
    EXPECT_EQ(r.igr(8), 3);
    EXPECT_EQ(r.igr(9), 2);
    EXPECT_EQ(r.rgr(1), Real(0));
    EXPECT_EQ(r.rgr(2), Real(10));
    EXPECT_EQ(r.rgr(3), Real(5));
    EXPECT_EQ(r.rgr(4), Real(9));
    EXPECT_EQ(r.rgr(5), Real(5));
    EXPECT_EQ(r.rgr(6), Real(4));
    EXPECT_EQ(r.rgr(7), as<Real>(kSurferBlank));
    EXPECT_EQ(r.rgr(8), Real(0));
    EXPECT_EQ(r.rgr(9), Real(1));
    EXPECT_EQ(r.rgr(10), Real(-1.25));
    EXPECT_EQ(r.rgr(11), Real(3.5));
    for (int slot = 12; slot <= 15; ++slot) EXPECT_EQ(r.rgr(slot), as<Real>(kSurferBlank)) << slot;
    EXPECT_TRUE(rt::exit_copies_hold(r));
}

TEST(SurferGrids, BinaryGridOfThreeByTwo) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("g.grd"), dsbb_3x2());
    check_dsbb(rt::read_single(dir.file("g.grd")));
    check_dsbb(rt::read_double(dir.file("g.grd")));
}

// Spacings from extents that cancel: x 500000.3 to 500000.6 over 4 columns
// and y -0.75 to 0.25 over 5 rows. The spacing the file's numbers define
// (0.1, and 0.25) is rounded once into either record; worked out from the
// rounded single-precision extents it would be 0.09375.
TEST(SurferGrids, SpacingsOfExtentsThatCancel) {
    rt::Bytes b;
    b.text(0, "DSBB");
    b.i16le(4, 4);
    b.i16le(6, 5);
    const double h[6] = {500000.3, 500000.6, -0.75, 0.25, 0, 1};
    for (int k = 0; k < 6; ++k) b.f64le(8 + 8 * static_cast<std::size_t>(k), h[k]);
    b.grow(56 + 4 * 20);
    const std::string text = "DSAA\n4 5\n500000.3 500000.6\n-0.75 0.25\n0 1\n" + std::string(100, '0') + "\n";
    testutil::TempDir dir;
    testutil::write_file(dir.file("b.grd"), b.b);
    testutil::write_file(dir.file("t.grd"), text);
    for (const char* name : {"b.grd", "t.grd"}) {
        SCOPED_TRACE(name);
        const auto r = rt::read_single(dir.file(name));
        const auto d = rt::read_double(dir.file(name));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(r.rgr(1), 500000.3125f);
        EXPECT_EQ(r.rgr(2), 500000.59375f);
        EXPECT_EQ(r.rgr(5), 0.1f);
        EXPECT_EQ(r.rgr(6), 0.25f);
        // The two doubles differ by 0.29999999998835847 exactly.
        EXPECT_EQ(d.rgr(5), 0.29999999998835847 / 3.0);
        EXPECT_EQ(d.rgr(6), 0.25);
    }
}

struct TextCase {
    const char* what;
    std::string text;
    int status;
    int ncols, nrows;
    float x1, x2, y1, y2, zmin, zmax;
};

// Values after the header bring each file past the 120 bytes that recognition reads.
#define VALUES "1 2 3 4\n1 2 3 4\n1 2 3 4\n9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
const TextCase kTextCases[] = {
    {"plain header", "DSAA\n4 3\n0 30\n-10 10\n1.5 2.5\n" VALUES, 0, 4, 3, 0, 30, -10, 10, 1.5f, 2.5f},
    {"CR LF line ends", "DSAA\r\n4 3\r\n0 30\r\n-10 10\r\n1.5 2.5\r\n" VALUES, 0, 4, 3, 0, 30, -10, 10, 1.5f, 2.5f},
    {"extra numbers ignored, short line continues", "DSAA\n4 3 99\n0\n30\n-10 10 7\n1.5 2.5\n" VALUES, 0, 4, 3, 0, 30,
     -10, 10, 1.5f, 2.5f},
    {"commas and exponents", "DSAA\n4,3\n0.0E0,3.0E1\n-1.0E1 1.0E+1\n1.5 2.5\n" VALUES, 0, 4, 3, 0, 30, -10, 10, 1.5f,
     2.5f},
    {"header ends early", std::string("DSAA\n4 3\n0 30\n") + std::string(150, '\n'), grdfmt::kErrSurferText, 4, 3, 0, 30, 0, 0, 0, 0},
    {"count that is no number", "DSAA\nfour 3\n0 30\n-10 10\n1 2\n" VALUES, grdfmt::kErrSurferText, 0, 0, 0, 0, 0, 0, 0, 0},
};

TEST(SurferGrids, TextGridHeader) {
    testutil::TempDir dir;
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(dir.file("t.grd"), c.text);
        const auto r = rt::read_single(dir.file("t.grd"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.igr(1), 13);
        EXPECT_EQ(r.igr(4), 5);
        EXPECT_EQ(r.igr(5), 1);
        EXPECT_EQ(r.igr(8), c.ncols);
        EXPECT_EQ(r.igr(9), c.nrows);
        EXPECT_TRUE(rt::exit_copies_hold(r));
        if (c.status != 0) continue;
        const auto d = rt::read_double(dir.file("t.grd"));
        EXPECT_EQ(d.status, 0);
        const float expect[6] = {c.x1, c.x2, c.y1, c.y2, (c.x2 - c.x1) / float(c.ncols - 1),
                                 (c.y2 - c.y1) / float(c.nrows - 1)};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(r.rgr(1 + k), expect[k]) << k;
            EXPECT_EQ(d.rgr(1 + k), static_cast<double>(expect[k])) << k;
        }
        EXPECT_EQ(r.rgr(10), c.zmin);
        EXPECT_EQ(r.rgr(11), c.zmax);
        EXPECT_EQ(r.rgr(7), kSurferBlank);
        EXPECT_EQ(d.rgr(7), static_cast<double>(kSurferBlank));
    }
}

template <typename Real>
void check_dsrb(const rt::Record<Real>& r, Real blank) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.igr(1), 14);
    EXPECT_EQ(r.igr(4), 100);
    EXPECT_EQ(r.igr(5), 8);
    EXPECT_EQ(r.igr(6), 1);
    EXPECT_EQ(r.igr(7), 2);
    EXPECT_EQ(r.igr(8), 4);
    EXPECT_EQ(r.igr(9), 3);
    const Real expect[6] = {100, 130, 200, 240, 10, 20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.rgr(1 + k), expect[k]) << k;
    EXPECT_EQ(r.rgr(7), blank);
    EXPECT_EQ(r.rgr(10), Real(-1));
    EXPECT_EQ(r.rgr(11), Real(5));
    EXPECT_EQ(r.rgr(12), blank);
    EXPECT_EQ(r.rgr(13), blank);
    EXPECT_EQ(r.rgr(16), Real(0));
    EXPECT_TRUE(rt::exit_copies_hold(r));
}

TEST(SurferGrids, Surfer7GridWithSurferBlank) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("s7.grd"), dsrb(false));
    check_dsrb(rt::read_single(dir.file("s7.grd")), static_cast<float>(1.70141e38));
    check_dsrb(rt::read_double(dir.file("s7.grd")), 1.70141e38);
}

TEST(SurferGrids, Surfer7RotationIsKept) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("r.grd"), dsrb(false, true, -99999, 30.5));
    const auto r = rt::read_double(dir.file("r.grd"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.rgr(16), 30.5);
    EXPECT_EQ(r.rgr(7), -99999.0);
    EXPECT_EQ(r.rgr(14), -99999.0);  // range slots not given take the blank value at exit
}

struct BadSectionCase { const char* what; std::string bytes; };

TEST(SurferGrids, Surfer7SectionFaults) {
    const BadSectionCase cases[] = {
        {"further section between GRID and DATA", dsrb(true)},
        {"DATA without a GRID section", dsrb(false, false)},
        {"unknown first tag", "DSRB" + std::string(4, '\0') + std::string(4, '\0') + "XXXX" + std::string(200, '\0')},
        {"GRID section runs past the end", [] {
             std::string s;
             for (int k = 0; k < 10; ++k) s += std::string("DSRB\x04\0\0\0\x02\0\0\0", 12);
             return s + dsrb(false).substr(12, 60);
         }()},
        {"only DSRB sections until the end", [] {
             std::string s;
             for (int k = 0; k < 50; ++k) s += std::string("DSRB\x04\0\0\0\x02\0\0\0", 12);
             return s;
         }()},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(dir.file("bad.grd"), c.bytes);
        EXPECT_EQ(rt::read_single(dir.file("bad.grd")).status, grdfmt::kErrSurfer7);
        EXPECT_EQ(rt::read_double(dir.file("bad.grd")).status, grdfmt::kErrSurfer7);
    }
}

// Every truncation ends with a status; the header is complete once the
// "DATA" opening is in the file.
struct SurferTruncCase { const char* what; std::string bytes; std::size_t min_ok; int short_status; };

TEST(SurferGrids, EveryTruncationEndsWithAStatus) {
    const SurferTruncCase cases[] = {
        {"DSBB", dsbb_3x2(), 120, grdfmt::kErrSurferShort},
        {"DSRB", dsrb(false), 120, grdfmt::kErrSurfer7},
        {"DSAA", "DSAA\n4 3\n0 30\n-10 10\n1.5 2.5\n1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 "
                 "1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4\n",
         120, grdfmt::kErrSurferText},
    };
    testutil::TempDir dir;
    for (const SurferTruncCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("cut.grd");
        for (std::size_t len = 0; len <= c.bytes.size(); ++len) {
            testutil::write_file(path, c.bytes.substr(0, len));
            const auto s = rt::read_single(path);
            const auto d = rt::read_double(path);
            EXPECT_TRUE(rt::exit_copies_hold(s) && rt::exit_copies_hold(d)) << len;
            if (len < c.min_ok) {
                EXPECT_EQ(s.status, grdfmt::kErrShortFile) << len;  // too short for the content tests
            } else {
                EXPECT_EQ(s.status, 0) << len;
                EXPECT_EQ(d.status, 0) << len;
            }
        }
    }
}

// Each reader on its own over every cut, below the 120 bytes that the frame
// demands: a status until the header is whole.
TEST(SurferGrids, EachReaderOverEveryCut) {
    const std::string text = "DSAA\n4 3\n0 30\n-10 10\n1.5 2.5\n1 2 3 4\n";
    struct Case { const char* what; std::string bytes; int code; bool text; std::size_t need; int short_status; };
    const Case cases[] = {
        {"DSBB", dsbb_3x2(), 13, false, 56, grdfmt::kErrSurferShort},
        {"DSRB", dsrb(false), 14, false, 100, grdfmt::kErrSurfer7},
        // The last header number is complete once its first digit is there.
        {"DSAA", text, 13, true, text.find("2.5") + 1, grdfmt::kErrSurferText},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("cut.grd");
        for (std::size_t len = 0; len <= c.bytes.size(); ++len) {
            testutil::write_file(path, c.bytes.substr(0, len));
            const int s = rt::run_reader<float>(read_header_surfer<float>, path, c.code, c.text);
            const int d = rt::run_reader<double>(read_header_surfer<double>, path, c.code, c.text);
            EXPECT_EQ(s, len < c.need ? c.short_status : 0) << len;
            EXPECT_EQ(d, len < c.need ? c.short_status : 0) << len;
        }
    }
}

// A file whose Surfer tag came from the preset rather than the content:
// a short file that holds the binary header but is not 120 bytes long is not
// recognised; with the preset 13 and 120 bytes of a cut header the binary
// reader reports the short header.
TEST(SurferGrids, PresetFormatWithShortBinaryHeader) {
    testutil::TempDir dir;
    std::string bytes(120, '\0');
    testutil::write_file(dir.file("p.dat"), bytes);
    const auto r = rt::read_single(dir.file("p.dat"), 13);
    EXPECT_EQ(r.status, 0);  // 120 bytes hold the 56-byte header: counts 0, spacing not a number
    EXPECT_EQ(r.igr(4), 56);
}

}  // namespace
