// obsadjust end to end: the built program on small gravity and magnetic
// observation files written here; written values against single-precision
// closed forms, the write layouts byte for byte, every stop with its message
// and status, and the argument-count rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "obsadjust/lib/run.hpp"
#include "platform/file.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace {

const std::string OBSADJUST = apptest::program_path("obsadjust");

// Path of the built obsadjust program; every run below starts it, including the strace runs and
// the runs as an ordinary user.
apptest::RunResult run_obsadjust(const testutil::TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "") {
    // An empty input gives the program no answers, so only argument lists that leave nothing to
    // ask can finish through the default.
    return apptest::run(OBSADJUST, dir, args, input);
}

// Reads the whole written file and splits it into lines, so a written file is compared line by
// line against a vector of expected rows.
std::vector<std::string> lines_of(const std::string& path) { return apptest::split_lines(testutil::read_file(path)); }

// (3F10.1,2F14.4) and (3F10.1,2F8.2,2F14.2), formatted here with printf.
std::string plain_row(double x, double y, double z, float v, float e) {
    char b[128];
    // Widths 10+10+10+14+14 make 58 characters. The value and error are floats widened to double,
    // so the expected text carries the same single-precision rounding the program must show, e.g.
    // 10.0 and 0.6f print as "       10.0000        0.6000".
    std::snprintf(b, sizeof b, "%10.1f%10.1f%10.1f%14.4f%14.4f", x, y, z, static_cast<double>(v),
                  static_cast<double>(e));
    return b;
}

std::string angle_row(double x, double y, double z, double a1, double a2, float v, float e) {
    // Widths 3×10 + 2×8 + 2×14 make 74 characters; the two angles stay double, and only the value
    // and error go through float.
    char b[128];
    std::snprintf(b, sizeof b, "%10.1f%10.1f%10.1f%8.2f%8.2f%14.2f%14.2f", x, y, z, a1, a2, static_cast<double>(v),
                  static_cast<double>(e));
    return b;
}

// The error rule in single precision.
float error_of(float v, float pct, float off) { return std::fabs(v * pct / 100.0f) + off; }

// A count line of one number, then three observations. The first carries a fifth field (0.1) that
// never reaches the result: with "+ 5.0" it writes 10, not a sum with 0.1.
const std::string LOCAL = "3\n10 20 30 5.0 0.1\n11 21 31 -2.5\n12 22 32 7.25\n";

}  // namespace

// A constant regional of 5.0 with six arguments: nothing is asked, the banner is all stdout holds,
// and the count is written back in a 12-wide field.
TEST(Obsadjust, OffsetModeAddsAndScalesNothing) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("local.obs"), LOCAL);
    // Argument order as the usage line gives it: local, sign, regional, output, % error, error
    // offset; no data scale is given here, and none is applied.
    const auto r = run_obsadjust(dir, {"local.obs", "+", "5.0", "out.obs", "5", "0.1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              " This program reads a local and regional observed\n"
              " data files and generates an obs data file by adding or\n"
              " subtracting the regional value from the local value\n"
              " Command line usage is : \n"
              "   obsadjust local sign regional dataout %err offset\n \n");
    // Sums 10, 2.5 and 12.25; at 5 % plus 0.1 their errors are 0.6, 0.225 and 0.7125 in single
    // precision.
    const float v[] = {5.0f + 5.0f, -2.5f + 5.0f, 7.25f + 5.0f};
    EXPECT_EQ(lines_of(dir.file("out.obs")),
              (std::vector<std::string>{"           3", plain_row(10, 20, 30, v[0], error_of(v[0], 5, 0.1f)),
                                        plain_row(11, 21, 31, v[1], error_of(v[1], 5, 0.1f)),
                                        plain_row(12, 22, 32, v[2], error_of(v[2], 5, 0.1f))}));
    // The worked example: 10.0 gets the error 0.6.
    EXPECT_EQ(lines_of(dir.file("out.obs"))[1], "      10.0      20.0      30.0       10.0000        0.6000");
}

TEST(Obsadjust, RegionalFileSubtractedAndScaledWithDroppedLines) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("local.obs"), LOCAL);
    // Locations within 1.0 in sum (0.5 + 0.25 + 0.25); a NaN line dropped.
    testutil::write_file(dir.file("reg_grav.obs"), "3 ! count\n10.5 20.25 30.25 1.5\n11 21 31 NaN\n12 22 32 2\n");
    // Four arguments: percent error, offset and scale are asked for.
    const auto r = run_obsadjust(dir, {"local.obs", "-", "reg_grav.obs", "out.obs"}, "10\n0.25\n\n2\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" \n Enter % error :  Enter error offset :  Enter data scale : "), std::string::npos) << r.out;
    // The NaN regional line drops observation 2 from the output, and the count of dropped points
    // is said in a 12-wide field.
    EXPECT_NE(r.out.find("  Nan skipped in file :            1  points skipped\n"), std::string::npos) << r.out;
    // Scale is applied after the subtraction and the error taken from the scaled value: (5 − 1.5)
    // × 2 = 7 with error 0.7 + 0.25 = 0.95; (7.25 − 2) × 2 = 10.5 with error 1.3. The written
    // coordinates are the local ones, not the regional 10.5/20.25/30.25.
    const float v0 = (5.0f - 1.5f) * 2.0f, v2 = (7.25f - 2.0f) * 2.0f;
    EXPECT_EQ(lines_of(dir.file("out.obs")),
              (std::vector<std::string>{"           2", plain_row(10, 20, 30, v0, error_of(v0, 10, 0.25f)),
                                        plain_row(12, 22, 32, v2, error_of(v2, 10, 0.25f))}));
}

// A magnetic file starts with three numbers (the inducing field), then a line of two numbers with
// an optional structure flag, then the count; with flag 2 each observation carries two angles
// before the value.
TEST(Obsadjust, MagneticLayoutsWithAndWithoutAngles) {
    struct Case {
        const char* what;
        std::string line2;
        bool angles;
    };
    const Case cases[] = {{"structure flag 2", "45 10 2", true}, {"two values: flag 1", "45, 10 ! no flag", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        // Sums are 100 + 10 = 110 and 200 + 20.5 = 220.5; at 2 % plus 0.5 the errors are 2.7 and
        // 4.91.
        const std::string obs = c.angles ? "10 20 30 45 12.5 100\n11 21 31 45 12.5 200\n" : "10 20 30 100\n11 21 31 200\n";
        const std::string reg = c.angles ? "10 20 30 0 0 10\n11 21 31 0 0 20.5\n" : "10 20 30 10\n11 21 31 20.5\n";
        // Commas and a comment on the first line still pass the magnetic test.
        testutil::write_file(dir.file("mag.obs"), "1.5, 2, 3 ! inducing field\n" + c.line2 + "\n2\n" + obs);
        testutil::write_file(dir.file("regmag.obs"), "1.5 2 3\n" + c.line2 + "\n2\n" + reg);
        const auto r = run_obsadjust(dir, {"mag.obs", "+", "regmag.obs", "out.obs", "2", "0.5"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto l = lines_of(dir.file("out.obs"));
        ASSERT_EQ(l.size(), 5u);
        // The first header line is rewritten in fixed fields with trailing spaces kept, whatever
        // commas or comment the input line had.
        EXPECT_EQ(l[0], "   1.500000       2.000000       3.000000    ");
        // The second header line is written with flag 2 when one was read, and with flag 1 when
        // the line held only two values.
        EXPECT_EQ(l[1], std::string("   45.00000       10.00000    ") + (c.angles ? "           2" : "           1"));
        EXPECT_EQ(l[2], "           2");
        const float v0 = 110.0f, v1 = 220.5f;
        if (c.angles) {
            EXPECT_EQ(l[3], angle_row(10, 20, 30, 45, 12.5, v0, error_of(v0, 2, 0.5f)));
            EXPECT_EQ(l[4], angle_row(11, 21, 31, 45, 12.5, v1, error_of(v1, 2, 0.5f)));
        } else {
            EXPECT_EQ(l[3], plain_row(10, 20, 30, v0, error_of(v0, 2, 0.5f)));
            EXPECT_EQ(l[4], plain_row(11, 21, 31, v1, error_of(v1, 2, 0.5f)));
        }
    }
}

// Only the last component of the regional path is searched, and only the spellings "grav", "GRV"
// and "den" count, as these cases and the "r_den.obs" run further down show; "Grav" fails the
// search.
TEST(Obsadjust, GravityChosenByTheRegionalFileNameOnly) {
    struct Case {
        const char* what;
        std::string regional;
        bool gravity;
    };
    // The local first line holds three numbers: only the name makes it a count.
    const Case cases[] = {
        {"grav in the name", "regional_grav.obs", true},
        {"GRV in the name", "rGRV.obs", true},
        {"Grav is not one of the forms", "regional_Grav.obs", false},
        {"den in a directory name only", "Golden/reg.obs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        // Made for every case, since the last case's regional file sits in "Golden" and is written
        // there before the run.
        std::filesystem::create_directories(dir.file("Golden"));
        // Both branches give the local file the same "2 0 0" first line: read as the count 2 in
        // the gravity layout, read as the inducing field in the magnetic one, where the "1 1" line
        // and the count 2 follow.
        if (c.gravity) {
            testutil::write_file(dir.file("local.obs"), "2 0 0\n10 20 30 5\n11 21 31 7\n");
            testutil::write_file(dir.file(c.regional), "2\n10 20 30 1\n11 21 31 2\n");
        } else {
            testutil::write_file(dir.file("local.obs"), "2 0 0\n1 1\n2\n10 20 30 5\n11 21 31 7\n");
            testutil::write_file(dir.file(c.regional), "2 0 0\n1 1\n2\n10 20 30 1\n11 21 31 2\n");
        }
        // With 0 % and offset 1 every error is |v × 0 / 100| + 1 = 1; the last observation adds 7
        // + 2 = 9.
        const auto r = run_obsadjust(dir, {"local.obs", "+", c.regional, "out.obs", "0", "1"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto l = lines_of(dir.file("out.obs"));
        // The gravity layout writes the count and two rows; the magnetic one adds the two header
        // lines.
        ASSERT_EQ(l.size(), c.gravity ? 3u : 5u);
        EXPECT_EQ(l.back(), plain_row(11, 21, 31, 9.0f, 1.0f));
    }
}

// A free-format read sees one run of digits for x, y and z and fails; the fixed fields 3×10 then
// 14 then give 12345.6789, 22345.6789, 32345.6789 and the value 1.2345.
TEST(Obsadjust, FixedColumnsWhenFreeFormatFails) {
    testutil::TempDir dir;
    // x, y, z in touching 10-character fields, the value in 14.
    testutil::write_file(dir.file("local.obs"), "1\n12345.678922345.678932345.6789        1.2345\n");
    // The regional constant 0.2345 is subtracted; with 0 % and offset 0 the error is 0.
    const auto r = run_obsadjust(dir, {"local.obs", "-", "0.2345", "out.obs", "0", "0"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines_of(dir.file("out.obs"))[1], plain_row(12345.6789f, 22345.6789f, 32345.6789f, 1.2345f - 0.2345f, 0.0f));
}

// Each case names its arguments, its answers, the last stdout line, the exact stderr and the
// status. Status 1 stops with a stdout message alone; status 2 also writes "obsadjust: file, line
// n: reason" to stderr. No stop leaves an output file.
TEST(Obsadjust, StopsWithMessages) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string out_last, err;
        int status;
    };
    const Case cases[] = {
        {"missing local file", {"none.obs", "+", "1", "o.obs", "1", "1"}, "",
         " The specified local data file does not exist", "", 1},
        {"operation plus", {"local.obs", "plus", "1", "o.obs", "1", "1"}, "",
         " The specified operation is not supported", "", 1},
        {"regional neither a file nor a number", {"local.obs", "+", "none.obs", "o.obs", "1", "1"}, "",
         " The specified regional data file does not exist", "", 1},
        {"blank local name", {}, "\n", " Enter name of the local data file : ", " No file name supplied\n", 1},
        {"blank regional name", {"local.obs", "+"}, "  \n", " Enter name of the regional data file or offset value : ",
         " No file name supplied\n", 1},
        {"counts differ", {"local.obs", "+", "reg4.obs", "o.obs", "1", "1"}, "",
         "  data files do not have the same number of data", "", 1},
        {"structures differ", {"mag.obs", "+", "mag1.obs", "o.obs", "1", "1"}, "",
         "  data files do not have the same structure", "", 1},
        {"locations differ by 1.25", {"local.obs", "+", "far.obs", "o.obs", "1", "1"}, "",
         "  data locations do not agree on line :            2", "", 1},
        // An observation that cannot be decoded, or a file that ends before
        // one: the observation number, then the file and the line with the
        // value that cannot be read (status 2).
        {"unreadable observation", {"bad.obs", "+", "1", "o.obs", "1", "1"}, "",
         "  error reading data file on line :            2", "obsadjust: bad.obs, line 3: cannot read \"one\" as a real number\n",
         2},
        {"unreadable regional observation", {"local.obs", "+", "badreg.obs", "o.obs", "1", "1"}, "",
         "  error reading data file on line :            2",
         "obsadjust: badreg.obs, line 3: cannot read \"xyz\" as a real number\n", 2},
        {"file ends early", {"short.obs", "+", "1", "o.obs", "1", "1"}, "",
         "  error reading data file on line :            3",
         "obsadjust: short.obs, line 3: the file ends before observation 3\n", 2},
        {"count of a billion over two lines", {"huge.obs", "+", "1", "o.obs", "1", "1"}, "",
         "  error reading data file on line :            3",
         "obsadjust: huge.obs, line 3: the file ends before observation 3\n", 2},
        {"first line of two values", {"two.obs", "+", "1", "o.obs", "1", "1"}, "",
         " two.obs, line 1: the first line holds two values only", "", 1},
        {"first line only a comment", {"comment.obs", "+", "1", "o.obs", "1", "1"}, "",
         " comment.obs, line 1: the first line holds no values", "", 1},
        {"count not a number", {"local.obs", "+", "badcount_grav.obs", "o.obs", "1", "1"}, "", " ",
         "obsadjust: badcount_grav.obs, line 1: the number of observations cannot be read\n", 2},
        {"percent error not a number", {"local.obs", "+", "1", "o.obs", "x5", "1"}, "", " ",
         "obsadjust: the % error argument \"x5\" is not a number\n", 2},
        // A number argument (or answer) is one number and nothing else: a
        // decimal comma makes two values, a slash ends nothing early.
        {"percent error with a decimal comma", {"local.obs", "+", "1", "o.obs", "0,01", "1"}, "", " ",
         "obsadjust: the % error argument \"0,01\" is not a number\n", 2},
        {"percent error 5,5", {"local.obs", "+", "1", "o.obs", "5,5", "1"}, "", " ",
         "obsadjust: the % error argument \"5,5\" is not a number\n", 2},
        {"error offset after a slash", {"local.obs", "+", "1", "o.obs", "5", "/x/0.01"}, "", " ",
         "obsadjust: the error offset argument \"/x/0.01\" is not a number\n", 2},
        {"error offset with a second value", {"local.obs", "+", "1", "o.obs", "5", "0.1 0.2"}, "", " ",
         "obsadjust: the error offset argument \"0.1 0.2\" is not a number\n", 2},
        {"regional constant with a decimal comma", {"local.obs", "+", "5,5", "o.obs", "1", "1"}, "",
         " The specified regional data file does not exist", "", 1},
        {"data scale answer with a decimal comma", {"local.obs", "+", "1", "o.obs"}, "1\n0\n0,5\n",
         " Enter % error :  Enter error offset :  Enter data scale : ",
         "obsadjust: the answer \"0,5\" is not a number\n", 2},
        // One input ends one way, whatever the regional name makes of it.
        {"empty local file, regional a constant", {"empty.obs", "+", "1", "o.obs", "1", "1"}, "",
         " empty.obs, line 0: the file is empty", "", 1},
        {"empty local file, regional a gravity file", {"empty.obs", "+", "r_grav.obs", "o.obs", "1", "1"}, "",
         " empty.obs, line 0: the file is empty", "", 1},
        {"empty regional gravity file", {"local.obs", "+", "e_grav.obs", "o.obs", "1", "1"}, "",
         " e_grav.obs, line 0: the file is empty", "", 1},
        {"empty regional magnetic file", {"mag.obs", "+", "empty.obs", "o.obs", "1", "1"}, "",
         " empty.obs, line 0: the file is empty", "", 1},
        {"first line only a comment, regional a gravity file", {"comment.obs", "+", "r_grav.obs", "o.obs", "1", "1"},
         "", " comment.obs, line 1: the first line holds no values", "", 1},
    };
    // Every fixture is written into a fresh directory for each case, so a case only needs to name
    // the files it uses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("local.obs"), LOCAL);
        // Four observations against LOCAL's three.
        testutil::write_file(dir.file("reg4.obs"), "4\n10 20 30 1\n11 21 31 1\n12 22 32 1\n13 23 33 1\n");
        // "mag.obs" has structure flag 2 and an angle row, while "mag1.obs" has no flag and a
        // plain row, so their structures differ.
        testutil::write_file(dir.file("mag.obs"), "1 2 3\n4 5 2\n1\n10 20 30 45 10 1\n");
        testutil::write_file(dir.file("mag1.obs"), "1 2 3\n4 5\n1\n10 20 30 1\n");
        // Observation 2 lies 0.5 + 0.25 + 0.5 = 1.25 from LOCAL's, past the sum of 1.0 accepted in
        // the scaling test above; observation numbers, not file lines, are what the message
        // reports.
        testutil::write_file(dir.file("far.obs"), "3\n10 20 30 1\n11.5 21.25 31.5 1\n12 22 32 1\n");
        testutil::write_file(dir.file("bad.obs"), "3\n10 20 30 1\n11 21 31 one\n12 22 32 1\n");
        testutil::write_file(dir.file("badreg.obs"), "3\n10 20 30 1\n11 21 31 xyz\n12 22 32 1\n");
        testutil::write_file(dir.file("short.obs"), "3\n10 20 30 1\n11 21 31 1\n");
        // A count near a billion with two observations stops the same way as the short file: the
        // file ends before observation 3.
        testutil::write_file(dir.file("huge.obs"), "1111111110\n10 20 30 1\n11 21 31 1\n");
        testutil::write_file(dir.file("two.obs"), "5 6\n10 20 30 1\n");
        // A first line that is only a comment holds no values.
        testutil::write_file(dir.file("comment.obs"), "   ! magnetic header\n10 20 30 1\n");
        // "grav" in the name makes the first line a count, so "three" cannot be read as one.
        testutil::write_file(dir.file("badcount_grav.obs"), "three\n10 20 30 1\n");
        testutil::write_file(dir.file("empty.obs"), "");
        testutil::write_file(dir.file("e_grav.obs"), "");
        // A gravity regional whose locations match LOCAL, used where the local side must fail
        // first.
        testutil::write_file(dir.file("r_grav.obs"), "3\n10 20 30 1\n11 21 31 1\n12 22 32 1\n");
        const auto r = run_obsadjust(dir, c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        const auto l = apptest::split_lines(r.out);
        // A stop always prints at least the banner, whose closing " " line is what the argument
        // and count failures leave last.
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back(), c.out_last);
        EXPECT_EQ(r.err, c.err);
        // No stop in the table may leave the named output behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.obs")));
    }
}

TEST(Obsadjust, AFileThatCannotBeReadIsSaidAsSuchWhateverTheRegional) {
    // Reading /proc/self/mem at its start fails: a read error, not an
    // empty file, in both layouts and as the regional file too.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    // The unreadable file as local with a constant regional, as local with a gravity regional, and
    // as the regional file.
    const std::vector<std::vector<std::string>> runs = {
        {"/proc/self/mem", "+", "1", "o.obs", "1", "1"},
        {"/proc/self/mem", "+", "r_grav.obs", "o.obs", "1", "1"},
        {"local.obs", "+", "/proc/self/mem", "o.obs", "1", "1"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        testutil::TempDir dir;
        testutil::write_file(dir.file("local.obs"), LOCAL);
        testutil::write_file(dir.file("r_grav.obs"), "3\n10 20 30 1\n11 21 31 1\n12 22 32 1\n");
        const auto r = run_obsadjust(dir, args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, "obsadjust: /proc/self/mem, line 1: the line cannot be read\n");
        EXPECT_EQ(r.out.find("empty"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.obs")));
    }
}

// The regional name holds "den", so both files are read in the gravity layout.
TEST(Obsadjust, UnreadableLineAfterDroppedLinesReportsBoth) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("local.obs"), "3\n10 20 30 1\n11 21 31 2\n12 22 32 x\n");
    testutil::write_file(dir.file("r_den.obs"), "3\n10 20 30 nan\n11 21 31 1\n12 22 32 1\n");
    const auto r = run_obsadjust(dir, {"local.obs", "+", "r_den.obs", "o.obs", "1", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "obsadjust: local.obs, line 4: cannot read \"x\" as a real number\n");
    const auto l = apptest::split_lines(r.out);
    ASSERT_GE(l.size(), 2u);
    // The error line names observation 3, and the dropped-point count is still printed after it.
    EXPECT_EQ(l[l.size() - 2], "  error reading data file on line :            3");
    EXPECT_EQ(l.back(), "  Nan skipped in file :            1  points skipped");
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.obs")));
}

// Three arguments leave the output, % error, offset and scale to be asked for, even with a
// constant regional.
TEST(Obsadjust, OutputNameRules) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("local.obs"), LOCAL);
    testutil::write_file(dir.file("old.obs"), "keep\n");
    // Three arguments: the output is asked for, an existing one with the
    // overwrite question; a refusal asks again.
    const auto r = run_obsadjust(dir, {"local.obs", "+", "1"}, "old.obs\nn\nnew.obs\n1\n0\n1\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" Enter name of output data file :  The specified file already exists, overwrite [n] : "
                         " \n Enter name of output data file : "),
              std::string::npos)
        << r.out;
    // The refused file keeps its text; the new one gets a count line and three rows.
    EXPECT_EQ(testutil::read_file(dir.file("old.obs")), "keep\n");
    EXPECT_EQ(lines_of(dir.file("new.obs")).size(), 4u);
    // Six arguments: an existing output is replaced without a question.
    const auto s = run_obsadjust(dir, {"local.obs", "+", "1", "old.obs", "1", "0"});
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.out.find("overwrite"), std::string::npos);
    EXPECT_EQ(lines_of(dir.file("old.obs"))[1], plain_row(10, 20, 30, 6.0f, 0.06f));
}

TEST(Obsadjust, DialogueAsksAgainForAnOutputThatIsTheLocalFile) {
    struct Case {
        const char* what;
        std::string name;
    };
    // One directory serves all three spellings, so local.obs is rewritten and new.obs removed
    // before each run; a new.obs left over would add an overwrite question to the checked prompt
    // text.
    testutil::TempDir dir;
    // The same file named by its plain name, through "./", and by an absolute path; all three must
    // be seen as the local file.
    const Case cases[] = {{"same name", "local.obs"}, {"through ./", "./local.obs"}, {"absolute", dir.file("local.obs")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(dir.file("local.obs"), LOCAL);
        std::filesystem::remove(dir.file("new.obs"));
        // The refused name is followed by "new.obs", then 1 % error, offset 0 and scale 1.
        const auto r = run_obsadjust(dir, {"local.obs", "+", "1"}, c.name + "\nnew.obs\n1\n0\n1\n");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The refusal echoes the name as typed, then asks for the output again before the % error
        // question.
        EXPECT_NE(r.out.find(" Enter name of output data file :  the output file must differ from the input files : " +
                             c.name + "\n \n Enter name of output data file :  \n Enter % error : "),
                  std::string::npos)
            << r.out;
        // The local file must be unchanged, whatever spelling named it.
        EXPECT_EQ(testutil::read_file(dir.file("local.obs")), LOCAL);
        EXPECT_EQ(lines_of(dir.file("new.obs")).size(), 4u);
    }
}

TEST(Obsadjust, NoLimitOnTheNumberOfObservations) {
    testutil::TempDir dir;
    // Each observation "1 2 3 4" plus the constant 1 writes 5 with error 0, and the count is
    // written back in 12 columns.
    const int n = 163841;
    std::string text = std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) text += "1 2 3 4\n";
    testutil::write_file(dir.file("big.obs"), text);
    const auto r = run_obsadjust(dir, {"big.obs", "+", "1", "o.obs", "0", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines_of(dir.file("o.obs"));
    ASSERT_EQ(l.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(l[0], "      163841");
    EXPECT_EQ(l.back(), plain_row(1, 2, 3, 5.0f, 0.0f));
}

TEST(Obsadjust, AnOutputNamedInTheDialogueIsPlannedLikeOneGivenAsArgument) {
    // A file the user could not open for writing, named at the output
    // question and accepted for overwriting, is refused before anything is
    // made (a superuser runs the program as an ordinary user for this).
    const apptest::AsOrdinaryUser user(OBSADJUST);
    // Skipped, with the helper's reason, when no ordinary-user run can be arranged.
    if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
    // The temporary directory is made under the parent the helper gives, for the run as that user.
    testutil::TempDir dir(user.parent());
    testutil::write_file(dir.file("local.obs"), LOCAL);
    testutil::write_file(dir.file("locked.obs"), "keep\n");
    // Read-only for owner, group and others, so an ordinary user's write must be refused.
    std::filesystem::permissions(dir.file("locked.obs"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    // "y" accepts the overwrite; the answers 1, 0 and 1 after it are still given.
    const auto r = user.run(dir, {"local.obs", "+", "1"}, "locked.obs\ny\n1\n0\n1\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(apptest::ends_with(r.out, " cannot write output file : locked.obs\n")) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(dir.file("locked.obs")), "keep\n");
    // Only the two inputs remain: the refusal leaves no output and no other file.
    EXPECT_EQ(apptest::names_in(dir), (std::vector<std::string>{"local.obs", "locked.obs"}));
}

namespace {

// Both observation files of the runs below in DIR, each of 20,000
// observations, some 300 KiB: a second read of either is past its header.
void lay_many_observations(const testutil::TempDir& dir) {
    // Both files are the same, so every location agrees and a regional run only fails at the
    // injected read; x is the line index, and the value is i mod 7 plus 0.5.
    std::string big = "20000\n";
    for (int i = 0; i < 20000; ++i) big += std::to_string(i) + " 20 30 " + std::to_string(i % 7) + ".5\n";
    testutil::write_file(dir.file("local.obs"), big);
    testutil::write_file(dir.file("r_grav.obs"), big);
}

// The runs whose file FAILING has its second read fail, after the program's
// name.
struct FailingObsRead {
    // The last component of the path whose read fails; the argument list leaves out the program
    // name.
    const char* failing;
    std::vector<std::string> args;
};
// The local file failing with a constant regional and with a gravity regional, and the regional
// file failing.
const FailingObsRead FAILING_OBS_READS[] = {
    {"local.obs", {"local.obs", "+", "1", "o.obs", "1", "0"}},
    {"local.obs", {"local.obs", "-", "r_grav.obs", "o.obs", "1", "0"}},
    {"r_grav.obs", {"local.obs", "-", "r_grav.obs", "o.obs", "1", "0"}},
};

// What a run whose read of FAILING failed among the observations gives: the
// line that could not be read, never taken for the end of the file; status
// 2 and no output.
void expect_read_error_among_observations(const char* failing, int status, const std::string& out,
                                          const std::string& err, const testutil::TempDir& dir) {
    EXPECT_EQ(status, 2) << out << err;
    // The name must be the file's plain last component and the line a decimal number; the message
    // must be the whole of stderr.
    static const std::regex said("^obsadjust: ([a-z_.]+), line ([0-9]+): the line cannot be read\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(err, m, said)) << err;
    EXPECT_EQ(m[1].str(), failing);
    // Past the header, before the file's end: observation N - 1 stands on
    // line N.
    const long line = std::stol(m[2].str());
    EXPECT_GT(line, 2);
    EXPECT_LE(line, 20001);
    const std::string obs = std::to_string(line - 1);
    // The stdout line gives the observation number, line − 1, right-aligned in 12 columns after ":
    // ".
    EXPECT_TRUE(apptest::contains(out, "  error reading data file on line : " + std::string(12 - obs.size(), ' ') + obs +
                                           "\n"))
        << out;
    EXPECT_EQ(apptest::names_in(dir), (std::vector<std::string>{"local.obs", "r_grav.obs"}));
}

// The file whose second read the I/O fault hook fails (the last part of its
// name), and its reads so far.
std::string g_obs_failing;
// Reset before each in-process run; the hook counts reads only on the file whose last component is
// in g_obs_failing.
int g_obs_reads = 0;

bool second_obs_read_fails(plat::IoCall call, int fd) {
    // The && order means only Read calls on the named file increment the count, and the hook
    // returns true for just the second of them.
    return call == plat::IoCall::Read && testutil::descriptor_file_name(fd) == g_obs_failing && ++g_obs_reads == 2;
}

}  // namespace

// A read that fails after the header, while the observations are read, its
// second read made to fail by strace.
TEST(Obsadjust, AReadErrorAmongTheObservationsIsSaidAsSuch) {
    // Skipped, with the reason given, where strace cannot be used.
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    for (const FailingObsRead& c : FAILING_OBS_READS) {
        SCOPED_TRACE(std::string(c.failing) + " of " + c.args[2]);
        testutil::TempDir dir;
        lay_many_observations(dir);
        // strace follows child processes, traces reads only on that file's path, discards its own
        // output, and makes the second traced read fail with EIO.
        const std::string strace = "/usr/bin/strace -qqq -f -o /dev/null -P " +
                                   apptest::shell_quote(dir.file(c.failing)) +
                                   " -e trace=read -e inject=read:error=EIO:when=2 ";
        // The strace command is passed as a prefix for the program's command line.
        const auto r = apptest::run(OBSADJUST, dir, c.args, "", strace);
        expect_read_error_among_observations(c.failing, r.status, r.out, r.err, dir);
    }
}

// The same failed read made in this process by the I/O fault hook, so that
// it runs under the sanitizers too (which trace no run).
TEST(Obsadjust, AReadErrorAmongTheObservationsIsSaidAsSuchInThisProcess) {
    for (const FailingObsRead& c : FAILING_OBS_READS) {
        SCOPED_TRACE(std::string(c.failing) + " of " + c.args[2]);
        testutil::TempDir dir;
        lay_many_observations(dir);
        // Both globals are reset for each case, as the hook reads them during the run.
        g_obs_failing = c.failing;
        g_obs_reads = 0;
        // The entry point takes argv with the program name first.
        std::vector<std::string> args{"obsadjust"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream err;
        // std::cerr is redirected so the program's error line can be checked, and restored before
        // the checks so test failures print normally.
        std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
        const apptest::EntryOutcome o = [&] {
            // The hook is installed only for the lambda's scope, so it is removed once the run
            // ends and before the directory is checked.
            const seams::IoFaultForTesting fault(second_obs_read_fails);
            return apptest::run_entry_in(dir.path(), obsadjust::run, args);
        }();
        std::cerr.rdbuf(err0);
        expect_read_error_among_observations(c.failing, o.status, o.out, err.str(), dir);
    }
}
