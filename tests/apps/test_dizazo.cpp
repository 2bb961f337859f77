// dizazo end to end: the dialogue with its re-asks and checks, the pass over
// a dump (set-up blocks, the eight-reading limit, further line headers,
// decode errors and stops), offsets, refused readings and the rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

const std::string DIZAZO = apptest::program_path("dizazo");

using apptest::contains;
using apptest::ends_with;

std::string count_line(int n) {
    std::string v = std::to_string(n);
    return "  number of points : " + std::string(12 - v.size(), ' ') + v + "\n";
}

// A reading: its line, the channels 1 to 11 over two lines, Tau 0.85.
std::string reading(int r, const std::string& vp = "125.4") {
    return std::to_string(r) + ": " + vp + " 0.5 12.1 1 2 3 4 5\n"
           "   1 2 3 4 5 6 | 1.5 0.85\n"
           "\n"
           "   7 8 9 10 11\n";
}

const std::string kHead = "IPR-12 dump\nP-L: 1200N\n Dizazo-Dizazo\n* setup\n100N 0E 50E 100E 150E 200E 250E\n";
const std::string kTx = "1200N 0 50 2500\n";

// A channel line of the values 1 to n.
std::string channels(int n) {
    std::string line = "  ";
    for (int k = 1; k <= n; ++k) line += " " + std::to_string(k);
    return line + "\n";
}

// Answers: input, output, x and y offset, span 100 to 500 ms, receive time 2 s.
std::string answers(const std::string& offsets = "0\n0\n") { return "dump.txt\nout.dat\n" + offsets + "100\n500\n2\n"; }

struct DumpRun {
    testutil::TempDir dir;
    RunResult r;
    std::string out;
    DumpRun(const std::string& dump, const std::string& input = answers()) {
        testutil::write_file(dir.file("dump.txt"), dump);
        r = apptest::run(DIZAZO, dir, {}, input);
        out = testutil::read_file(dir.file("out.dat"));
    }
    std::vector<std::string> rows() const {
        auto l = apptest::split_lines(out);
        return l.size() > 3 ? std::vector<std::string>(l.begin() + 3, l.end()) : std::vector<std::string>{};
    }
};

const std::string kRow4 =
    "       0.0      50.0     150.0     200.0     125.4    2500.0      3769.9     0.85   189.10    12.10     5.12"
    "     1.00     2.00     3.00     4.00     5.00     6.00     7.00     8.00     9.00    10.00    11.00";

TEST(Dizazo, HeaderAndRow) {
    // The worked case: C1 0, C2 50, P1 150, P2 200, a 50: n 2, K 3769.911;
    // Rho = 125.4 / 2500 * K; Mu over 100..500 ms of the 2 s windows
    // (10*2 + 40*3 + 80*4 + 80*5 + 140*6 + 50*7) / 400 = 5.125, printed as
    // the binary tie rounds.
    DumpRun run(kHead + kTx + "\n" + reading(4));
    EXPECT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    EXPECT_EQ(run.out, "IP data from dump file : dump.txt\nLINE:1200N ARRAY:DPDP DIZAZO:   50. UNITS:M\n"
                       "        C1        C2        P1        P2        VP       TxI      K-fact      Tau      Rho"
                       "       Mx       Mu      IP1      IP2      IP3      IP4      IP5      IP6      IP7      IP8"
                       "      IP9     IP10     IP11     IP12     IP13     IP14\n" + kRow4 + "\n");
    EXPECT_TRUE(contains(run.r.out, "  start window :            2   70.00000    \n"
                                    "  end window :            7   450.0000    \n"
                                    "  array type : dizazo-dizazo\n \n"
                                    " Coordinates of dizazo centre      1200.       25.\n"
                                    "  current (mA) for this line :    2500.000    \n \n"
                                    "  new line :    1200.000    \n"
                                    "  number of stations :            5\n"
                                    " dizazo spacing :       50.0\n"
                                    " line direction is E-W \n"
                                    "  number of channels :           11\n"))
        << run.r.out;
    EXPECT_TRUE(ends_with(run.r.out, count_line(1)));
}

TEST(Dizazo, PoleDizazoAndDirections) {
    // Stations decreasing along a line labelled E: direction 2 negated.
    const std::string dump = "P-L: 300E\n Pole-Dizazo array\n* s\n9 250N 200N 150N 100N\n300E 400 0 1000\n" +
                             reading(1, "-10");
    DumpRun run(dump);
    EXPECT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_TRUE(contains(run.r.out, " line direction is N-S \n")) << run.r.out;
    EXPECT_TRUE(contains(run.r.out, " Coordinates of dizazo centre       200.      300.\n")) << run.r.out;
    // a = distance between the first two centres = 50; P1 250 < C1 400:
    // s = |400 - 250| = 150, n 3, K = 2 pi 50 * 3 * 4; Rho = 10 / 1000 * K.
    ASSERT_EQ(run.rows().size(), 1u);
    EXPECT_EQ(run.rows()[0].substr(0, 72),
              "     400.0         *     250.0     200.0     -10.0    1000.0      3769.9");
    EXPECT_EQ(run.rows()[0].substr(72, 18), "     0.85    37.70");
    EXPECT_TRUE(contains(run.out, "LINE:300E ARRAY:PLDP DIZAZO:   50. UNITS:M\n"));
}

TEST(Dizazo, OffsetsMoveElectrodesAndStations) {
    DumpRun run(kHead + kTx + reading(4), answers("1000\n-20\n"));
    ASSERT_EQ(run.rows().size(), 1u);
    // Along an E-W line the x offset moves C1, C2, P1 and P2 alike; n and K
    // stay as without an offset.
    EXPECT_EQ(run.rows()[0].substr(0, 72),
              "    1000.0    1050.0    1150.0    1200.0     125.4    2500.0      3769.9");
    EXPECT_TRUE(contains(run.r.out, " Coordinates of dizazo centre      2200.        5.\n")) << run.r.out;
    EXPECT_TRUE(contains(run.r.out, "  new line :    2200.000    \n"));
}

TEST(Dizazo, BlocksReadingsAndLineHeaders) {
    std::string ten;
    for (int r = 1; r <= 5; ++r) ten += reading(r) + reading(r);
    // A block of ten readings: eight rows and a note, then the search skips
    // the rest up to the next line header. A second line with two set-up
    // blocks adds rows under the same header.
    const std::string dump = kHead + kTx + ten + "P-L: 1300N\n Dizazo-Dizazo\n* a\n1 0 50 100\n1300N 0 50 100\n" +
                             reading(1) + reading(2) + "* b\n1 0 50 100 150\n1300N 100 150 100\n" + reading(3) +
                             "trailer line\n" + reading(1);
    DumpRun run(dump);
    EXPECT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_EQ(run.rows().size(), 11u);
    EXPECT_TRUE(contains(run.r.out, " more than 8 readings in a set-up block; readings skipped from line 39\n"))
        << run.r.out;
    EXPECT_EQ(apptest::split_lines(run.out).size(), 14u);  // one header
    EXPECT_TRUE(ends_with(run.r.out, count_line(11)));
}

TEST(Dizazo, EmptyAndOddDumps) {
    // A record that cannot be decoded: the line, then the file and the line
    // number on standard error, status 2, and no output file at all (rows
    // written before it included).
    struct Case { const char* what; std::string dump; int status, rows; std::string tail, err = ""; } cases[] = {
        {"no line header", "just text\n1: 2 3\n", 0, 0, count_line(0)},
        {"dump ends after its line header", "P-L: 5\n", 0, 0, count_line(0)},
        {"dump ends after the array line", "P-L: 5\nx\n", 0, 0, count_line(0)},
        {"dump ends before a set-up block", "P-L: 5\nx\nno block yet\n", 0, 0, count_line(0)},
        {"dump ends after the station record", "P-L: 5\nx\n* s\n1 0 50 100\n\n", 0, 0, count_line(0)},
        {"dump ends in the set-up block", "P-L: 5\nx\n* s\n1 0 50 100\n", 0, 0, count_line(0)},
        {"dump ends before the readings", kHead + kTx + "\n", 0, 0, count_line(0)},
        {"dump ends after a block's readings", kHead + kTx + reading(4) + reading(5), 0, 2, count_line(2)},
        {"dump ends after the channel lines, no line end", kHead + kTx + "4: 1 2 3 4 5 6 7 8\n   1 2 3 4 5 6 7 8 9 10 11",
         0, 1, count_line(1)},
        {"CR LF line ends", "P-L: 1200N\r\nx\r\n*\r\n1 0 50 100\r\n1 0 50 10\r\n1: 1 2 3 4 5 6 7 8\r\n   1 2 3 4 5 6 7\r\n",
         0, 1, count_line(1)},
        {"a line header decode error", "P-L: L1200\n", 2, 0, " decode error \n     L1200\n",
         "dizazo: dump.txt, line 1: decode error\n"},
        {"a station decode error after a row", kHead + kTx + reading(4) + "* s\n1 0 5q0 100\n1200N 0 50 100\n", 2, 0,
         " decode error \n   q0 100\n", "dizazo: dump.txt, line 12: decode error\n"},
        {"a reading of seven numbers", kHead + kTx + "1: 1 2 3 4 5 6 7\n", 2, 0, " decode error \n1 2 3 4 5 6 7\n",
         "dizazo: dump.txt, line 7: decode error\n"},
        {"a transmitter record of three numbers", kHead + "1200N 0 50\n", 2, 0, " decode error \n1200  0 50\n",
         "dizazo: dump.txt, line 6: decode error\n"},
        {"a channel that is not a number", kHead + kTx + "1: 1 2 3 4 5 6 7 8\n   1 x 3\n", 2, 0,
         " decode error \n     x 3\n", "dizazo: dump.txt, line 8: decode error\n"},
        {"Tau unreadable", kHead + kTx + "1: 1 0.5 3 4 5 6 7 8\n   1 2 3 4 5 6 7 8 9 | q\n", 0, 1,
         " could not read tau\n  number of channels :            9\n" + count_line(1)},
        // The row of 32 channels runs over two lines.
        {"32 channels", kHead + kTx + "1: 1 2 3 4 5 6 7 8\n" + channels(32), 0, 2,
         "  number of channels :           32\n" + count_line(1)},
        {"33 channels", kHead + kTx + "1: 1 2 3 4 5 6 7 8\n" + channels(33), 2, 0,
         " more than 32 channels in the reading on line 7\n decode error \n\n", "dizazo: dump.txt, line 8: decode error\n"},
    };
    for (const Case& c : cases) {
        DumpRun run(c.dump);
        EXPECT_EQ(run.r.status, c.status) << c.what << run.r.err;
        EXPECT_EQ(run.rows().size(), static_cast<std::size_t>(c.rows)) << c.what;
        EXPECT_TRUE(ends_with(run.r.out, c.tail)) << c.what << "\n" << run.r.out;
        EXPECT_EQ(run.r.err, c.err) << c.what;
        if (c.status == 2) {
            EXPECT_FALSE(std::filesystem::exists(run.dir.file("out.dat"))) << c.what;
        }
    }
}

// A channel line of a million values is refused at its 33rd value, within
// seconds: decoding stops there, so the line's length costs one pass over
// it. timeout stops a run that takes longer (its status 124 is then the
// run's).
TEST(Dizazo, AMillionChannelValuesOnOneLineAreRefusedAtOnce) {
    std::string values;
    for (int k = 1; k <= 1000000; ++k) values += k % 2 ? " 1.5" : ",2.5";
    const std::string line = "  " + values + " | 1.5 0.85";
    const std::size_t decoded = 2 + 33 * 4;  // through the 33rd value
    const std::string left = std::string(decoded, ' ') + values.substr(decoded - 2);
    testutil::TempDir dir;
    testutil::write_file(dir.file("dump.txt"), kHead + kTx + "1: 1 2 3 4 5 6 7 8\n" + line + "\n");
    const RunResult r = apptest::run(DIZAZO, dir, {}, answers(), "timeout 30");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(ends_with(r.out, " more than 32 channels in the reading on line 7\n decode error \n" + left + "\n"))
        << r.out.substr(0, 2000);
    EXPECT_EQ(r.err, "dizazo: dump.txt, line 8: decode error\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dat")));
}

TEST(Dizazo, RefusedReadings) {
    struct Case { const char* what; std::string dump, message; } cases[] = {
        {"station beyond the block", kHead + kTx + reading(6),
         " reading 6 on line 7 lies beyond the stations of its block\n"},
        {"windows beyond the channels", kHead + kTx + "2: 1 2 3 4 5 6 7 8\n   1 2 3 4 5 6\n",
         " the chargeability windows lie beyond the channels of the reading on line 7\n"},
        {"zero current", kHead + "1200N 0 50 0\n" + reading(2), " the transmitter current is zero: reading on line 7 not written\n"},
        {"zero spacing", kHead + "1200N 50 50 10\n" + reading(2), " the dizazo spacing is zero: reading on line 7 not written\n"},
    };
    for (const Case& c : cases) {
        DumpRun run(c.dump + reading(4));
        EXPECT_EQ(run.r.status, 0) << c.what;
        EXPECT_TRUE(contains(run.r.out, c.message)) << c.what << "\n" << run.r.out;
        const std::size_t rows = std::string(c.what).find("zero") == 0 ? 0u : 1u;
        EXPECT_EQ(run.rows().size(), rows) << c.what;
    }
}

TEST(Dizazo, Stops) {
    const std::string good = kHead + kTx + reading(4);
    // converting: a stop in the pass over the dump, which leaves no output.
    struct Case { const char* what; std::string dump, input; int status; std::string out_tail, err; bool converting; } cases[] = {
        {"blank input name", good, "\n", 1, " Enter name of input datafile : ", " no data file name supplied\n", false},
        {"standard input ends", good, "", 1, " Enter name of input datafile : ", " no data file name supplied\n", false},
        {"blank output name", good, "dump.txt\n  \n", 1, " Enter name of output datafile : ", " no data file name supplied\n", false},
        {"equal times", good, "dump.txt\nout.dat\n0\n0\n100\n100\n", 1, "", " start time must be before end time\n", false},
        {"start time 0", good, "dump.txt\nout.dat\n0\n0\n0\n100\n", 1, "", " start time must be positive\n", false},
        {"receive time 3", good, "dump.txt\nout.dat\n0\n0\n100\n500\n3\n", 1, " invalid time\n", "", false},
        {"span after the last window", good, "dump.txt\nout.dat\n0\n0\n5000\n6000\n1\n", 1,
         " no chargeability window lies between the start and end times\n", "", false},
        {"too few stations", kHead.substr(0, kHead.rfind("100N")) + "100N 0E 50E\n" + kTx, answers(), 1, "",
         " no station positions defined \n", true},
        {"no reading number, after a row", good + "\nx: 1 2 3 4 5 6 7 8\n", answers(), 1, "",
         " no station identifier on line \n", true},
        {"no channels", kHead + kTx + "1: 1 2 3 4 5 6 7 8\n | 1 2\nend\n", answers(), 1, "", " no channels read \n", true},
    };
    for (const Case& c : cases) {
        DumpRun run(c.dump, c.input);
        EXPECT_EQ(run.r.status, c.status) << c.what;
        EXPECT_TRUE(ends_with(run.r.out, c.out_tail)) << c.what << "\n" << run.r.out;
        EXPECT_EQ(run.r.err, c.err) << c.what;
        if (c.converting) {
            EXPECT_FALSE(std::filesystem::exists(run.dir.file("out.dat"))) << c.what;
        }
    }
    // A number that cannot be read is a run-time error.
    DumpRun bad(good, "dump.txt\nout.dat\nten\n");
    EXPECT_EQ(bad.r.status, 2);
    EXPECT_TRUE(contains(bad.r.err, "dizazo: ")) << bad.r.err;
}

TEST(Dizazo, StopsInThePassLeaveTheEarlierFile) {
    // The user agrees to overwrite out.dat; a stop in the pass over the dump,
    // before or after rows were written, ends with status 1 and its message,
    // and leaves out.dat as it was and no other file.
    const std::string good = kHead + kTx + reading(4);
    struct Case { const char* what; std::string dump_name, dump, out_tail, err; } cases[] = {
        {"too few stations", "dump.txt", kHead.substr(0, kHead.rfind("100N")) + "100N 0E 50E\n" + kTx, "",
         " no station positions defined \n"},
        {"too few stations in a later block, after a row", "dump.txt",
         good + "* next\n100N 0E 50E\n" + kTx, "", " no station positions defined \n"},
        {"no reading number, after a row", "dump.txt", good + "\nx: 1 2 3 4 5 6 7 8\n", "",
         " no station identifier on line \n"},
        {"no channels, after a row", "dump.txt", good + "2: 1 2 3 4 5 6 7 8\n | 1 2\nend\n", "", " no channels read \n"},
        {"the dump cannot be read", "/proc/self/mem", "", " error reading input file : /proc/self/mem\n", ""},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("dump.txt"), c.dump);
        testutil::write_file(dir.file("out.dat"), "earlier\n");
        const auto before = apptest::folder_contents(dir);
        const RunResult r = apptest::run(DIZAZO, dir, {}, c.dump_name + "\nout.dat\ny\n0\n0\n100\n500\n2\n");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(ends_with(r.out, c.out_tail)) << c.what << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(apptest::folder_contents(dir), before) << c.what;
    }
}

TEST(Dizazo, FailedWriteIsReported) {
    testutil::TempDir dir;
    std::string dump = kHead + kTx;
    for (int block = 0; block < 3; ++block) {
        for (int r = 1; r <= 4; ++r) dump += reading(r) + reading(r);
        dump += "* next\n100N 0E 50E 100E 150E 200E 250E\n" + kTx;
    }
    testutil::write_file(dir.file("dump.txt"), dump);
    // Files limited to 2 KiB, four of /bin/sh's 512-byte blocks (the signal
    // ignored, so that the write fails); the console output stays below that.
    const RunResult r = apptest::run(DIZAZO, dir, {}, answers(), "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, " error writing output file : out.dat\n")) << r.out;
}

TEST(Dizazo, AnOutputTheUserCannotWriteIsRefusedOnceNamed) {
    // The run's ordinary user may not write root's file at the output name
    // (a user who is not root: a read-only file of its own): the name is
    // refused as soon as the dialogue has it, before any number is asked
    // for, and the file stays as it was.
    const apptest::AsOrdinaryUser user(DIZAZO);
    if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
    testutil::TempDir dir(user.parent());
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    testutil::write_file(dir.file("dump.txt"), kHead + kTx + reading(4));
    testutil::write_file(dir.file("others.dat"), "root's\n");
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir.file("others.dat").c_str(), 0444), 0);
    }
    const RunResult r = user.run(dir, {}, "dump.txt\nothers.dat\ny\n0\n0\n100\n500\n2\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(ends_with(r.out, " Enter name of output datafile :  that file exists, overwrite [n] : "
                                 " cannot write output file : others.dat\n"))
        << r.out;
    EXPECT_EQ(testutil::read_file(dir.file("others.dat")), "root's\n");
    EXPECT_EQ(apptest::names_in(dir), (std::vector<std::string>{"dump.txt", "others.dat"}));
}

TEST(Dizazo, DialogueReasks) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("dump.txt"), kHead + kTx + reading(4));
    testutil::write_file(dir.file("old.dat"), "old\n");
    // A missing input, an existing output declined, the input itself as
    // output (refused before any overwrite question), then an accepted
    // overwrite; empty lines before the numbers are skipped.
    const RunResult r = apptest::run(DIZAZO, dir, {},
                                     "none.txt\ndump.txt\nold.dat\nn\ndump.txt\nold.dat\nY\n\n0\n0\n100\n\n500\n2\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, " Enter name of input datafile :  that file does not exists, try again \n"
                                " Enter name of input datafile :  Enter name of output datafile : "
                                " that file exists, overwrite [n] :  Enter name of output datafile : "
                                " the output file must differ from the input files : dump.txt\n"
                                " Enter name of output datafile :  that file exists, overwrite [n] :  enter x coordinate"))
        << r.out;
    EXPECT_EQ(apptest::split_lines(testutil::read_file(dir.file("old.dat"))).back(), kRow4);
    EXPECT_EQ(apptest::split_lines(testutil::read_file(dir.file("dump.txt")))[0], "IPR-12 dump");
}

}  // namespace
