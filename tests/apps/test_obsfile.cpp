// Observation files: layout detection, the three layouts, line classes,
// repairs of run-together fixed-width fields, and the decoding messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obsmerge/lib/obsfile.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

using obsmerge::ObsLayout;
using obsmerge::ObsReading;

namespace {

// Fields in the order they are compared with ObsReading below: source, then C1, C1Y, C2, C2Y, P1,
// P1Y, P2, P2Y, RDATA and SDATA.
struct Expect {
    int source;
    float c1, c1y, c2, c2y, p1, p1y, p2, p2y, v, sd;
};

// The SDATA every case expects when the file has no error column.
constexpr float NOSD = -99999.0f;

// A reading of layouts A and C (y coordinates 0).
Expect xr(int src, float c1, float c2, float p1, float p2, float v, float sd) {
    return {src, c1, 0, c2, 0, p1, 0, p2, 0, v, sd};
}

// detected turns true only once detection passes, and status then holds the reading's result, so a
// detection failure leaves readings empty.
struct ObsFileRead {
    bool detected = false;
    obsmerge::ObsFileInfo info;
    plat::Failed status;
    std::string warning;
    std::vector<ObsReading> readings;
};

ObsFileRead read_obs_case(const testutil::TempDir& dir, const std::string& name, const std::string& content,
                          bool is3d = false) {
    const std::string path = dir.file(name);
    testutil::write_file(path, content);
    plat::TextReader f(path);
    ObsFileRead r;
    // A failed detection returns at once; reading is not tried.
    r.status = obsmerge::detect_obs_layout(f, path, r.info);
    if (r.status) return r;
    r.detected = true;
    // A detected layout B is always read as B. is3d asks the same of any other layout, as when
    // another input file is B.
    r.status = obsmerge::read_obs_file(
        f, r.info, is3d || r.info.layout == ObsLayout::B, [&](const ObsReading& x) { r.readings.push_back(x); },
        r.warning);
    return r;
}

// Pads with spaces to 80 characters and leaves longer text as it is: "short.obs", nine characters,
// gets 71 spaces.
std::string pad80(const std::string& s) { return s.size() < 80 ? s + std::string(80 - s.size(), ' ') : s; }

struct LayoutCase {
    const char* what;
    const char* name;
    std::string content;
    ObsLayout layout;
    int itype;
    std::vector<Expect> readings;
};

// Block j gets the source line "10j 0 10j+10 0 1" and one receiver "10j+30 0 10j+40 0 0.5". Each
// line has five numbers with a whole fifth, which detection reads as layout B. For j = 2 the
// electrodes are 20 and 30.
std::string many_blocks_b(int n) {
    std::string s = "layout B with many blocks\n";
    for (int j = 0; j < n; ++j) {
        const int a = j * 10;
        s += std::to_string(a) + " 0 " + std::to_string(a + 10) + " 0 1\n";
        s += std::to_string(a + 30) + " 0 " + std::to_string(a + 40) + " 0 0.5\n";
    }
    return s;
}

// Built once into a static and returned by reference. Layout A has a title, a count line whose
// first number is the block count, and per block a source line "C1 C2 receivers" followed by its
// receiver lines. ITYPE is 4 with an error column and 3 without, negated for layout C. Counts
// round half away from zero: 1.5 gives two blocks and 0.6 one receiver. In layout C, "10 0" after
// "0 10" stays source 1, and the expected electrodes are in ascending order.
const std::vector<LayoutCase>& layout_cases() {
    static const std::vector<LayoutCase> cases = {
        {"layout A with error column", "line1.obs",
         "title\n2 0 0\n0 10 2\n30 40 0.01 0.001\n50 40 0.005 0.0005\n20 10 1\n40 50 0.02 0.002\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f), xr(1, 0, 10, 40, 50, 0.005f, 0.0005f),
          xr(2, 10, 20, 40, 50, 0.02f, 0.002f)}},
        {"layout A without error column reads three numbers", "line1.dat",
         "title\n1 0 0\n0 10 2\n30 40 0.01 0.001\n40 50 0.005\n", ObsLayout::A, 3,
         {xr(1, 0, 10, 30, 40, 0.01f, NOSD), xr(1, 0, 10, 40, 50, 0.005f, NOSD)}},
        {"upper-case OBS anywhere in the name gives the error column", "line1.OBS.txt",
         "title\n1 0 0\n0 10 1\n30 40 0.01 0.001\n", ObsLayout::A, 4, {xr(1, 0, 10, 30, 40, 0.01f, 0.001f)}},
        {"comment lines, IPTYPE lines, remarks and blank lines", "c.obs",
         "! title is skipped whatever it holds\n"
         "! a comment line\n"
         "IPTYPE=1\n"
         "\n"
         "1 0 0 ' count line remark\n"
         "   \n"
         "0 10 2 ! source remark\n"
         "100.0 200.0 0.5 0.05 ! remark with 7 8 9\n"
         "  ! indented remark makes a blank line\n"
         "100 300 0.25 0.025 ' it's a remark\n",
         ObsLayout::A, 4, {xr(1, 0, 10, 100, 200, 0.5f, 0.05f), xr(1, 0, 10, 100, 300, 0.25f, 0.025f)}},
        {"a line holding IPTYPE anywhere is dropped", "i.obs",
         "title\n1 0 0\n0 10 1\n 5 IPTYPE 5 5 5\n30 40 0.01 0.001\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f)}},
        {"POLE line before the count line is skipped", "p.obs", "title\nPOLE\n1 0 0\n0 0 1\n30 40 0.01 0.001\n",
         ObsLayout::A, 4, {xr(1, 0, 0, 30, 40, 0.01f, 0.001f)}},
        {"lower-case pole line is skipped too", "p2.dat", "title\npole-dipole\n1 0 0\n0 0 1\n30 40 0.01\n",
         ObsLayout::A, 3, {xr(1, 0, 0, 30, 40, 0.01f, NOSD)}},
        {"CR LF line ends", "crlf.obs", "title\r\n1 0 0\r\n0 10 1\r\n30 40 0.01 0.001\r\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f)}},
        {"commas separate numbers", "comma.obs", "title\n1,0,0\n0,10,1\n30, 40, 0.01, 0.001\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f)}},
        {"count rounds half away from zero: 1.5 gives two blocks", "round.obs",
         "title\n1.5 0 0\n0 10 0.6\n30 40 0.01 0.001\n10 20 1\n40 50 0.02 0.002\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f), xr(2, 10, 20, 40, 50, 0.02f, 0.002f)}},
        {"two 10-character fields run together are separated at column 21", "fix.obs",
         "title\n1 0 0\n-10.000000-20.000000 1\n30.000000040.0000000 0.01 0.001\n", ObsLayout::A, 4,
         {xr(1, -20, -10, 30, 40, 0.01f, 0.001f)}},
        {"the column-21 repair keeps the line to its end, past column 80", "fix80.obs",
         "title\n1 0 0\n0 10 1\n30.000000040.0000000" + std::string(56, ' ') + "0.01 0.001\n", ObsLayout::A, 4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f)}},
        {"a number past column 80 is read", "long.dat",
         "title\n0 10 30 40" + std::string(75, ' ') + "0.01\n", ObsLayout::C, -3, {xr(1, 0, 10, 30, 40, 0.01f, NOSD)}},
        {"layout B keeps file order and y coordinates", "b.obs",
         "title\n0 1 10 2 2\n30 3 40 4 0.01 0.001\n40 5 50 6 0.005 0.0005\n20 7 10 8 1\n50 9 40 1 0.02 0.002\n",
         ObsLayout::B, 4,
         {{1, 0, 1, 10, 2, 30, 3, 40, 4, 0.01f, 0.001f},
          {1, 0, 1, 10, 2, 40, 5, 50, 6, 0.005f, 0.0005f},
          {2, 20, 7, 10, 8, 50, 9, 40, 1, 0.02f, 0.002f}}},
        {"layout B without error column", "b.dat", "title\n0 0 10 0 1\n30 0 40 0 0.01\n", ObsLayout::B, 3,
         {{1, 0, 0, 10, 0, 30, 0, 40, 0, 0.01f, NOSD}}},
        {"layout C numbers sources as the pair moves on", "c.obs",
         "title\n"
         "0 10 30 40 0.01 0.001\n"
         "10 0 50 40 0.005 0.0005\n"
         "10 20 40 50 0.02 0.002\n"
         "5 15 40 50 0.03 0.003\n"
         "30 40 60 70 0.04 0.004\n",
         ObsLayout::C, -4,
         {xr(1, 0, 10, 30, 40, 0.01f, 0.001f), xr(1, 0, 10, 40, 50, 0.005f, 0.0005f),
          xr(2, 10, 20, 40, 50, 0.02f, 0.002f), xr(2, 5, 15, 40, 50, 0.03f, 0.003f),
          xr(3, 30, 40, 60, 70, 0.04f, 0.004f)}},
        {"layout C skips POLE lines wherever they stand", "cp.dat",
         "title\n0 10 30 40 0.01\nPOLE\n0 10 40 50 0.02\npole\n", ObsLayout::C, -3,
         {xr(1, 0, 10, 30, 40, 0.01f, NOSD), xr(1, 0, 10, 40, 50, 0.02f, NOSD)}},
        {"five numbers with a fifth of 0.25 are layout C", "q.dat", "title\n0 10 30 40 0.25\n", ObsLayout::C, -3,
         {xr(1, 0, 10, 30, 40, 0.25f, NOSD)}},
        {"five numbers with a fifth of 12.5 are layout C", "q.dat", "title\n0 10 30 40 12.5\n", ObsLayout::C, -3,
         {xr(1, 0, 10, 30, 40, 12.5f, NOSD)}},
        {"seven numbers are layout C", "s.obs", "title\n0 10 30 40 0.5 0.05 99\n", ObsLayout::C, -4,
         {xr(1, 0, 10, 30, 40, 0.5f, 0.05f)}},
        {"54-character line of run-together fields is separated", "f54.dat",
         "title\n-250.00000-200.00000-150.00000-100.00000    0.1234E-01\n", ObsLayout::C, -3,
         {xr(1, -250, -200, -150, -100, 0.01234f, NOSD)}},
    };
    return cases;
}

}  // namespace

TEST(ObsFile, LayoutsAndReadings) {
    testutil::TempDir dir;
    // All cases share one directory; each writes its own file before reading it, and two cases
    // reuse "q.dat".
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.what);
        const ObsFileRead r = read_obs_case(dir, c.name, c.content);
        // The last message line is printed only when the failure has lines.
        ASSERT_FALSE(r.status) << (r.status && !r.status->lines.empty() ? r.status->lines.back() : "");
        EXPECT_EQ(r.info.layout, c.layout);
        EXPECT_EQ(r.info.ITYPE, c.itype);
        // Asserting the count first keeps r.readings[i] in range below.
        ASSERT_EQ(r.readings.size(), c.readings.size());
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            const Expect& e = c.readings[i];
            const ObsReading& g = r.readings[i];
            SCOPED_TRACE("reading " + std::to_string(i + 1));
            EXPECT_EQ(g.source, e.source);
            // EXPECT_FLOAT_EQ allows a few units in the last place, so a value parsed from text
            // such as 0.01 matches the literal 0.01f.
            EXPECT_FLOAT_EQ(g.C1, e.c1);
            EXPECT_FLOAT_EQ(g.C1Y, e.c1y);
            EXPECT_FLOAT_EQ(g.C2, e.c2);
            EXPECT_FLOAT_EQ(g.C2Y, e.c2y);
            EXPECT_FLOAT_EQ(g.P1, e.p1);
            EXPECT_FLOAT_EQ(g.P1Y, e.p1y);
            EXPECT_FLOAT_EQ(g.P2, e.p2);
            EXPECT_FLOAT_EQ(g.P2Y, e.p2y);
            EXPECT_FLOAT_EQ(g.RDATA, e.v);
            EXPECT_FLOAT_EQ(g.SDATA, e.sd);
        }
    }
}

// A whole fifth number, 12, makes five numbers layout B, whereas 12.5 and 0.25 in the layout cases
// give layout C.
TEST(ObsFile, FiveNumbersWithWholeFifthAreLayoutB) {
    testutil::TempDir dir;
    const ObsFileRead r = read_obs_case(dir, "b12.dat", "title\n0 0 10 0 12\n");
    EXPECT_EQ(r.info.layout, ObsLayout::B);
}

TEST(ObsFile, LayoutBReadsAThousandBlocksAtMost) {
    struct Case {
        int blocks;
        std::size_t readings;
    };
    // Up to 1000 blocks are read in full; 1001 and 1005 blocks both stop at 1000 readings.
    const Case cases[] = {{999, 999}, {1000, 1000}, {1001, 1000}, {1005, 1000}};
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " blocks");
        const ObsFileRead r = read_obs_case(dir, "many.dat", many_blocks_b(c.blocks));
        ASSERT_FALSE(r.status) << (r.status && !r.status->lines.empty() ? r.status->lines.back() : "");
        ASSERT_EQ(r.readings.size(), c.readings);
        // The blocks left out are not left out silently.
        EXPECT_EQ(r.warning.empty(), c.blocks <= 1000) << r.warning;
        // Block j has its current electrodes at 10 (j - 1) and 10 j.
        EXPECT_EQ(r.readings.back().source, static_cast<int>(c.readings));
        // With 1000 readings the last block's C1 is 10 × 999 = 9990.
        EXPECT_FLOAT_EQ(r.readings.back().C1, 10.0f * static_cast<float>(c.readings - 1));
    }
}

TEST(ObsFile, LayoutAReadAsLayoutBWhenAnotherInputIsB) {
    testutil::TempDir dir;
    // Passing true asks for layout B on a layout-A file: detection succeeds, then reading fails
    // and names source block 1, right-aligned after the colon.
    const ObsFileRead r = read_obs_case(dir, "a.obs", "title\n1 0 0\n0 10 1\n30 40 0.01 0.001\n", true);
    ASSERT_TRUE(r.detected);
    ASSERT_TRUE(r.status);
    EXPECT_EQ(r.status->lines, std::vector<std::string>{"  error decoding source locations :            1"});
}

TEST(ObsFile, DecodingMessages) {
    testutil::TempDir dir;
    struct Case {
        const char* what;
        const char* name;
        std::string content;
        std::string message_start;  // the line up to the padded file name
        // When true, the expected line ends with the file's path padded to 80 characters;
        // otherwise it ends with the block or line number alone.
        bool with_name;
    };
    // The number-of-sources message covers an empty file and a missing, two-number or non-numeric
    // count line. A first line of four numbers gives the format message. The block messages give a
    // block number, or in layout C the line: e10's fourth line follows a blank third line.
    const std::vector<Case> cases = {
        {"nothing after the title", "e1.obs", "title\n! only a comment\n",
         "  error decoding the number of sources for data file ", true},
        {"empty file", "e2.obs", "", "  error decoding the number of sources for data file ", true},
        {"count line of two numbers", "e3.obs", "title\n2 1\n0 10 1\n",
         "  error decoding the number of sources for data file ", true},
        {"count line that is not a number", "e4.obs", "title\nabc 1 2\n",
         "  error decoding the number of sources for data file ", true},
        {"first line of four numbers", "e5.obs", "title\n1 2 3 4\n", "  error decoding the format for data file ",
         true},
        {"more blocks counted than given", "e6.obs", "title\n3 0 0\n0 10 1\n30 40 0.01 0.001\n10 20 1\n40 50 0.02 0.002\n",
         "  error decoding source locations :            3", false},
        {"file ends inside a block", "e7.obs", "title\n1 0 0\n0 10 3\n30 40 0.01 0.001\n",
         "  error decoding source locations :            1", false},
        {"receiver line short of its error", "e8.obs", "title\n2 0 0\n0 10 1\n30 40 0.01 0.001\n10 20 1\n40 50 0.02\n",
         "  error decoding source locations :            2", false},
        {"layout B source line that is not a number", "e9.obs",
         "title\n0 0 10 0 1\n30 0 40 0 0.01 0.001\n0 0 x 0 1\n", "  error decoding source locations :            2",
         false},
        {"layout C line that cannot be decoded names its line", "e10.obs",
         "title\n0 10 30 40 0.01 0.001\n\n0 10 40 50 0.02\n", "  error decoding source locations :            4",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        const ObsFileRead r = read_obs_case(dir, c.name, c.content);
        ASSERT_TRUE(r.status);
        // These are decoding failures, flagged as not runtime errors.
        EXPECT_FALSE(r.status->is_runtime_error);
        EXPECT_EQ(r.status->lines, std::vector<std::string>{c.with_name ? c.message_start + pad80(path) : c.message_start});
    }
}

// A title-only file fails at the count line. The directory change keeps the name the relative
// "short.obs", which is padded with 71 spaces to 80.
TEST(ObsFile, MessageNamePaddedTo80Characters) {
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    testutil::write_file("short.obs", "title\n");
    plat::TextReader f("short.obs");
    obsmerge::ObsFileInfo info;
    const plat::Failed st = obsmerge::detect_obs_layout(f, "short.obs", info);
    ASSERT_TRUE(st);
    const std::string lead = "  error decoding the number of sources for data file ";
    ASSERT_EQ(st->lines.size(), 1u);
    EXPECT_EQ(st->lines.front().size(), lead.size() + 80);
    EXPECT_EQ(st->lines.front(), lead + "short.obs" + std::string(71, ' '));
}

TEST(ObsFile, ErrorColumnFromTheLastPathComponent) {
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"line1.obs", true},        {"line1.OBS.txt", true}, {"line1.dat", false}, {"line1.Obs", false},
        {"data.obs/line1.dat", false}, {"data.obs\\line1.dat", false}, {"dir/x.obs", true},
    };
    // Only the last component after a slash or backslash counts, and lower-case obs or upper-case
    // OBS anywhere in it gives the error column, while mixed-case "line1.Obs" does not.
    for (const Case& c : cases) EXPECT_EQ(obsmerge::has_error_column(c.name), c.expected) << c.name;
}

TEST(ObsFile, ReadlineSkipsAndCuts) {
    testutil::TempDir dir;
    const std::string path = dir.file("r.txt");
    // Lines starting with ! or holding IPTYPE are skipped, as are blank ones. "4 5 'six" is cut at
    // its quote, while "7 '8' ! 9" keeps its quotes and is cut at !. A line that is all remark is
    // skipped, and the CR before LF is dropped.
    testutil::write_file(path,
                         "!x\n"
                         "a IPTYPE b\n"
                         "  \n"
                         "1 2 ! three\n"
                         "4 5 'six\n"
                         "7 '8' ! 9\n"
                         "' all remark\n"
                         "10\r\n");
    plat::TextReader f(path);
    std::string line;
    // ierr starts at 1, so each check shows READLINE setting it to 0.
    int ierr = 1;
    // After the last line, READLINE still gives ierr 0, with an empty line.
    const char* expected[] = {"1 2 ", "4 5 ", "7 '8' ", "10", ""};
    for (const char* e : expected) {
        obsmerge::READLINE(f, line, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(line, e);
    }
}

// A layout-A file whose lines are out of step with its counts (a receiver
// line lost, a block after the count's last) leaves data lines after the
// last block the count line declares: the file cannot be decoded, the
// message naming it and the first such line. Blank, tab, comment and
// IPTYPE lines after the last block are read as before.
TEST(ObsFile, DataAfterTheCountsLastBlockCannotBeDecoded) {
    struct Case {
        const char* what;
        std::string content;
        std::string says;  // after the file's name; "": read whole
    };
    const std::string two_blocks = "title\n2 1 1\n0 10 2\n30 40 0.01\n40 50 0.005\n10 20 1\n40 50 0.02\n";
    const std::vector<Case> cases = {
        {"the count's blocks and nothing more", two_blocks, ""},
        {"blank, tab, comment and IPTYPE lines after the last block",
         two_blocks + "\n  \n\t\n! the end\n  ! 1 2 3\nIPTYPE=1\n' a remark\n", ""},
        {"a receiver line lost", "title\n2 1 1\n0 10 2\n30 40 0.01\n10 20 2\n40 50 0.02\n50 60 0.03\n",
         ", line 7: data after the last of its 2 source blocks"},
        {"a block after the count's last", two_blocks + "20 30 1\n50 60 0.04\n",
         ", line 8: data after the last of its 2 source blocks"},
        {"a data line after comment lines", two_blocks + "! more\n\n50 60 0.04 ! a remark\n",
         ", line 10: data after the last of its 2 source blocks"},
        {"a count of no blocks", "title\n0 1 1\n0 10 1\n30 40 0.01\n",
         ", line 3: data after the last of its 0 source blocks"},
        // A receiver line repeated within its block: the file may still
        // hold its count's lines, a later datum read as a receiver count.
        {"a receiver line repeated", "title\n2 1 1\n0 10 2\n30 40 0.01\n30 40 0.01\n40 50 2.0\n10 20 1\n40 50 0.02\n",
         ", line 5: the receiver of the line before it again, in source block 1"},
        {"a receiver repeated with its electrodes swapped", two_blocks.substr(0, 30) + "40 30 0.02\n" +
         two_blocks.substr(30), ", line 5: the receiver of the line before it again, in source block 1"},
    };
    // Every case writes a.dat into one directory, replacing the previous content.
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ObsFileRead r = read_obs_case(dir, "a.dat", c.content);
        ASSERT_TRUE(r.detected);
        if (c.says.empty()) {
            EXPECT_FALSE(r.status) << r.status->lines.back();
            EXPECT_EQ(r.readings.size(), 3u);
            continue;
        }
        ASSERT_TRUE(r.status);
        EXPECT_FALSE(r.status->is_runtime_error);
        // No directory change is made here, so the message carries the full path from dir.file.
        EXPECT_EQ(r.status->lines, std::vector<std::string>{"  error decoding data file " + dir.file("a.dat") + c.says});
    }
}

// The read that finds the end after the count's last block, failed: a
// read error, never taken for the file's end.
TEST(ObsFile, AFailedReadAfterTheCountsLastBlockIsSaidAsOne) {
    testutil::TempDir dir;
    const std::string content = "title\n1 1 1\n0 10 1\n30 40 0.01\n";
    // The reads a whole reading makes, the last being the one at the end.
    int reads = 0;
    {
        // With 0 no read is failed, so this run only counts the reads of a whole, successful
        // reading.
        const seams::NthReadFailsForTesting count(0);
        ASSERT_FALSE(read_obs_case(dir, "a.dat", content).status);
        reads = count.reads();
    }
    const seams::NthReadFailsForTesting fault(reads);
    const ObsFileRead r = read_obs_case(dir, "a.dat", content);
    ASSERT_TRUE(r.status);
    EXPECT_EQ(r.status->lines, std::vector<std::string>{" error reading data file : " + dir.file("a.dat") + " after line 4"});
}
