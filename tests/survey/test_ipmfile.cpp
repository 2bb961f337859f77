// IPM model files: header lines, the two layouts and the layout fixed by the
// first data line, the model table with its log column, stations, window
// and smallest spacing, and the name rules on the last path component.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "survey/ipmfile.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

using survey::IpmLayout;
using survey::IpmReadResult;
using survey::IpmRow;

namespace {

// A 14-value line of the given station, easting, northing, elevation,
// resistivity, error, chargeability and error.
std::string line14(double stn, double e, double n, double z, double res = 100, double rerr = 5, double ip = 10,
                   double iperr = 1) {
    // The 256-byte buffer holds four fixed-point fields and four %g values with plenty of room,
    // and snprintf cuts the text short rather than writing past the end.
    char b[256];
    // The fixed 1.5 and 2.5 fill columns 5 and 6, which the 12-value layout lacks. Columns 7 to 10
    // are fixed at 7 to 10, so the eight arguments land in columns 1 to 4 and 11 to 14.
    std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f 1.5 2.5 7 8 9 10 %g %g %g %g", stn, e, n, z, res, rerr, ip,
                  iperr);
    return b;
}

// The same cell in the 12-value layout, closed by a word (the 14-value read
// meets it and fails).
std::string line12(double stn, double e, double n, double z, double res = 100, double rerr = 5, double ip = 10,
                   double iperr = 1) {
    char b[256];
    // The 1.5 and 2.5 of line14 are left out, so the same cell takes twelve numbers. The trailing
    // word stands where a 14-value read wants its thirteenth number.
    std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f 7 8 9 10 %g %g %g %g end", stn, e, n, z, res, rerr, ip, iperr);
    return b;
}

// Every line, the last one included, gets its own "\n". An empty vector gives an empty string.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

// Per these cases, a line is a header when it is empty or blank, or starts in column 1 with !, a
// double quote or a backslash, or holds one of the capitalised words Stn, STN or Station. The
// lower-case words and the all-number line are data lines.
TEST(IpmFile, HeaderLines) {
    struct Case {
        const char* line;
        bool header;
    };
    const Case cases[] = {
        {"", true},
        {"     ", true},
        {"! comment", true},
        {"\"quoted title\"", true},
        {"\\ backslash", true},
        {"  Stn  GridE  GridN", true},
        {"STN", true},
        {"x Station y", true},
        {" ! blank first", false},  // "!" not in column 1: a data line
        {"stn lower case 1 2 3", false},
        {"station lower case", false},
        {"0 1000 5000 100 0 0 0 0 0 0 100 5 10 1", false},
    };
    // The bracketed echo makes empty and blank cases visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(survey::ipm_is_header(c.line), c.header) << "[" << c.line << "]";
}

// The layout is passed by reference. An Undecided layout becomes Values14 or Values12 only on an
// Ok result and stays Undecided on any failure. A decided layout never changes, and a line of the
// other shape gives OtherLayout.
TEST(IpmFile, DecodeLayouts) {
    struct Case {
        const char* what;
        std::string line;
        IpmLayout before;
        IpmReadResult result;
        IpmLayout after;
    };
    // Reading the cases: twelve numbers alone give ShortLine rather than Values12, because the
    // 12-value layout is chosen only when a non-number follows the twelfth value. A word inside
    // the first twelve is a ReadError, and commas act as separators.
    const Case cases[] = {
        {"14 values", line14(0, 1, 2, 3), IpmLayout::Undecided, IpmReadResult::Ok, IpmLayout::Values14},
        {"14 values and more", line14(0, 1, 2, 3) + " 99 x", IpmLayout::Undecided, IpmReadResult::Ok,
         IpmLayout::Values14},
        {"12 values then a word", line12(0, 1, 2, 3), IpmLayout::Undecided, IpmReadResult::Ok, IpmLayout::Values12},
        {"only 12 numbers: too few for 14", "0 1 2 3 7 8 9 10 11 12 13 14", IpmLayout::Undecided,
         IpmReadResult::ShortLine, IpmLayout::Undecided},
        {"word among the first 12", "0 1 2 3 word 8 9 10 11 12 13 14 15 16", IpmLayout::Undecided,
         IpmReadResult::ReadError, IpmLayout::Undecided},
        {"blank then ! is a data line", " ! 1 2 3", IpmLayout::Undecided, IpmReadResult::ReadError,
         IpmLayout::Undecided},
        {"12-value line in a 14-value file", line12(0, 1, 2, 3), IpmLayout::Values14, IpmReadResult::OtherLayout,
         IpmLayout::Values14},
        {"14-value line in a 12-value file", line14(0, 1, 2, 3), IpmLayout::Values12, IpmReadResult::OtherLayout,
         IpmLayout::Values12},
        // Fourteen values, one not a number, where the 12-value layout's
        // thirteenth value would stand: no line of the other layout.
        {"14 values, the 13th not a number, in a 14-value file", "0 1 2 3 5 6 7 8 9 10 11 12 15x 14",
         IpmLayout::Values14, IpmReadResult::ReadError, IpmLayout::Values14},
        {"a word among the first 12 in a 12-value file", "0 1 2 3 7 8 9 ** 11 12 13 14 end", IpmLayout::Values12,
         IpmReadResult::ReadError, IpmLayout::Values12},
        {"12 numbers in a 12-value file", "0 1 2 3 7 8 9 10 11 12 13 14", IpmLayout::Values12, IpmReadResult::Ok,
         IpmLayout::Values12},
        {"11 numbers in a 12-value file", "0 1 2 3 7 8 9 10 11 12 13", IpmLayout::Values12,
         IpmReadResult::ShortLine, IpmLayout::Values12},
        {"13 numbers in a 14-value file", "0 1 2 3 5 6 7 8 9 10 11 12 13", IpmLayout::Values14,
         IpmReadResult::ShortLine, IpmLayout::Values14},
        {"commas separate", "0,1,2,3,5,6,7,8,9,10,11,12,13,14", IpmLayout::Undecided, IpmReadResult::Ok,
         IpmLayout::Values14},
    };
    // Each case starts from its own copy of the starting layout, so no case's decision reaches the
    // next.
    for (const Case& c : cases) {
        IpmLayout layout = c.before;
        IpmRow row;
        EXPECT_EQ(survey::ipm_decode(c.line, layout, row), c.result) << c.what;
        EXPECT_EQ(layout, c.after) << c.what;
    }
}

// Both lines use the same numbers. The 14-value read puts value k in column k. The 12-value read
// puts its fifth value, 7, into column 7, skips columns 5 and 6, and leaves them zero.
TEST(IpmFile, ColumnsOfTheTwoLayouts) {
    IpmLayout l14 = IpmLayout::Undecided, l12 = IpmLayout::Undecided;
    IpmRow a, b;
    ASSERT_EQ(survey::ipm_decode("1 2 3 4 5 6 7 8 9 10 11 12 13 14", l14, a), IpmReadResult::Ok);
    ASSERT_EQ(survey::ipm_decode("1 2 3 4 7 8 9 10 11 12 13 14 x", l12, b), IpmReadResult::Ok);
    // IpmRow is indexed from column 1, as the file's columns are counted.
    for (int c = 1; c <= 14; ++c) EXPECT_EQ(a(c), static_cast<float>(c)) << c;
    for (int c = 1; c <= 14; ++c) EXPECT_EQ(b(c), (c == 5 || c == 6) ? 0.0f : static_cast<float>(c)) << c;
}

TEST(IpmFile, ReadsTableWithLogColumnAndHeaders) {
    testutil::TempDir dir;
    const std::string path = dir.file("m.ipm");
    // CRLF line ends, headers before, between and after the data, and a blank line between data
    // lines. The test checks the header text comes back without the \r.
    testutil::write_file(path, "! first\r\n   Stn  GridE\r\n" + line14(0, 1000, 5000, 100, 100) + "\r\n\r\n" +
                                   line14(0, 1000, 5000, 90, 0) + "\r\n" + line14(50, 1050, 5000, 95, -3) + "\r\n" +
                                   line14(50, 1050, 5000, 80, 1) + "\r\n\"end\"");
    IpmLayout layout = IpmLayout::Undecided;
    survey::IpmModel m;
    const plat::Failed failed = survey::read_ipm_model(path, layout, m);
    // gtest evaluates the streamed message only when the assertion fails, so failed is
    // dereferenced only when it is set.
    ASSERT_FALSE(failed) << failed->lines.back();
    EXPECT_EQ(layout, IpmLayout::Values14);
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_EQ(m.row_lines, (std::vector<long>{3, 5, 6, 7}));
    EXPECT_EQ(m.headers, (std::vector<std::string>{"! first", "   Stn  GridE", "", "\"end\""}));
    // Column 16 holds log10 of the resistivity in column 11. 100 gives 2 and 1 gives 0, while the
    // zero and the negative value (-3) give IPM_NO_LOG.
    const float expect16[] = {2.0f, survey::IPM_NO_LOG, survey::IPM_NO_LOG, 0.0f};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(m.rows[k](16), expect16[k]) << k;
        EXPECT_EQ(m.rows[k](15), 0.0f);
    }
}

// Per the cases, short lines, even a first data line of only twelve numbers, are run-time errors.
// Other-layout lines, non-numbers and empty values are detected errors, and each failure gives
// exactly one message line.
TEST(IpmFile, AFailureNamesItsLineAndSaysHowTheRunEnds) {
    // A run-time error (status 2) for a short line, a detected error for a
    // line of another layout or a value that is not a number.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool is_runtime_error;
        long line;
        const char* says;
    };
    const Case cases[] = {
        {"12-value line after 14-value lines", {"! h", line14(0, 1, 2, 3), line14(0, 1, 2, 2), line12(0, 1, 2, 1)},
         false, 4, "does not fit the 14-value layout of the first data line"},
        {"14-value line after 12-value lines", {line12(0, 1, 2, 3), "", line14(0, 1, 2, 2)}, false, 3,
         "does not fit the 12-value layout of the first data line"},
        {"short line", {line14(0, 1, 2, 3), "0 1 2 3 4 5"}, true, 2, "holds fewer values than the 14-value layout needs"},
        {"only 12 numbers on the first data line", {"Stn", "0 1 2 3 7 8 9 10 11 12 13 14"}, true, 2,
         "holds fewer values than the 14-value layout needs"},
        {"a value that is not a number", {"Stn", "0 1 2 x 7 8 9 10 11 12 13 14 15 16"}, false, 2,
         "holds a value that is not a number"},
        // Later lines of the first line's count of values, one not a number,
        // are said as the first line's is.
        {"a later line's value stuck to a letter", {line14(0, 1, 2, 3), line14(0, 1, 2, 2), line14(0, 1, 2, 1, 100, 5, 10) + "x"},
         false, 3, "holds a value that is not a number"},
        {"a later line's column of asterisks", {line14(0, 1, 2, 3), "0.00 1.00 2.00 2.00 1.5 2.5 7 8 9 10 ********** 5 10 1"},
         false, 2, "holds a value that is not a number"},
        {"a later line's word in a 12-value file", {line12(0, 1, 2, 3), "0.00 1.00 2.00 2.00 7 8 9 10 ***** 5 10 1 end"},
         false, 2, "holds a value that is not a number"},
        {"an empty value", {line14(0, 1, 2, 3), "0,,1 2 3 4 5 6 7 8 9 10 11 12 13"}, false, 2,
         "holds an empty value before the comma"},
        {"an empty value on the first data line, where 12 values would fit",
         {"Stn", "0,1,2,3,4,5,6,7,8,9,10,11,,"}, false, 2, "holds an empty value before the comma"},
    };
    // A fresh directory and an Undecided layout for each case keep one case's file from fixing the
    // layout for the next.
    for (const Case& c : cases) {
        testutil::TempDir dir;
        const std::string path = dir.file("m.ipm");
        testutil::write_file(path, join(c.lines));
        IpmLayout layout = IpmLayout::Undecided;
        survey::IpmModel m;
        const plat::Failed failed = survey::read_ipm_model(path, layout, m);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->is_runtime_error, c.is_runtime_error) << c.what;
        ASSERT_EQ(failed->lines.size(), 1u) << c.what;
        // rfind with position 0 returns 0 only when the message begins with "line N of PATH " and
        // the wording. Text after that prefix is allowed.
        EXPECT_EQ(failed->lines[0].rfind("line " + std::to_string(c.line) + " of " + path + " " + c.says, 0), 0u)
            << c.what << ": " << failed->lines[0];
    }
}

// The same layout variable is passed to both reads. After a.ipm fixes Values12, the 14-value line
// of b.ipm fails as a detected error, not a run-time one.
TEST(IpmFile, LayoutCarriedToTheNextFile) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("a.ipm"), join({line12(0, 1, 2, 3)}));
    testutil::write_file(dir.file("b.ipm"), join({line14(0, 1, 2, 3)}));
    IpmLayout layout = IpmLayout::Undecided;
    survey::IpmModel m;
    ASSERT_FALSE(survey::read_ipm_model(dir.file("a.ipm"), layout, m));
    EXPECT_EQ(layout, IpmLayout::Values12);
    const plat::Failed other = survey::read_ipm_model(dir.file("b.ipm"), layout, m);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->is_runtime_error);
    // A fresh layout is used for the missing file, so its result does not depend on the Values12
    // left by a.ipm. Failing to open is a run-time error with one message line.
    IpmLayout fresh = IpmLayout::Undecided;
    const plat::Failed missing = survey::read_ipm_model(dir.file("missing.ipm"), fresh, m);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->is_runtime_error);
    EXPECT_EQ(missing->lines, (std::vector<std::string>{"cannot open " + dir.file("missing.ipm")}));
}

TEST(IpmFile, MoreRowsThanTheOldTables) {
    testutil::TempDir dir;
    const std::string path = dir.file("big.ipm");
    std::string text = "Stn GridE GridN\n";
    const int n = 15000;
    // k / 10 makes ten rows per station with elevations 100 down to 91. That gives 1500 stations,
    // 0 to 1499, one unit apart.
    for (int k = 0; k < n; ++k) text += line14(k / 10, 1000 + k / 10, 5000, 100 - k % 10) + "\n";
    testutil::write_file(path, text);
    IpmLayout layout = IpmLayout::Undecided;
    survey::IpmModel m;
    ASSERT_FALSE(survey::read_ipm_model(path, layout, m));
    ASSERT_EQ(m.rows.size(), static_cast<std::size_t>(n));
    // The last row, k = 14999, has station 14999 / 10 = 1499.
    EXPECT_EQ(m.rows.back()(1), static_cast<float>((n - 1) / 10));
    const survey::IpmSurvey s = survey::ipm_survey(m.rows);
    EXPECT_EQ(s.stations.size(), static_cast<std::size_t>(n / 10));
    EXPECT_EQ(s.spacing, 1.0f);
}

// Per these cases, a new station starts whenever column 1 differs from the previous row, so 0, 50,
// 0 counts three stations. Spacing is the smallest gap between neighbouring stations, 12.5 in the
// first case, and the 20000-apart case reports 10000.
TEST(IpmFile, StationsWindowAndSpacing) {
    struct Case {
        const char* what;
        std::vector<float> stn;  // column 1 of each row
        std::size_t stations;
        float spacing;
    };
    const Case cases[] = {
        {"one spacing of 12.5, the others 25", {0, 0, 25, 25, 37.5f, 62.5f}, 4, 12.5f},
        {"stations 20000 apart keep 10000", {0, 20000, 40000}, 3, 10000.0f},
        {"100.0 then 100.01", {100.0f, 100.0f, 100.01f}, 2, 100.01f - 100.0f},
        {"a station repeated after another", {0, 50, 0}, 3, 50.0f},
    };
    for (const Case& c : cases) {
        std::vector<IpmRow> rows;
        for (float s : c.stn) {
            IpmRow r;
            r(1) = s;
            rows.push_back(r);
        }
        const survey::IpmSurvey s = survey::ipm_survey(rows);
        EXPECT_EQ(s.stations.size(), c.stations) << c.what;
        EXPECT_FLOAT_EQ(s.spacing, c.spacing) << c.what;
        // dizazo() is twice the spacing in every case here.
        EXPECT_FLOAT_EQ(s.dizazo(), 2.0f * c.spacing) << c.what;
    }

    // Window, tops and value ranges: elevations of later cells widen the z
    // range, only first lines are tops.
    std::vector<IpmRow> rows;
    // Stations in row order are 100, 0 and 200. The first row of each station gives the top: 480,
    // 500 and 490.
    const float cells[][7] = {
        // stn, east, north, elev, res, reserr, ip (iperr = ip / 10)
        {100, 1100, 5000, 480, 50, 5, 3},  {100, 1100, 5000, 300, 80, 250, 0},
        {0, 1000, 5000, 500, 10, -3, 20}, {0, 1000, 5000, 0, 200, 7.5, 5},
        {200, 1200, 5000, 490, 0, 2, 8},
    };
    for (const auto& c : cells) {
        IpmRow r;
        // The comma operator sets the eight columns in one statement; column 14 is derived from
        // the ip value.
        r(1) = c[0], r(2) = c[1], r(3) = c[2], r(4) = c[3], r(11) = c[4], r(12) = c[5], r(13) = c[6];
        r(14) = c[6] / 10;
        rows.push_back(r);
    }
    const survey::IpmSurvey s = survey::ipm_survey(rows);
    ASSERT_EQ(s.stations.size(), 3u);
    EXPECT_EQ(s.stations[1].stn, 0.0f);
    EXPECT_EQ(s.stations[1].east, 1000.0f);
    EXPECT_EQ(s.stations[1].top, 500.0f);
    // XMIN and XMAX span the station values 0 to 200. ZMIN and ZMAX span every elevation, later
    // cells included: 0 to 500.
    EXPECT_EQ(s.XMIN, 0.0f);
    EXPECT_EQ(s.XMAX, 200.0f);
    EXPECT_EQ(s.ZMIN, 0.0f);
    EXPECT_EQ(s.ZMAX, 500.0f);
    // top_low and top_high cover only the tops 480, 500 and 490. Spacing is min(|0 - 100|, |200 -
    // 0|) = 100.
    EXPECT_EQ(s.top_low, 480.0f);
    EXPECT_EQ(s.top_high, 500.0f);
    EXPECT_EQ(s.spacing, 100.0f);
    // Value ranges of columns 11 to 14 over all rows. Resistivity runs 0 to 200, its error -3 to
    // 250, ip 0 to 20, and ip error (ip / 10) 0 to 2.
    EXPECT_EQ(s.vmin, (std::array<float, 4>{0, -3, 0, 0}));
    EXPECT_EQ(s.vmax, (std::array<float, 4>{200, 250, 20, 2}));
}

// A read of the model that fails (made so by the I/O fault hook) is a
// run-time error said as a failed read, with *read_failed set: at the first
// read, and at the read that would find the file's end, never taken for the
// end (a model of the lines read so far). A file read whole sets no flag.
TEST(IpmFile, AFailedReadIsSaidAsOneNeverAsTheEnd) {
    testutil::TempDir dir;
    const std::string path = dir.file("m.ipm");
    testutil::write_file(path, join({"Stn GridE", line14(0, 1, 2, 3)}));
    const struct {
        int refill;
        const char* says;
    } rows[] = {{1, ": read error at line 1"}, {2, ": read error after line 2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.refill);
        // The fault lives only for one loop pass, so it is gone before the whole-file read below.
        const seams::NthReadFailsForTesting fault(r.refill);
        IpmLayout layout = IpmLayout::Undecided;
        survey::IpmModel m;
        bool read_failed = false;
        const plat::Failed f = survey::read_ipm_model(path, layout, m, &read_failed);
        ASSERT_TRUE(f);
        EXPECT_TRUE(read_failed);
        EXPECT_TRUE(f->is_runtime_error);
        EXPECT_EQ(f->lines, (std::vector<std::string>{path + r.says}));
    }
    IpmLayout layout = IpmLayout::Undecided;
    survey::IpmModel m;
    // Starting the flag at true checks that a read of the whole file writes false rather than
    // leaving it as it was.
    bool read_failed = true;
    EXPECT_FALSE(survey::read_ipm_model(path, layout, m, &read_failed));
    EXPECT_FALSE(read_failed);
    EXPECT_EQ(m.rows.size(), 1u);
}
