// The trend-restoring writer on small hand tables: the window of the raw
// rows, blanks kept from the reference grid, the plane trend, the header and
// its placeholders, the log line, appending, the name rules and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "minc/georot.hpp"
#include "minc/test_geoout_files.hpp"
#include "minc/trsout.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

using geofiles::kBlank;

// Packs the values as their raw 4-byte images in host order, which is how both the raw file and
// the grid part of the reference are laid out.
std::string floats(const std::vector<float>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

// Raw rows: 5 values per row, 4 rows, raw(c, r) = 10 r + c (from 0). The
// window: 3 columns from column 2, 2 rows from row 2.
struct Files {
    TempDir dir;
    std::string out = dir.file("out.grd");
    plat::ByteFile raw, ref, log;
    // With no raw values given, the table is 4 rows of 5 holding 10 r + c. The default reference
    // is the 3 x 2 window with one blank, at index 3, which is window row 2, column 1.
    explicit Files(std::vector<float> raw_values = {}, std::vector<float> ref_values = {0, 0, 0, kBlank, 0, 0}) {
        if (raw_values.empty())
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 5; ++c) raw_values.push_back(static_cast<float>(10 * r + c));
        testutil::write_file(dir.file("raw.dat"), floats(raw_values));
        // The reference is 512 bytes of filler before its values, the same header length the
        // output grid is read with.
        testutil::write_file(dir.file("ref.grd"), std::string(512, 'h') + floats(ref_values));
        raw = plat::ByteFile::open(dir.file("raw.dat"), plat::Access::Read);
        ref = plat::ByteFile::open(dir.file("ref.grd"), plat::Access::Read);
        log = plat::ByteFile::create(dir.file("log.txt"));
    }
    // A logfd of -2 means the fixture's own log file; any other value, -1 for one, is passed
    // through as given. iextr and jextr are counts of columns and rows to skip, from 0: the
    // defaults of 1 and 1 select the values 11, 12, 13 / 21, 22, 23.
    int run(int imode, int ihdr, int restdet, int indflt, float& lo, float& hi, const std::string& name = "",
            int nx = 3, int ny = 2, int iextr = 1, int jextr = 1, int logfd = -2,
            TrsoutEdition ed = TrsoutEdition::Current) {
        const std::vector<float> view = {7.5f, 0, -3.25f};
        // Starts away from 0, so a passing check of 0 shows that TRSOUT set the status.
        int ierr = 99;
        // 0.5 and 0.25 come back as the doubles at bytes 20 and 28. -9.0 comes back at bytes 168,
        // 172 and 176. 100, 2 and 3 are the trend terms of the modes table. 5 and 4 are the raw
        // row length and row count.
        TRSOUT(name.empty() ? out : name, ref.fd(), indflt, imode, ihdr, 1, restdet, view, 0.5f, 0.25f, -9.0f,
               raw.fd(), nx, ny, 5, 4, iextr, jextr, 100, 2, 3, lo, hi, logfd == -2 ? log.fd() : logfd, ierr, ed);
        return ierr;
    }
};

// Reads whole 4-byte floats from the given offset to the end; a trailing part of a float is
// dropped.
std::vector<float> rows(const std::string& bytes, std::size_t from) {
    std::vector<float> v;
    for (std::size_t at = from; at + 4 <= bytes.size(); at += 4) v.push_back(geofiles::f32(bytes, at));
    return v;
}

TEST(Trsout, WindowHeaderRangeAndLogLine) {
    Files f;
    float lo = 0, hi = 0;
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi), 0);
    EXPECT_EQ(lo, 11);
    EXPECT_EQ(hi, 23);
    const std::string b = testutil::read_file(f.out);
    // A 512-byte header, then the 3 x 2 window of raw values.
    ASSERT_EQ(b.size(), 512u + 6 * 4);
    EXPECT_EQ(rows(b, 512), (std::vector<float>{11, 12, 13, 21, 22, 23}));
    // Byte 8 holds the column count (3) and byte 12 the row count (2). The appending test shows
    // that byte 12 grows as rows are added.
    struct I { std::size_t at; int want; } ints[] = {{0, 4}, {4, 2}, {8, 3}, {12, 2}, {16, 1}, {140, 0}, {156, 0}, {184, 0}};
    for (const auto& c : ints) EXPECT_EQ(geofiles::i32(b, c.at), c.want) << c.at;
    // The view's first and last values land at bytes 36 and 44; its middle 0 has no field checked
    // here.
    struct D { std::size_t at; double want; } dbls[] = {{20, 0.5}, {28, 0.25}, {36, 7.5}, {44, -3.25}, {52, 0}, {60, 0},
                                                       {68, 1}, {176, -9}};
    for (const auto& c : dbls) EXPECT_EQ(geofiles::f64(b, c.at), c.want) << c.at;
    // The written minimum and maximum, as floats at bytes 160 and 164.
    EXPECT_EQ(geofiles::f32(b, 160), 11.0f);
    EXPECT_EQ(geofiles::f32(b, 164), 23.0f);
    EXPECT_EQ(geofiles::f32(b, 168), -9.0f);
    EXPECT_EQ(geofiles::f32(b, 172), -9.0f);
    EXPECT_EQ(b.substr(76, 64), std::string(64, ' '));
    // Everything from byte 188 up to the data at 512 is blank filler, 324 spaces.
    EXPECT_EQ(b.substr(188), std::string(324, ' ') + b.substr(512));
    // The log is closed before it is read back.
    f.log.close();
    // One fixed-width line ending in CR LF, 51 bytes in all; the appending test relies on that
    // length.
    EXPECT_EQ(testutil::read_file(f.dir.file("log.txt")),
              "Transformed range :        11.0000          23.00\r\n");
}

TEST(Trsout, ModesTable) {
    struct Case {
        const char* what;
        int imode, restdet, indflt;
        std::vector<float> want;
        float lo, hi;
    } cases[] = {
        {"reference blanks kept", -1, 0, 0, {11, 12, 13, kBlank, 22, 23}, 11, 23},
        {"reference ignored", 0, 0, 0, {11, 12, 13, 21, 22, 23}, 11, 23},
        // 100 + 2 (J-1) 0.5 + 3 (I-1) 0.25 added.
        {"trend", 0, 1, 0, {111, 113, 115, 121.75f, 123.75f, 125.75f}, 111, 125.75f},
        {"trend with blanks", -1, 1, 0, {111, 113, 115, kBlank, 123.75f, 125.75f}, 111, 125.75f},
        {"trend switched off", 0, 1, 112, {11, 12, 13, 21, 22, 23}, 11, 23},
        {"trend only when RESTDET is 1", 0, 2, 0, {11, 12, 13, 21, 22, 23}, 11, 23},
    };
    // A fresh fixture per case, so each case writes a new grid over a reference that still has its
    // blank.
    for (const auto& c : cases) {
        Files f;
        float lo = 0, hi = 0;
        ASSERT_EQ(f.run(c.imode, 0, c.restdet, c.indflt, lo, hi), 0) << c.what;
        EXPECT_EQ(rows(testutil::read_file(f.out), 512), c.want) << c.what;
        EXPECT_EQ(lo, c.lo) << c.what;
        EXPECT_EQ(hi, c.hi) << c.what;
    }
}

// Worked trend value: 123.75 = 22 + 100 + 2 * 1 * 0.5 + 3 * 1 * 0.25, the raw value at window
// column 2, row 2.
TEST(Trsout, RangeWithoutDataAndBeyondTheStartValues) {
    // Every raw value blank: 1.0E7 and -1.0E7.
    Files blank(std::vector<float>(20, kBlank));
    float lo = 0, hi = 0;
    // With no value to take, lo and hi keep their start values, and the header's minimum carries
    // the same 1.0E7.
    ASSERT_EQ(blank.run(0, 0, 0, 0, lo, hi), 0);
    EXPECT_EQ(lo, 1.0E7f);
    EXPECT_EQ(hi, -1.0E7f);
    EXPECT_EQ(geofiles::f32(testutil::read_file(blank.out), 160), 1.0E7f);
    // Values above 1.0E7: the minimum is the smallest value written.
    Files big(std::vector<float>(20, 3.0E7f));
    // The same start values do not cap the result: values of 3.0E7 replace both.
    ASSERT_EQ(big.run(0, 0, 0, 0, lo, hi), 0);
    EXPECT_EQ(lo, 3.0E7f);
    EXPECT_EQ(hi, 3.0E7f);
}

TEST(Trsout, AppendingExtendsTheGridOrWritesRowsAlone) {
    Files f;
    float lo = 0, hi = 0;
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi), 0);
    // Rows 1..2 of the raw file (window from row 1): 1 2 3 / 11 12 13.
    ASSERT_EQ(f.run(0, 1, 0, 0, lo, hi, "", 3, 2, 1, 0), 0);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 13);
    const std::string b = testutil::read_file(f.out);
    EXPECT_EQ(rows(b, 512), (std::vector<float>{11, 12, 13, 21, 22, 23, 1, 2, 3, 11, 12, 13}));
    // The header's row count now covers both calls, 2 + 2 rows.
    EXPECT_EQ(geofiles::i32(b, 12), 4);
    // The header's range is widened over both calls: the new minimum 1, with the old maximum 23
    // kept.
    EXPECT_EQ(geofiles::f32(b, 160), 1.0f);
    EXPECT_EQ(geofiles::f32(b, 164), 23.0f);
    // No log line for appended rows.
    f.log.close();
    // 51 bytes is the first run's line alone.
    EXPECT_EQ(testutil::read_file(f.dir.file("log.txt")).size(), 51u);

    // A missing file: created, holding the rows without a header.
    ASSERT_EQ(f.run(0, 1, 0, 0, lo, hi, f.dir.file("rows.dat")), 0);
    EXPECT_EQ(rows(testutil::read_file(f.dir.file("rows.dat")), 0), (std::vector<float>{11, 12, 13, 21, 22, 23}));
    // Appended again: still headerless.
    ASSERT_EQ(f.run(0, 1, 0, 0, lo, hi, f.dir.file("rows.dat")), 0);
    // Two appends of 6 floats each, 48 bytes, with no 512-byte header in front.
    EXPECT_EQ(testutil::read_file(f.dir.file("rows.dat")).size(), 48u);
}

TEST(Trsout, InputsAndLinksAreNeverWritten) {
    Files f;
    float lo = 0, hi = 0;
    const std::string raw = testutil::read_file(f.dir.file("raw.dat"));
    // An input of the run is neither started nor appended to.
    {
        // register_input marks raw.dat as an input only while this scope lives.
        plat::RunScope run;
        plat::register_input(f.dir.file("raw.dat"));
        EXPECT_EQ(f.run(0, 0, 0, 0, lo, hi, f.dir.file("raw.dat")), kGeoCreateFailed);
        EXPECT_EQ(f.run(0, 1, 0, 0, lo, hi, f.dir.file("raw.dat")), kGeoCreateFailed);
    }
    EXPECT_EQ(testutil::read_file(f.dir.file("raw.dat")), raw);
    // Appending never goes through a symbolic link.
    std::filesystem::create_symlink("raw.dat", f.dir.file("link.grd"));
    EXPECT_EQ(f.run(0, 1, 0, 0, lo, hi, f.dir.file("link.grd")), kGeoCreateFailed);
    EXPECT_EQ(testutil::read_file(f.dir.file("raw.dat")), raw);
    // A new grid replaces the link and leaves its target alone.
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi, f.dir.file("link.grd")), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(f.dir.file("link.grd")));
    EXPECT_EQ(testutil::read_file(f.dir.file("raw.dat")), raw);
}

TEST(Trsout, NamesAndRefusals) {
    Files f;
    float lo = 0, hi = 0;
    // Trailing blanks are dropped from the name.
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi, f.dir.file("a.grd") + "   "), 0);
    EXPECT_EQ(plat::file_at(f.dir.file("a.grd")), plat::Look::Yes);
    // The name ends at its first NUL, so "x  " is ignored.
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi, f.dir.file("b.grd") + std::string(1, '\0') + "x  "), 0);
    EXPECT_EQ(plat::file_at(f.dir.file("b.grd")), plat::Look::Yes);
    // In the Meshexport edition, with a log descriptor of -1, the name with an inner blank still
    // produces c.grd.
    ASSERT_EQ(f.run(0, 0, 0, 0, lo, hi, f.dir.file("c.grd") + " d.grd", 3, 2, 1, 1, -1, TrsoutEdition::Meshexport), 0);
    EXPECT_EQ(plat::file_at(f.dir.file("c.grd")), plat::Look::Yes);
    // The Meshexport edition keeps at most 256 characters of a name.
    EXPECT_EQ(trsout_name(std::string(300, 'n') + ".grd", TrsoutEdition::Meshexport), std::string(256, 'n'));
    EXPECT_EQ(trsout_name(std::string(1, '\0') + "x", TrsoutEdition::Current), "");

    // The row end case needs columns 4..6 of 5, and the last row case needs rows 4..5 of 4, both
    // counted from 1.
    struct Case { const char* what; std::string name; int nx, ny, iextr, jextr, want; } cases[] = {
        {"window past the row end", f.out, 3, 2, 3, 1, kGeoBadGeometry},
        {"window past the last row", f.out, 3, 2, 1, 3, kGeoBadGeometry},
        {"negative offset", f.out, 3, 2, -1, 1, kGeoBadGeometry},
        {"blank name", "   ", 3, 2, 1, 1, kGeoCreateFailed},
        {"name empty at its NUL", std::string(1, '\0') + "x", 3, 2, 1, 1, kGeoCreateFailed},
        {"directory missing", f.dir.file("no/x.grd"), 3, 2, 1, 1, kGeoCreateFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.run(0, 0, 0, 0, lo, hi, c.name, c.nx, c.ny, c.iextr, c.jextr), c.want) << c.what;
        // No earlier call in this test wrote f.out, so any file there would be left behind by a
        // refused call.
        EXPECT_NE(plat::file_at(f.out), plat::Look::Yes) << c.what;
    }
    // Raw rows that end early: refused, nothing left behind.
    Files short_raw(std::vector<float>(12, 1.0f));
    EXPECT_EQ(short_raw.run(0, 0, 0, 0, lo, hi), kGeoReadFailed);
    EXPECT_NE(plat::file_at(short_raw.out), plat::Look::Yes);
    // A reference grid that ends early, with blanks to keep.
    Files short_ref({}, {0, 0, 0});
    EXPECT_EQ(short_ref.run(-1, 0, 0, 0, lo, hi), kGeoReadFailed);
    EXPECT_NE(plat::file_at(short_ref.out), plat::Look::Yes);
}

}  // namespace
