// obsmerge end to end: the built program run in a scratch directory on small
// surveys, its data file, console output, questions and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "apps/obsmerge_run.hpp"
#include "apps/obsmerge_survey.hpp"
#include "survey/geosoft_reader.hpp"
#include "testutil.hpp"

namespace {

using obsmerge_test::lines;
using obsmerge_test::run;
using obsmerge_test::RunResult;
using namespace obsmerge_survey;

using testgrid::Grid;
using testgrid::read_grid;

}  // namespace

// Each of the 24 data rows of a four-input run is compared column by column with values worked out
// from the Datum records that write_survey put into the input files. A changed formula or a change
// in column order therefore fails with the column named.
TEST(ObsMergeRun, FourInputsAgainstClosedForms) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    const RunResult r = run(dir, with({"out.dat"}, FOUR));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    // One header line plus one row per configuration; 24 rows also matches the 24 " mod res:"
    // console lines counted below.
    ASSERT_EQ(l.size(), 25u);
    // The data file is fixed width: header and rows alike are 216 characters for four inputs, as
    // the width table in a later test also expects.
    for (const auto& x : l) EXPECT_EQ(x.size(), 216u);
    // Starts at 1 to skip the header, and keeps counting across blocks, so rows must come out in
    // the order survey_blocks() gives them.
    std::size_t i = 1;
    for (const auto& b : survey_blocks()) {
        for (const Datum& d : b) {
            SCOPED_TRACE("row " + std::to_string(i));
            const auto v = numbers(l[i++]);
            ASSERT_EQ(v.size(), 17u);
            // Dipole-dipole geometric factor pi a n (n + 1) (n + 2) with spacing a = 10. For n = 1
            // it is 60 pi, the factor the -BOTH test uses for the first datum.
            const double k = PI * 10 * d.n * (d.n + 1) * (d.n + 2);
            const double ores = d.ores * k, mres = d.mres * k;
            // Columns: the four electrode positions, their mean as plot point, depth (n + 1) 5 (n
            // = 2 gives 15), n, observed and modelled apparent resistivity, percent difference
            // relative to observed, Z score as model minus observed over sres, the same four for
            // IP, then the raw resistivity and IP differences.
            const double expected[] = {double(d.c1), double(d.c2), double(d.p1), double(d.p2),
                                       (d.c1 + d.c2 + d.p1 + d.p2) / 4.0, std::round((d.n + 1) * 5.0), double(d.n),
                                       ores, mres, (d.ores - d.mres) / d.ores * 100, (d.mres - d.ores) / d.sres,
                                       d.oip, d.mip, (d.oip - d.mip) / d.oip * 100, (d.mip - d.oip) / d.sip,
                                       d.ores - d.mres, d.oip - d.mip};
            // Relative tolerance with a small absolute floor, so that a column whose expected
            // value is zero can still pass.
            for (std::size_t c = 0; c < 17; ++c)
                EXPECT_NEAR(v[c], expected[c], 1e-4 * std::fabs(expected[c]) + 1e-6) << "column " << c + 1;
        }
    }
    // The log grid holds log10 of the first apparent resistivity at the plot
    // point (0 + 10 + 20 + 30) / 4 = 15, depth 10. The point file is gone.
    EXPECT_NEAR(read_grid(dir.file("outologrs.grd")).at(15.0, -10.0), std::log10(100.0 - 3.0), 1e-5);
    EXPECT_TRUE(point_files(dir).empty());
    // Console: dizazo size, one " mod res:" line per configuration, frame.
    EXPECT_NE(r.out.find("  dizazo size :    10.00000    \n"), std::string::npos) << r.out;
    // rfind(prefix, 0) == 0 is a starts-with test: only lines that begin with the prefix are
    // counted, not lines that merely contain it.
    std::size_t modres = 0;
    for (const auto& x : lines(r.out)) modres += x.rfind("  mod res: ", 0) == 0;
    EXPECT_EQ(modres, 24u);
    EXPECT_NE(r.out.find("  number of x cells : "), std::string::npos);
}

// The three layouts that write_survey writes hold the same survey, so the merged data file and
// every grid must come out byte for byte equal.
TEST(ObsMergeRun, SameSurveyInEveryLayoutGivesIdenticalFiles) {
    std::string data[3], grids[3];
    const char layouts[] = {'A', 'B', 'C'};
    for (int i = 0; i < 3; ++i) {
        testutil::TempDir dir;
        write_survey(dir, layouts[i]);
        const RunResult r = run(dir, with({"out.dat"}, FOUR));
        ASSERT_EQ(r.status, 0) << layouts[i] << r.out << r.err;
        data[i] = testutil::read_file(dir.file("out.dat"));
        // Each grid's name is put before its contents, so a different set of grid files also makes
        // the strings differ. The names come in the order files_ending lists them.
        for (const std::string& g : files_ending(dir, ".grd")) grids[i] += g + testutil::read_file(dir.file(g));
    }
    // Keeps the equality checks below from passing on two empty files.
    EXPECT_FALSE(data[0].empty());
    EXPECT_EQ(data[0], data[1]);
    EXPECT_EQ(data[0], data[2]);
    // Four inputs give ten grids, so the combined text must average more than 512 bytes per grid.
    // This keeps the grid comparisons from passing on empty or missing grids.
    EXPECT_GT(grids[0].size(), 10u * 512u);
    EXPECT_EQ(grids[0], grids[1]);
    EXPECT_EQ(grids[0], grids[2]);
}

// For each input set and mode, checks the widths of the header and first row and exactly which
// grids and colour tables are written. With one input the header and rows differ in width, and the
// three-input case expects the same widths and grids as two resistivity inputs.
TEST(ObsMergeRun, HeaderAndRowWidthsByInputsAndMode) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::size_t header, row;
        std::vector<std::string> grids;
    };
    const std::vector<Case> cases = {
        {"one resistivity input", {"res.obs"}, 76, 81, {"ors", "ologrs"}},
        {"one IP input", {"ip.obs", "-IP"}, 76, 81, {"oip"}},
        {"two resistivity inputs", {"res.obs", "res.pre"}, 126, 126, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {"two IP inputs", {"ip.obs", "ip.pre", "-ip"}, 126, 126, {"oip", "mip", "eip", "zip"}},
        {"resistivity plus IP", {"res.obs", "ip.obs", "-BOTH"}, 92, 96, {"ors", "oip", "ologrs"}},
        {"three inputs", {"res.obs", "res.pre", "ip.obs"}, 126, 126, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {"four inputs", FOUR, 216, 216,
         {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip", "ologrs", "mlogrs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir, 'A');
        const RunResult r = run(dir, with({"out.dat"}, c.args));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto l = lines(testutil::read_file(dir.file("out.dat")));
        ASSERT_EQ(l.size(), 25u);
        EXPECT_EQ(l[0].size(), c.header);
        EXPECT_EQ(l[1].size(), c.row);
        std::vector<std::string> grids, tables;
        for (const std::string& code : c.grids) {
            grids.push_back("out" + code + ".grd");
            // Only the three-letter codes get a .hst colour table; the log grids ologrs and
            // mlogrs, six letters long, get none.
            if (code.size() == 3) tables.push_back("out" + code + ".hst");
        }
        // Both lists are compared in sorted order, so the set of files must match exactly, with no
        // extra file.
        EXPECT_EQ(files_ending(dir, ".grd"), sorted(grids));
        EXPECT_EQ(files_ending(dir, ".hst"), sorted(tables));
        EXPECT_TRUE(point_files(dir).empty());
    }
}

// With -BOTH the first file is read as resistivity and the second as IP, and they are paired row
// by row. Each row holds 9 numbers: the seven geometry columns, then apparent resistivity and IP.
TEST(ObsMergeRun, ResistivityPlusIpPairsTheFiles) {
    testutil::TempDir dir;
    write_survey(dir, 'C');
    ASSERT_EQ(run(dir, {"out.dat", "res.obs", "ip.obs", "-BOTH"}).status, 0);
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    const Datum d = survey_blocks()[0][0];
    const auto v = numbers(l[1]);
    ASSERT_EQ(v.size(), 9u);
    // The first datum has n = 1, so its factor is pi 10 1 2 3 = 60 pi.
    EXPECT_NEAR(v[7], d.ores * PI * 60, 1e-4 * d.ores * PI * 60);
    EXPECT_NEAR(v[8], d.oip, 1e-4 * d.oip);
}

// Rows with p1 equal to p2 describe a single receiver pole, yet both current electrodes still
// enter the factor. In the first row, C1 at 0 and C2 at 25 lie 75 and 50 from the pole.
TEST(ObsMergeRun, DipoleSourceWithPoleReceiverUsesBothCurrentElectrodes) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("p.dat"), "pole receivers\n0 25 75 75 0.01\n0 25 100 100 0.02\n");
    const RunResult r = run(dir, {"out.dat", "p.dat"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    // Header plus the two configurations in the file.
    ASSERT_EQ(l.size(), 3u);
    // 2 pi / |1/75 - 1/50| = 2 pi 150; 2 pi / |1/100 - 1/75| = 2 pi 300.
    EXPECT_NEAR(numbers(l[1])[7], 0.01 * 2 * PI * 150, 1e-4);
    // This value is about 37.7, four times the first row's 9.42, so the absolute tolerance is
    // widened.
    EXPECT_NEAR(numbers(l[2])[7], 0.02 * 2 * PI * 300, 1e-3);
}

// In the first row C2 and P1 are both at 10, a zero distance, so its apparent resistivity is
// written as the missing value. The second row checks an ordinary value written beside it.
TEST(ObsMergeRun, CoincidentElectrodesGiveTheMissingValue) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("p.dat"), "t\n0 10 10 20 0.01\n0 10 30 40 0.01\n");
    ASSERT_EQ(run(dir, {"out.dat", "p.dat"}).status, 0);
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    ASSERT_EQ(l.size(), 3u);
    // One-input rows are 81 characters, so substr(66) is the last 15-character field, the apparent
    // resistivity.
    EXPECT_EQ(l[1].substr(66), "   -0.99999E+05");
    // Factor 2 pi / |1/30 - 1/40 - 1/20 + 1/30| = 2 pi 120 = 753.98; times 0.01 gives 7.5398.
    EXPECT_EQ(l[2].substr(66), "    0.75398E+01");
}

// Every detected error must give status 1 and its message on stdout or stderr as listed. It must
// leave neither the output file nor any point file behind.
TEST(ObsMergeRun, DetectedErrorsEndWithStatusOneAndNoOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file, content;
        std::string out_has, err_has;
    };
    // The line after the title holds the counts. With two numbers the source count is reported as
    // undecodable, with four numbers the format is, and three numbers are taken.
    const std::vector<Case> cases = {
        {"missing input", {"out.dat", "nofile.obs"}, "", "", " File does not exist : nofile.obs\n", ""},
        {"undecodable count line", {"out.dat", "bad.obs"}, "bad.obs", "title\n2 1\n",
         "  error decoding the number of sources for data file bad.obs", ""},
        {"four numbers on the first line", {"out.dat", "bad.obs"}, "bad.obs", "title\n1 2 3 4\n",
         "  error decoding the format for data file bad.obs", ""},
        {"too few blocks", {"out.dat", "bad.obs"}, "bad.obs", "title\n2 0 0\n0 10 1\n30 40 0.1 0.01\n",
         "  error decoding source locations :            2\n", ""},
        {"one configuration only", {"out.dat", "one.obs"}, "one.obs", "title\n1 0 0\n0 10 1\n30 40 0.1 0.01\n",
         " no data was read from the specified files\n", ""},
        {"-BOTH with one input", {"out.dat", "one.obs", "-BOTH"}, "one.obs", "title\n1 0 0\n0 10 1\n30 40 0.1 0.01\n",
         " the -BOTH flag needs two input files\n", ""},
        {"unreadable -M value", {"out.dat", "a", "b", "c", "d", "-M", "x", "1"}, "", "", "",
         " the two values after -M are not numbers: \"x\" \"1\"\n"},
        // A file that exists but cannot be read (reading this one at its
        // start fails): reported, not taken as an empty file.
        {"read error", {"out.dat", "/proc/self/mem", "x.obs"}, "x.obs", "title\n1 0 0\n0 10 1\n30 40 0.1 0.01\n",
         " error reading data file : /proc/self/mem after line 0\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The read-error case needs /proc/self/mem; where that file does not exist, the case is
        // skipped rather than failed.
        if (c.args[1] == "/proc/self/mem" && !std::filesystem::exists(c.args[1])) continue;
        testutil::TempDir dir;
        // Cases with no file name leave the directory empty, so the input they name is missing.
        if (!c.file.empty()) testutil::write_file(dir.file(c.file), c.content);
        const RunResult r = run(dir, c.args);
        EXPECT_EQ(r.status, 1);
        // An empty expected text means that stream is not checked for this case.
        if (!c.out_has.empty()) {
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        }
        if (!c.err_has.empty()) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.dat")));
        EXPECT_TRUE(point_files(dir).empty());
    }
}

TEST(ObsMergeRun, DetectedErrorExitsWithOne) {
    testutil::TempDir dir;
    EXPECT_EQ(run(dir, {"out.dat", "nofile.obs"}).status, 1);
}

// Command-line runs set NOPROMPT, so an existing output file is replaced with no overwrite
// question and its old content is gone.
TEST(ObsMergeRun, CommandLineOverwritesWithoutAsking) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    testutil::write_file(dir.file("out.dat"), "old");
    const RunResult r = run(dir, {"out.dat", "res.obs"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("overwrite"), std::string::npos);
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat"))).size(), 25u);
}

TEST(ObsMergeDialogue, HelpPromptsAndAnswers) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    // A single argument is ignored: the dialogue starts.
    const RunResult r = run(dir, {"ignored.dat"}, "res.obs\nres.pre\n\nout.dat\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The help text comes first, at offset 0 of stdout.
    EXPECT_EQ(r.out.rfind(" This program reads multiple UBC IP obs files and\n", 0), 0u);
    EXPECT_NE(r.out.find("   ObsMerge outfile in1.obs"), std::string::npos);
    // Answers come from stdin and are not echoed, so successive prompts sit on one line. After the
    // blank third name ends the inputs, the output prompt follows.
    EXPECT_NE(r.out.find(" enter name of input file  0 :  enter name of input file  1 :  enter name of input file  2 : \n"
                         " enter name of output file : "),
              std::string::npos)
        << r.out;
    // The lone argument is neither read nor written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ignored.dat")));
    // Two inputs were given, so the header has the two-input width of 126.
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat")))[0].size(), 126u);
}

// A fourth name fills every input slot, so no blank line is needed before the output name is asked
// for.
TEST(ObsMergeDialogue, FourNamesEndTheQuestions) {
    testutil::TempDir dir;
    write_survey(dir, 'B');
    const RunResult r = run(dir, {}, "res.obs\nres.pre\nip.obs\nip.pre\nout.dat\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of input file  3 : \n enter name of output file : "), std::string::npos);
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat")))[0].size(), 216u);
}

// A blank or missing first input name, or an output name of only spaces, stops the run with status
// 1 and exactly this stderr message.
TEST(ObsMergeDialogue, BlankNamesStopTheRun) {
    struct Case {
        const char* what;
        std::string input;
    };
    const Case cases[] = {
        {"blank first input name", "\n"},
        {"end of input at the first name", ""},
        {"blank output name", "res.obs\n\n   \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir, 'A');
        const RunResult r = run(dir, {}, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, " no file name supplied \n");
    }
}

TEST(ObsMergeDialogue, RefusedOverwriteAsksAgain) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    testutil::write_file(dir.file("old.dat"), "keep");
    // Answers: one input, a blank to end the inputs, the existing name refused with n, then the
    // same name again accepted with yes.
    const RunResult r = run(dir, {}, "res.obs\n\nold.dat\nn\nold.dat\nyes\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of output file :  that file already exists, overwrite [n] :  enter name of "
                         "output file :  that file already exists, overwrite [n] : "),
              std::string::npos)
        << r.out;
    // The answer yes let old.dat be overwritten with the 25-line result.
    EXPECT_EQ(lines(testutil::read_file(dir.file("old.dat"))).size(), 25u);

    testutil::write_file(dir.file("old.dat"), "keep");
    // Refusing and then giving a new name leaves the existing file untouched.
    const RunResult r2 = run(dir, {}, "res.obs\n\nold.dat\nn\nnew.dat\n");
    ASSERT_EQ(r2.status, 0);
    EXPECT_EQ(testutil::read_file(dir.file("old.dat")), "keep");
    EXPECT_EQ(lines(testutil::read_file(dir.file("new.dat"))).size(), 25u);
}

TEST(ObsMergeDialogue, LongNamesAreUsedWhole) {
    // Names of more than 80 characters: cut there they would name other
    // files (a missing input, or an output beside the one asked for).
    testutil::TempDir dir;
    write_survey(dir, 'A');
    // Both names pass 80 characters: 94 and 89 with their extensions.
    const std::string in = std::string(90, 'r') + ".obs", out = std::string(85, 'o') + ".dat";
    std::filesystem::copy_file(dir.file("res.obs"), dir.file(in));
    const RunResult r = run(dir, {}, in + "\n\n" + out + "\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines(testutil::read_file(dir.file(out))).size(), 25u);
    // The grid base name is the whole output name before its extension.
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(85, 'o') + "ors.grd")));
    // No output named by just the first 80 characters appears.
    EXPECT_FALSE(std::filesystem::exists(dir.file(out.substr(0, 80))));
}

// A missing input ends the dialogue at once with status 1. It is neither asked for again nor
// followed by the output question.
TEST(ObsMergeDialogue, MissingInputIsNotAskedAgain) {
    testutil::TempDir dir;
    const RunResult r = run(dir, {}, "nofile.obs\n\nout.dat\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" File does not exist : nofile.obs\n"), std::string::npos);
    EXPECT_EQ(r.out.find("enter name of output file"), std::string::npos);
}
