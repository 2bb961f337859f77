// polymask end to end: parameter files, data files with header lines, both
// mask flags, field lists, the read increment, progress lines, a zone polygon
// converted through "pol.cnv", and every stop.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

const std::string POLYMASK = apptest::program_path("polymask");

const std::string kSquare = "0\n4\n0 0\n10 0\n10 10\n0 10\n";
// Names line, a comment, points inside, outside, on an edge, a blank line,
// an unreadable x, a point on the bottom edge.
const std::string kData =
    "x y z\n"
    "# comment\n"
    "5 5 1\n"
    "15 5 2\n"
    "10,5,3\n"
    "\n"
    "abc 5 4\n"
    "5 0 5\n";

// Builds the three closing count lines polymask prints, each count right-aligned in a 12-column
// field; for example summary(5, 3, 1) puts eleven blanks before the 5. Read counts every data
// record, so read can exceed written plus trimmed when records are read but never tested.
std::string summary(long read, long written, long trimmed) {
    auto count = [](long v) {
        std::string s = std::to_string(v);
        return std::string(12 - s.size(), ' ') + s;
    };
    return "  number data points read    : " + count(read) + "\n  number data points written : " + count(written) +
           "\n  number data points trimmed : " + count(trimmed) + "\n";
}

using apptest::ends_with;

// Gives each case its own temporary folder holding the parameter file mask.inp, the data file
// data.txt and the polygon file poly.txt. The folder lasts as long as the Files object, so outputs
// from one case never reach another.
struct Files {
    testutil::TempDir dir;
    Files(const std::string& params, const std::string& data, const std::string& polygon) {
        testutil::write_file(dir.file("mask.inp"), params);
        testutil::write_file(dir.file("data.txt"), data);
        testutil::write_file(dir.file("poly.txt"), polygon);
    }
    // The default arguments name the parameter file and then the output file, both relative to the
    // folder. Tests that need the dialogue pass an empty list and put the answers in input, which
    // is fed to standard input.
    RunResult run(const std::vector<std::string>& args = {"mask.inp", "out.dat"}, const std::string& input = "") {
        return apptest::run(POLYMASK, dir, args, input);
    }
    std::string out() const { return testutil::read_file(dir.file("out.dat")); }
};

// Parameter file layout as these cases use it: data file name; header count, name record, read
// increment nskip, x field and y field; output field count, then that many field numbers; polygon
// file name; mask flag. In the first case, header 1 skips "x y z", which is still written as the
// name line. The comment and blank lines are not counted. Of the 5 records read, "15 5 2" is
// trimmed, the two edge points are kept and "abc 5 4" is neither written nor trimmed, giving 5, 3
// and 1.
TEST(Polymask, MaskFlagsAndFieldLists) {
    struct Case { const char* what; std::string params, output, sum; } cases[] = {
        {"interior, whole records, names from record 1", "data.txt\n1 1 1 1 2\n0\npoly.txt\n0\n",
         "x y z\n5 5 1\n10,5,3\n5 0 5\n", summary(5, 3, 1)},
        {"exterior keeps neither edge point", "data.txt\n1 1 1 1 2\n0\npoly.txt\n1\n", "x y z\n15 5 2\n",
         summary(5, 1, 3)},
        {"field list 3 1, name line rebuilt too", "data.txt\n1,1,1,1,2\n2\n3 1\npoly.txt\n0\n",
         " z x\n 1 5\n 3 10\n 5 5\n", summary(5, 3, 1)},
        {"list over two lines", "data.txt\n1 1 1 1 2\n3\n2\n1\n3\npoly.txt\n0\n", " y x z\n 5 5 1\n 5 10 3\n 0 5 5\n",
         summary(5, 3, 1)},
        {"x and y from other fields", "data.txt\n1 0 1 3 2\n0\npoly.txt\n0\n", "5 5 1\n15 5 2\n10,5,3\nabc 5 4\n5 0 5\n",
         summary(5, 5, 0)},
        {"commented name line gets a blank", "data.txt\n2 2 1 1 2\n0\npoly.txt\n0\n", "  comment\n5 5 1\n10,5,3\n5 0 5\n",
         summary(5, 3, 1)},
    };
    // A fresh Files per case means out.dat never holds an earlier case's records.
    for (const Case& c : cases) {
        Files f(c.params, kData, kSquare);
        const RunResult r = f.run();
        EXPECT_EQ(r.status, 0) << c.what << r.out << r.err;
        EXPECT_EQ(f.out(), c.output) << c.what;
        // Only the tail of standard output is checked: the processing line, two blank lines, then
        // the counts.
        EXPECT_TRUE(ends_with(r.out, "  processing data file \n \n \n" + c.sum)) << c.what << "\n" << r.out;
    }
}

// Compares the first fifteen console lines exactly, so any change to the banner or start text,
// spacing included, fails here.
TEST(Polymask, BannerAndStartLines) {
    Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", kData, kSquare);
    const auto lines = apptest::split_lines(f.run().out);
    const std::string pad(17, ' ');
    const std::vector<std::string> want = {
        " ",
        pad + "*******************************************",
        pad + "*                                         *",
        pad + "*               POLYMASK                  *",
        pad + "*                                         *",
        pad + "*     a program to mask point data files  *",
        pad + "*          using a specified polggon      *",
        pad + "*                                         *",
        pad + "*                                         *",
        pad + "*******************************************",
        " ",
        "  Command line input is : polymask input.inp output.dat",
        " ",
        "  To get an input file description enter polymask ?",
        " ",
    };
    // Asserting first keeps the slice below from running past the end of lines.
    ASSERT_GE(lines.size(), want.size());
    // The size is cast to a signed type for the iterator arithmetic.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(want.size())), want);
}

TEST(Polymask, ReadIncrementAndHeaderSkip) {
    // Ten records inside; nskip 3 tests records 1, 4, 7 and 10.
    std::string data = "h1\nh2\nh3\n";
    // The third field k names the record, so the output shows which records were tested.
    for (int k = 1; k <= 10; ++k) data += "5 5 " + std::to_string(k) + "\n";
    // Header 3 skips h1 to h3 and name record 0 writes no name line. nskip 3 tests every third
    // record, so 10 are read, 4 written and the 6 untested ones count as neither written nor
    // trimmed.
    Files f("data.txt\n3 0 3 1 2\n0\npoly.txt\n0\n", data, kSquare);
    const RunResult r = f.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.out(), "5 5 1\n5 5 4\n5 5 7\n5 5 10\n");
    EXPECT_TRUE(ends_with(r.out, summary(10, 4, 0)));
}

TEST(Polymask, ProgressLines) {
    std::string data;
    // Odd records (5, 5) lie inside the square and even records (50, 5) outside, so half of all
    // records are written.
    for (int k = 1; k <= 2500; ++k) data += (k % 2 ? "5 5\n" : "50 5\n");
    {
        Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", data, kSquare);
        const RunResult r = f.run();
        // A progress line appears after each 1000 tested records; at 1000 read, 500 of them were
        // inside.
        EXPECT_NE(r.out.find(" read :     1000    written :      500\n read :     2000    written :     1000\n"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(ends_with(r.out, summary(2500, 1250, 1250)));
    }
    {
        // With nskip 2 no record whose count is a multiple of 1000 is tested.
        Files f("data.txt\n0 0 2 1 2\n0\npoly.txt\n0\n", data, kSquare);
        const RunResult r = f.run();
        EXPECT_EQ(r.out.find(" read : "), std::string::npos);
        // With nskip 2 only the odd records are tested, and those are all inside, so 1250 are
        // written and none trimmed.
        EXPECT_TRUE(ends_with(r.out, summary(2500, 1250, 0)));
    }
}

// Each case pairs a data file shape with the parameters that reach it and checks the status, the
// output and the closing counts.
TEST(Polymask, DataFileShapes) {
    struct Case { const char* what; std::string data, params, output, sum; } cases[] = {
        {"only comments and blank records", "names\n# a\n\n\\ b\n   \n", "data.txt\n1 1 1 1 2\n0\npoly.txt\n0\n",
         "names\n", summary(0, 0, 0)},
        {"CR LF line ends", "5 5 a\r\n15 5 b\r\n", "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "5 5 a\n", summary(2, 1, 1)},
        {"last record without a line end", "5 5 a\n6 6 b", "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "5 5 a\n6 6 b\n",
         summary(2, 2, 0)},
        {"records shorter than the x field are read only", "5\n5 5\n", "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n",
         "5 5\n", summary(2, 1, 0)},
        {"name record beyond the file", "5 5\n", "data.txt\n0 4 1 1 2\n0\npoly.txt\n0\n", "", summary(0, 0, 0)},
        {"header skip beyond the file", "5 5\n", "data.txt\n3 0 1 1 2\n0\npoly.txt\n0\n", "", summary(0, 0, 0)},
        {"trailing blanks removed", "5 5 a   \n", "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "5 5 a\n", summary(1, 1, 0)},
    };
    // The status must be 0 in every shape, including files that yield no data records at all.
    for (const Case& c : cases) {
        Files f(c.params, c.data, kSquare);
        const RunResult r = f.run();
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(f.out(), c.output) << c.what;
        EXPECT_TRUE(ends_with(r.out, c.sum)) << c.what << "\n" << r.out;
    }
}

// A record of about 1700 characters with a 200-character field: field 3 must come out whole
// through a field list, and the whole record must pass unchanged.
TEST(Polymask, LongRecordsAndFieldsComeWhole) {
    const std::string longfield(200, 'q'), tail(1500, 'w');
    const std::string rec = "5 5 " + longfield + " " + tail;
    Files f("data.txt\n0 0 1 1 2\n2\n3 1\npoly.txt\n0\n", rec + "\n", kSquare);
    EXPECT_EQ(f.run().status, 0);
    // The field list "3 1" writes each chosen field after one blank, in list order.
    EXPECT_EQ(f.out(), " " + longfield + " 5\n");
    Files whole("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", rec + "\n", kSquare);
    EXPECT_EQ(whole.run().status, 0);
    EXPECT_EQ(whole.out(), rec + "\n");
}

TEST(Polymask, ZonePolygonThroughPolCnv) {
    // Corners on zone 56's central meridian (153 E) and east of it; the
    // first converts to exactly 500000 / 7013554.4 (27 S).
    const std::string polygon = "56\n3\n153.0, -27.0\n153.0 -28.0\n154.0 -27.5\n";
    // Against the converted triangle, the first point lies just east of the meridian edge and
    // south of the top corner, so it is inside. The second is 1000 west of that edge, and the
    // third is north of the top corner.
    const std::string data = "500100 7000000 in\n499000 7000000 west\n500100 7020000 north\n";
    Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", data, polygon);
    const RunResult r = f.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(f.out(), "500100 7000000 in\n");
    // pol.cnv holds zone 0, the corner count, each in 12 columns, then one corner per line with
    // one decimal.
    const auto cnv = apptest::split_lines(testutil::read_file(f.dir.file("pol.cnv")));
    ASSERT_EQ(cnv.size(), 5u);
    EXPECT_EQ(cnv[0], "           0");
    EXPECT_EQ(cnv[1], "           3");
    EXPECT_EQ(cnv[2], " 500000.0 7013554.4");
    // The second corner is also on 153 E, so only its easting is fixed; the third corner's line is
    // checked by width alone.
    EXPECT_EQ(cnv[3].substr(0, 10), " 500000.0 ");
    EXPECT_EQ(cnv[4].size(), 19u);
    // A planar polygon writes no "pol.cnv".
    Files planar("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", data, kSquare);
    planar.run();
    // Only the content is checked, so an absent file and an empty one both pass.
    EXPECT_FALSE(testutil::read_file(planar.dir.file("pol.cnv")).size());
}

// Every case uses the one-record data file "5 5". After the stop, all three input files must hold
// exactly what they held before. Messages about missing files and too few corners are expected on
// standard error; the other stops are expected at the end of standard output.
TEST(Polymask, Stops) {
    const std::string ok = "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n";
    struct Case { const char* what; std::string params, polygon; std::vector<std::string> args; int status;
                  std::string out_tail, err; } cases[] = {
        {"one argument", ok, kSquare, {"mask.inp"}, 1, " command line is invalid\n", ""},
        {"missing parameter file", ok, kSquare, {"none.inp", "out.dat"}, 1, "", " The input parameter file does not exist \n"},
        {"missing data file", "nodata.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1, "",
         " The data file does not exist \n"},
        {"missing polygon file", "data.txt\n0 0 1 1 2\n0\nnopoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1, "",
         " The polygon file does not exist \n"},
        {"64 corners", ok, "0\n64\n", {"mask.inp", "out.dat"}, 1, " number of polygon corners is too large\n", ""},
        {"2 corners", ok, "0\n2\n0 0\n1 1\n", {"mask.inp", "out.dat"}, 1, " number of polygon corners is too small\n", ""},
        {"empty polygon file", ok, "", {"mask.inp", "out.dat"}, 1, "", " not enough points defined \n"},
        {"no corner count", ok, "0\n", {"mask.inp", "out.dat"}, 1, "", " not enough points defined \n"},
        {"file ends among the corners", ok, "0\n4\n0 0\n10 0\n10 10\n", {"mask.inp", "out.dat"}, 1, "",
         " not enough points defined \n"},
        {"corner not a number", ok, "0\n4\n0 0\n10 0\n10 x\n0 10\n", {"mask.inp", "out.dat"}, 1,
         " polygon corner 3 cannot be read\n", ""},
        {"corner beyond the conversion's limits", ok, "56\n3\n153 -27\n153 -86\n154 -27\n", {"mask.inp", "out.dat"},
         1, " polygon corner 2 cannot be converted to grid coordinates\n", ""},
        {"corners on one point", ok, "0\n3\n1 1\n1 1\n1.001 1\n", {"mask.inp", "out.dat"}, 1,
         "  NOT ENOUGH DISTINCT POINTS TO DEFINE POLYGON \n", ""},
        {"read increment 0", "data.txt\n0 0 0 1 2\n0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " the read increment nskip must be 1 or more\n", ""},
        {"negative read increment", "data.txt\n0 0 -2 1 2\n0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " the read increment nskip must be 1 or more\n", ""},
        {"x field 65", "data.txt\n0 0 1 65 2\n0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " the x and y field numbers must lie between 1 and 64\n", ""},
        {"y field 0", "data.txt\n0 0 1 1 0\n0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " the x and y field numbers must lie between 1 and 64\n", ""},
        {"65 output fields", "data.txt\n0 0 1 1 2\n65\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " at most 64 fields can be written per record\n", ""},
        {"output field 0", "data.txt\n0 0 1 1 2\n2\n1 0\npoly.txt\n0\n", kSquare, {"mask.inp", "out.dat"}, 1,
         " the output field numbers must lie between 1 and 64\n", ""},
        // No output may be an input: the data, parameter or polygon file.
        {"output onto the data file", ok, kSquare, {"mask.inp", "data.txt"}, 1,
         " the output file must differ from the input files : data.txt\n", ""},
        {"output onto the data file by another path", ok, kSquare, {"mask.inp", "./data.txt"}, 1,
         " the output file must differ from the input files : ./data.txt\n", ""},
        {"output onto the parameter file", ok, kSquare, {"mask.inp", "mask.inp"}, 1,
         " the output file must differ from the input files : mask.inp\n", ""},
        {"output onto the polygon file", ok, kSquare, {"mask.inp", "poly.txt"}, 1,
         " the output file must differ from the input files : poly.txt\n", ""},
    };
    for (const Case& c : cases) {
        // The data file is always "5 5", and the checks below compare it byte for byte after the
        // run.
        Files f(c.params, "5 5\n", c.polygon);
        const RunResult r = f.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(ends_with(r.out, c.out_tail)) << c.what << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(testutil::read_file(f.dir.file("data.txt")), "5 5\n") << c.what;
        EXPECT_EQ(testutil::read_file(f.dir.file("mask.inp")), c.params) << c.what;
        EXPECT_EQ(testutil::read_file(f.dir.file("poly.txt")), c.polygon) << c.what;
    }
}

TEST(Polymask, OutputNamedAsTheConvertedCorners) {
    // "pol.cnv" is made only for a geographic polygon: then an output of
    // that name (in any spelling) is refused before anything is made; with
    // a planar polygon it is an ordinary output.
    const std::string params = "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n";
    const std::string data = "500100 7000000 in\n499000 7000000 west\n";
    const std::string geographic = "56\n3\n153.0, -27.0\n153.0 -28.0\n154.0 -27.5\n";
    for (const char* name : {"pol.cnv", "./pol.cnv"}) {
        Files f(params, data, geographic);
        // The folder listing taken before the run must match afterwards, so the refusal leaves
        // behind neither out.dat nor pol.cnv.
        const auto before = apptest::folder_contents(f.dir);
        const RunResult r = f.run({"mask.inp", name});
        EXPECT_EQ(r.status, 1) << name;
        // The message names pol.cnv even when the output was given as "./pol.cnv".
        EXPECT_TRUE(ends_with(r.out, " the output files must differ from each other : pol.cnv\n")) << r.out;
        EXPECT_EQ(apptest::folder_contents(f.dir), before) << name;
    }
    // With a planar polygon the same name is a plain output file and holds the one inside record.
    Files planar(params, "5 5 in\n15 5 out\n", kSquare);
    const RunResult r = planar.run({"mask.inp", "pol.cnv"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(planar.dir.file("pol.cnv")), "5 5 in\n");
}

TEST(Polymask, FailedWriteIsReported) {
    // Files limited to 2 KiB, four of /bin/sh's 512-byte blocks (the signal
    // ignored, so that the write fails); the console output stays below that.
    std::string data;
    // Each record is 33 bytes, so 300 of them come to 9900 bytes, well past the 2 KiB limit.
    for (int k = 0; k < 300; ++k) data += "5 5 a longer record of some text\n";
    Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", data, kSquare);
    // The last argument is shell text run before the program, so the trap and the ulimit apply
    // only to this run.
    const RunResult r = apptest::run(POLYMASK, f.dir, {"mask.inp", "out.dat"}, "", "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, " error writing the output file : out.dat\n")) << r.out;
}

// Runs polymask on mask.inp and out.dat in the folder (for a minute at the
// most), its standard input fed by `feed`: shell text ending in a pipe
// ("cat data.txt |"), or commands run before it ("...;").
RunResult run_fed(const Files& f, const std::string& feed) {
    // Runs through the shell so that feed can set up a pipe or a FIFO before the program starts.
    // Standard output and error go to hidden files in the folder and are read back afterwards.
    const testutil::TempDir& d = f.dir;
    const std::string cmd = "cd " + apptest::shell_quote(d.path().string()) + " && " + feed + " timeout 60 " +
                            apptest::shell_quote(POLYMASK) + " mask.inp out.dat > .stdout 2> .stderr";
    RunResult r;
    // timeout stops a run blocked on a FIFO that is never written, so a hang becomes a failed
    // status and not a hung test.
    r.status = testutil::run_shell(cmd).exit_status();
    r.out = testutil::read_file(d.file(".stdout"));
    r.err = testutil::read_file(d.file(".stderr"));
    return r;
}

TEST(Polymask, DataFileFromAPipeOrAFifo) {
    // A data file that cannot be rewound is read in its one pass: the output
    // is the one a plain file gives, and replaces the earlier file. Name
    // records before, at and after the header's end.
    struct Layout { const char* what; std::string numbers, output, sum; } layouts[] = {
        {"names from record 1, header 1", "1 1 1 1 2", "x y z\n5 5 1\n10,5,3\n5 0 5\n", summary(5, 3, 1)},
        {"names from record 1, no header", "0 1 1 1 2", "x y z\n5 5 1\n10,5,3\n5 0 5\n", summary(6, 3, 1)},
        {"names from record 4, header 2", "2 4 1 1 2", "15 5 2\n5 5 1\n10,5,3\n5 0 5\n", summary(5, 3, 1)},
        {"names from record 3, header 5", "5 3 1 1 2", "5 5 1\n5 0 5\n", summary(2, 1, 0)},
        {"no names, header 3", "3 0 1 1 2", "10,5,3\n5 0 5\n", summary(4, 2, 1)},
    };
    // The pipe is named /dev/stdin in the parameter file. The FIFO "feed" is filled by a
    // background cat limited to 20 seconds, so a reader that never opens it cannot leave the
    // writer behind.
    struct Feed { const char* what; std::string data_name, feed; } feeds[] = {
        {"plain file", "data.txt", ""},
        {"pipe", "/dev/stdin", "cat data.txt |"},
        {"FIFO", "feed", "mkfifo feed && { timeout 20 sh -c 'cat data.txt > feed' & } &&"},
    };
    for (const Layout& l : layouts) {
        for (const Feed& fd : feeds) {
            Files f(fd.data_name + "\n" + l.numbers + "\n0\npoly.txt\n0\n", kData, kSquare);
            // out.dat starts with other content, so the check shows that the run replaces it
            // rather than appending.
            testutil::write_file(f.dir.file("out.dat"), "earlier\n");
            const RunResult r = run_fed(f, fd.feed);
            EXPECT_EQ(r.status, 0) << l.what << ", " << fd.what << "\n" << r.out << r.err;
            EXPECT_EQ(f.out(), l.output) << l.what << ", " << fd.what;
            EXPECT_TRUE(ends_with(r.out, l.sum)) << l.what << ", " << fd.what << "\n" << r.out;
        }
    }
}

TEST(Polymask, DataFileReadErrorLeavesTheEarlierOutput) {
    // A data file whose first read fails: the run ends with status 1 and
    // its message, the earlier output as it was and nothing else made.
    for (const char* numbers : {"1 1 1 1 2", "0 0 1 1 2"}) {
        // Opening /proc/self/mem succeeds, but reading it from offset 0 fails on Linux because
        // that address is not mapped. The first read fails whether it is a header or name record
        // ("1 1 ...") or a data record ("0 0 ...").
        Files f(std::string("/proc/self/mem\n") + numbers + "\n0\npoly.txt\n0\n", kData, kSquare);
        testutil::write_file(f.dir.file("out.dat"), "earlier\n");
        const auto before = apptest::folder_contents(f.dir);
        const RunResult r = f.run();
        EXPECT_EQ(r.status, 1) << numbers;
        // The zero counts are printed before the read error message.
        EXPECT_TRUE(ends_with(r.out, summary(0, 0, 0) + " error reading the data file : /proc/self/mem\n")) << r.out;
        // The folder must match its earlier listing, so out.dat still holds "earlier" and no other
        // file appears.
        EXPECT_EQ(apptest::folder_contents(f.dir), before) << numbers;
    }
}

TEST(Polymask, RecordsOfMoreThanSixtyFourFields) {
    std::string rec = "5 5";
    // The record holds 65 fields, and it is the second record because "5 5 ok" comes first.
    for (int k = 3; k <= 65; ++k) rec += " " + std::to_string(k);
    Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "5 5 ok\n" + rec + "\n", kSquare);
    const RunResult r = f.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, " data record 2 holds more than 64 fields\n")) << r.out;

    // Sixty-four fields, the last ones x, y and the one written, are read.
    std::string full;
    for (int k = 1; k <= 62; ++k) full += "f" + std::to_string(k) + " ";
    // Sixty-two fields, then 5 and 6: x is field 63, y is field 64, and the single output field is
    // 64. (5, 6) lies inside the square, so " 6" is written.
    Files at_limit("data.txt\n0 0 1 63 64\n1\n64\npoly.txt\n0\n", full + "5 6\n", kSquare);
    const RunResult ok = at_limit.run();
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_EQ(at_limit.out(), " 6\n");
}

// Unreadable numbers and early ends of file give status 2 with a message starting "polymask: " on
// standard error, not the status 1 of the stops above.
TEST(Polymask, RunTimeErrorsInTheParameterAndPolygonFiles) {
    struct Case { const char* what; std::string params, polygon; } cases[] = {
        {"parameter file ends early", "data.txt\n0 0 1 1 2\n", kSquare},
        {"a parameter that is not a number", "data.txt\n0 0 one 1 2\n0\npoly.txt\n0\n", kSquare},
        {"zone not a number", "data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "zone\n4\n"},
    };
    for (const Case& c : cases) {
        Files f(c.params, "5 5\n", c.polygon);
        const RunResult r = f.run();
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find("polymask: "), std::string::npos) << c.what << r.err;
    }
}

TEST(Polymask, Dialogue) {
    Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "5 5\n", kSquare);
    // The empty argument list makes polymask ask for both names. The prompts end without a line
    // end, so both appear on one line.
    RunResult r = f.run({}, "mask.inp\nanswer.dat\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" enter name of input file :  enter name of output file : "), std::string::npos) << r.out;
    EXPECT_EQ(testutil::read_file(f.dir.file("answer.dat")), "5 5\n");
    // A blank parameter-file name ends the run with its message.
    r = f.run({}, "   \n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, " enter name of input file : ")) << r.out;
    EXPECT_EQ(r.err, " no file name supplied \n");
}

TEST(Polymask, BlankOutputNameEndsTheDialogue) {
    // A blank answer (or none) at the output name ends the run at once: the
    // geographic polygon's "pol.cnv" is not made, nothing is; likewise a
    // blank output name on the command line.
    const std::string geographic = "56\n3\n153.0, -27.0\n153.0 -28.0\n154.0 -27.5\n";
    // The answers are an empty line, a line of blanks, and no answer at all because standard input
    // ends after the first name.
    for (const char* answer : {"mask.inp\n\n", "mask.inp\n   \n", "mask.inp\n"}) {
        Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "500100 7000000 in\n", geographic);
        const auto before = apptest::folder_contents(f.dir);
        const RunResult r = f.run({}, answer);
        EXPECT_EQ(r.status, 1) << answer;
        EXPECT_TRUE(ends_with(r.out, " enter name of input file :  enter name of output file : ")) << r.out;
        EXPECT_EQ(r.err, " no file name supplied \n") << answer;
        EXPECT_EQ(apptest::folder_contents(f.dir), before) << answer;
    }
    // The same blank name given on the command line.
    for (const char* name : {"", "   "}) {
        Files f("data.txt\n0 0 1 1 2\n0\npoly.txt\n0\n", "500100 7000000 in\n", geographic);
        const auto before = apptest::folder_contents(f.dir);
        // The empty string is passed as a real second argument, unlike the empty argument list of
        // the dialogue.
        const RunResult r = f.run({"mask.inp", name}, "");
        EXPECT_EQ(r.status, 1) << '"' << name << '"';
        EXPECT_EQ(r.err, " no file name supplied \n");
        EXPECT_EQ(apptest::folder_contents(f.dir), before);
    }
}

TEST(Polymask, FileDescription) {
    // The description needs no files, so all three are empty.
    Files f("", "", "");
    for (const char* arg : {"?", "-d"}) {
        // "?" and "-d" pause before the polygon file format, and the single line end on standard
        // input answers that pause.
        const RunResult r = f.run({arg}, "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("  The parameter file contains the following information:\n \n  data file name\n"),
                  std::string::npos);
        EXPECT_NE(r.out.find("  pres CR to display the polygon file format:\n  zoneno : if 0  polygon coords are planar\n"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(ends_with(r.out, "  xcn, ycn : last corner\n \n"));
    }
    // -h and --help: the opening lines and both formats, with no pause.
    for (const char* arg : {"-h", "--help"}) {
        // Empty standard input here shows that -h and --help never wait, which the missing "pres
        // CR" prompt confirms.
        const RunResult r = f.run({arg}, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("  Command line input is : polymask input.inp output.dat\n"), std::string::npos);
        EXPECT_NE(r.out.find("  The parameter file contains the following information:\n \n  data file name\n"),
                  std::string::npos);
        EXPECT_NE(r.out.find("  mask flag : 0 to include interior, 1 for exterior\n \n"
                             "  The polygon file contains:\n  zoneno : if 0  polygon coords are planar\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("pres CR"), std::string::npos);
        EXPECT_TRUE(ends_with(r.out, "  xcn, ycn : last corner\n \n"));
    }
}

}  // namespace
