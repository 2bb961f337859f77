// obsmerge end to end: the built program run in a scratch directory on small
// surveys, its data file, grids, colour tables, console output and exit
// status.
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
#include "survey/geosoft_reader.hpp"
#include "testutil.hpp"

namespace {

using obsmerge_test::lines;
using obsmerge_test::run;
using obsmerge_test::RunResult;

const double PI = std::acos(-1.0);

std::vector<double> numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream s(line);
    for (double x; s >> x;) v.push_back(x);
    return v;
}

using testgrid::Grid;
using testgrid::read_grid;

// Files of the directory whose names end with the given text, sorted.
std::vector<std::string> files_ending(const testutil::TempDir& dir, const std::string& tail) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0) v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Point files left in the folder (tmpdat0000.tmp, ...).
std::vector<std::string> point_files(const testutil::TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("tmpdat", 0) == 0) v.push_back(e.path().filename().string());
    return v;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A dipole-dipole survey, a = 10: six sources, levels 1 to 4. Observed and
// modelled potentials are apparent resistivities divided by the closed-form
// factor pi a n (n+1) (n+2). No modelled IP value is whole: a whole fifth
// number on the first line would make a one-datum-per-line file look like
// source blocks.
struct Datum {
    int c1, c2, p1, p2, n;
    double ores, mres, sres, oip, mip, sip;
};

std::vector<std::vector<Datum>> survey_blocks(bool odd_levels_only = false, int sources = 6, int top_level = 4) {
    std::vector<std::vector<Datum>> blocks;
    for (int j = 0; j < sources; ++j) {
        std::vector<Datum> b;
        for (int n = 1; n <= top_level; n += odd_levels_only ? 2 : 1) {
            const double k = PI * 10 * n * (n + 1) * (n + 2);
            const double rho = 100.0 + 7.0 * j - 3.0 * n;
            const double mod = rho * (1.0 + 0.01 * (j - n));
            b.push_back({10 * j, 10 * j + 10, 10 * j + 10 + 10 * n, 10 * j + 20 + 10 * n, n, rho / k, mod / k,
                         0.05 * rho / k, 10.0 + j + 0.5 * n, 9.37 + j + 0.5 * n, 0.5});
        }
        blocks.push_back(b);
    }
    return blocks;
}

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

enum class Which { ObsRes, ModRes, ObsIp, ModIp };

std::string write_layout(char layout, Which w, bool odd_levels_only = false, int sources = 6, int top_level = 4) {
    const bool err = w == Which::ObsRes || w == Which::ObsIp;
    auto value = [&](const Datum& d) {
        switch (w) {
        case Which::ObsRes: return num(d.ores) + " " + num(d.sres);
        case Which::ModRes: return num(d.mres);
        case Which::ObsIp: return num(d.oip) + " " + num(d.sip);
        case Which::ModIp: return num(d.mip);
        }
        return std::string();
    };
    (void)err;
    const auto blocks = survey_blocks(odd_levels_only, sources, top_level);
    std::string s = "synthetic dipole-dipole survey\n";
    if (layout == 'A') s += std::to_string(blocks.size()) + " 1 1\n";
    for (const auto& b : blocks) {
        const Datum& f = b.front();
        if (layout == 'A') s += std::to_string(f.c1) + " " + std::to_string(f.c2) + " " + std::to_string(b.size()) + "\n";
        if (layout == 'B')
            s += std::to_string(f.c1) + " 0 " + std::to_string(f.c2) + " 0 " + std::to_string(b.size()) + "\n";
        for (const Datum& d : b) {
            if (layout == 'A') s += std::to_string(d.p1) + " " + std::to_string(d.p2) + " " + value(d) + "\n";
            if (layout == 'B')
                s += std::to_string(d.p1) + " 0 " + std::to_string(d.p2) + " 0 " + value(d) + "\n";
            if (layout == 'C')
                s += std::to_string(d.c1) + " " + std::to_string(d.c2) + " " + std::to_string(d.p1) + " " +
                     std::to_string(d.p2) + " " + value(d) + "\n";
        }
    }
    return s;
}

void write_survey(const testutil::TempDir& dir, char layout) {
    testutil::write_file(dir.file("res.obs"), write_layout(layout, Which::ObsRes));
    testutil::write_file(dir.file("res.pre"), write_layout(layout, Which::ModRes));
    testutil::write_file(dir.file("ip.obs"), write_layout(layout, Which::ObsIp));
    testutil::write_file(dir.file("ip.pre"), write_layout(layout, Which::ModIp));
}

const std::vector<std::string> FOUR = {"res.obs", "res.pre", "ip.obs", "ip.pre"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace

TEST(ObsMergeRun, FourInputsAgainstClosedForms) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    const RunResult r = run(dir, with({"out.dat"}, FOUR));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    ASSERT_EQ(l.size(), 25u);
    for (const auto& x : l) EXPECT_EQ(x.size(), 216u);
    std::size_t i = 1;
    for (const auto& b : survey_blocks()) {
        for (const Datum& d : b) {
            SCOPED_TRACE("row " + std::to_string(i));
            const auto v = numbers(l[i++]);
            ASSERT_EQ(v.size(), 17u);
            const double k = PI * 10 * d.n * (d.n + 1) * (d.n + 2);
            const double ores = d.ores * k, mres = d.mres * k;
            const double expected[] = {double(d.c1), double(d.c2), double(d.p1), double(d.p2),
                                       (d.c1 + d.c2 + d.p1 + d.p2) / 4.0, std::round((d.n + 1) * 5.0), double(d.n),
                                       ores, mres, (d.ores - d.mres) / d.ores * 100, (d.mres - d.ores) / d.sres,
                                       d.oip, d.mip, (d.oip - d.mip) / d.oip * 100, (d.mip - d.oip) / d.sip,
                                       d.ores - d.mres, d.oip - d.mip};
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
    std::size_t modres = 0;
    for (const auto& x : lines(r.out)) modres += x.rfind("  mod res: ", 0) == 0;
    EXPECT_EQ(modres, 24u);
    EXPECT_NE(r.out.find("  number of x cells : "), std::string::npos);
}

TEST(ObsMergeRun, SameSurveyInEveryLayoutGivesIdenticalFiles) {
    std::string data[3], grids[3];
    const char layouts[] = {'A', 'B', 'C'};
    for (int i = 0; i < 3; ++i) {
        testutil::TempDir dir;
        write_survey(dir, layouts[i]);
        const RunResult r = run(dir, with({"out.dat"}, FOUR));
        ASSERT_EQ(r.status, 0) << layouts[i] << r.out << r.err;
        data[i] = testutil::read_file(dir.file("out.dat"));
        for (const std::string& g : files_ending(dir, ".grd")) grids[i] += g + testutil::read_file(dir.file(g));
    }
    EXPECT_FALSE(data[0].empty());
    EXPECT_EQ(data[0], data[1]);
    EXPECT_EQ(data[0], data[2]);
    EXPECT_GT(grids[0].size(), 10u * 512u);
    EXPECT_EQ(grids[0], grids[1]);
    EXPECT_EQ(grids[0], grids[2]);
}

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
            if (code.size() == 3) tables.push_back("out" + code + ".hst");
        }
        EXPECT_EQ(files_ending(dir, ".grd"), sorted(grids));
        EXPECT_EQ(files_ending(dir, ".hst"), sorted(tables));
        EXPECT_TRUE(point_files(dir).empty());
    }
}

TEST(ObsMergeRun, ResistivityPlusIpPairsTheFiles) {
    testutil::TempDir dir;
    write_survey(dir, 'C');
    ASSERT_EQ(run(dir, {"out.dat", "res.obs", "ip.obs", "-BOTH"}).status, 0);
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    const Datum d = survey_blocks()[0][0];
    const auto v = numbers(l[1]);
    ASSERT_EQ(v.size(), 9u);
    EXPECT_NEAR(v[7], d.ores * PI * 60, 1e-4 * d.ores * PI * 60);
    EXPECT_NEAR(v[8], d.oip, 1e-4 * d.oip);
}

TEST(ObsMergeRun, DipoleSourceWithPoleReceiverUsesBothCurrentElectrodes) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("p.dat"), "pole receivers\n0 25 75 75 0.01\n0 25 100 100 0.02\n");
    const RunResult r = run(dir, {"out.dat", "p.dat"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    ASSERT_EQ(l.size(), 3u);
    // 2 pi / |1/75 - 1/50| = 2 pi 150; 2 pi / |1/100 - 1/75| = 2 pi 300.
    EXPECT_NEAR(numbers(l[1])[7], 0.01 * 2 * PI * 150, 1e-4);
    EXPECT_NEAR(numbers(l[2])[7], 0.02 * 2 * PI * 300, 1e-3);
}

TEST(ObsMergeRun, CoincidentElectrodesGiveTheMissingValue) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("p.dat"), "t\n0 10 10 20 0.01\n0 10 30 40 0.01\n");
    ASSERT_EQ(run(dir, {"out.dat", "p.dat"}).status, 0);
    const auto l = lines(testutil::read_file(dir.file("out.dat")));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1].substr(66), "   -0.99999E+05");
    EXPECT_EQ(l[2].substr(66), "    0.75398E+01");
}

TEST(ObsMergeRun, DetectedErrorsEndWithStatusOneAndNoOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file, content;
        std::string out_has, err_has;
    };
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
        if (c.args[1] == "/proc/self/mem" && !std::filesystem::exists(c.args[1])) continue;
        testutil::TempDir dir;
        if (!c.file.empty()) testutil::write_file(dir.file(c.file), c.content);
        const RunResult r = run(dir, c.args);
        EXPECT_EQ(r.status, 1);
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
    EXPECT_EQ(r.out.rfind(" This program reads multiple UBC IP obs files and\n", 0), 0u);
    EXPECT_NE(r.out.find("   ObsMerge outfile in1.obs"), std::string::npos);
    EXPECT_NE(r.out.find(" enter name of input file  0 :  enter name of input file  1 :  enter name of input file  2 : \n"
                         " enter name of output file : "),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("ignored.dat")));
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat")))[0].size(), 126u);
}

TEST(ObsMergeDialogue, FourNamesEndTheQuestions) {
    testutil::TempDir dir;
    write_survey(dir, 'B');
    const RunResult r = run(dir, {}, "res.obs\nres.pre\nip.obs\nip.pre\nout.dat\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of input file  3 : \n enter name of output file : "), std::string::npos);
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat")))[0].size(), 216u);
}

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
    const RunResult r = run(dir, {}, "res.obs\n\nold.dat\nn\nold.dat\nyes\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of output file :  that file already exists, overwrite [n] :  enter name of "
                         "output file :  that file already exists, overwrite [n] : "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lines(testutil::read_file(dir.file("old.dat"))).size(), 25u);

    testutil::write_file(dir.file("old.dat"), "keep");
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
    const std::string in = std::string(90, 'r') + ".obs", out = std::string(85, 'o') + ".dat";
    std::filesystem::copy_file(dir.file("res.obs"), dir.file(in));
    const RunResult r = run(dir, {}, in + "\n\n" + out + "\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines(testutil::read_file(dir.file(out))).size(), 25u);
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(85, 'o') + "ors.grd")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(out.substr(0, 80))));
}

TEST(ObsMergeDialogue, MissingInputIsNotAskedAgain) {
    testutil::TempDir dir;
    const RunResult r = run(dir, {}, "nofile.obs\n\nout.dat\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" File does not exist : nofile.obs\n"), std::string::npos);
    EXPECT_EQ(r.out.find("enter name of output file"), std::string::npos);
}

TEST(ObsMergeGrids, FramesAgainstClosedForms) {
    // Plot points 10 j + 10 + 5 n (j = 0..5, n = 1..4): 15 to 80; spacings
    // all 10: base cell 1, difference cell 2, radius 15. Depths (n + 1) 5:
    // 10 to 25; with Edwards scaling (0.2619 n + 0.167) 10: 4.289 to 12.143,
    // widened to 4.0 and 12.5 in half cells.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* code;
        double dx, dy, x0, y0;
        int nc, nr;
    };
    const std::vector<Case> cases = {
        {"base cell", {}, "ors", 1.0, 1.0, 15.0, -25.0, 66, 16},
        {"difference cell", {}, "ers", 2.0, 2.0, 15.0, -25.0, 34, 9},
        {"Z-score cell", {}, "zip", 2.0, 2.0, 15.0, -25.0, 34, 9},
        {"log grid", {}, "mlogrs", 1.0, 1.0, 15.0, -25.0, 66, 16},
        {"Edwards base cell", {"-E"}, "oip", 1.0, 0.5, 15.0, -12.5, 66, 18},
        {"Edwards difference cell", {"-E"}, "zrs", 2.0, 1.0, 15.0, -12.5, 34, 10},
        {"midpoint plot points", {"-G"}, "mrs", 1.0, 1.0, 15.0, -25.0, 66, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir, 'A');
        const RunResult r = run(dir, with(with({"out.dat"}, FOUR), c.options));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const Grid g = read_grid(dir.file(std::string("out") + c.code + ".grd"));
        EXPECT_EQ(g.order, 1);
        EXPECT_NEAR(g.dx, c.dx, 1e-6);
        EXPECT_NEAR(g.dy, c.dy, 1e-6);
        EXPECT_NEAR(g.x0, c.x0, 1e-5);
        EXPECT_NEAR(g.y0, c.y0, 1e-5);
        EXPECT_EQ(g.nc, c.nc);
        EXPECT_EQ(g.nr, c.nr);
        EXPECT_EQ(g.z.size(), static_cast<std::size_t>(c.nc) * static_cast<std::size_t>(c.nr));
        EXPECT_EQ(files_ending(dir, ".grd").size(), 10u);
        EXPECT_EQ(files_ending(dir, ".hst").size(), 8u);
        EXPECT_TRUE(point_files(dir).empty());
    }
}

TEST(ObsMergeGrids, ConsoleFrameLines) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    const RunResult r = run(dir, {"out.dat", "res.obs"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n \n  x range to output :    15.00000       80.00000    \n"
                         "  number of x cells :           66\n"
                         "  z range to output :   -25.00000      -10.00000    \n"
                         "  number of z cells :           16\n"),
              std::string::npos)
        << r.out;
}

TEST(ObsMergeGrids, DataNodesHoldTheData) {
    // Levels 1 and 3 only: plot points 15 + 10 k and depths 10 and 20 lie on
    // the nodes of the 1 m grids and of the 2 m difference grids alike.
    testutil::TempDir dir;
    testutil::write_file(dir.file("res.obs"), write_layout('A', Which::ObsRes, true));
    testutil::write_file(dir.file("res.pre"), write_layout('A', Which::ModRes, true));
    testutil::write_file(dir.file("ip.obs"), write_layout('A', Which::ObsIp, true));
    testutil::write_file(dir.file("ip.pre"), write_layout('A', Which::ModIp, true));
    const RunResult r = run(dir, with({"out.dat"}, FOUR));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, Grid> g;
    for (const char* code : {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip", "ologrs", "mlogrs"})
        g[code] = read_grid(dir.file(std::string("out") + code + ".grd"));
    EXPECT_EQ(g["ers"].dx, 2.0);
    EXPECT_EQ(g["ers"].x0, 15.0);
    EXPECT_EQ(g["ers"].y0, -20.0);
    for (const auto& b : survey_blocks(true)) {
        for (const Datum& d : b) {
            SCOPED_TRACE(std::to_string(d.c1) + " n=" + std::to_string(d.n));
            const double x = (d.c1 + d.c2 + d.p1 + d.p2) / 4.0, y = -(d.n + 1) * 5.0;
            const double k = PI * 10 * d.n * (d.n + 1) * (d.n + 2);
            // Potentials are written with 7 digits: 1e-6 relative, plus the
            // single-precision geometric factor.
            const double ores = d.ores * k, mres = d.mres * k;
            EXPECT_NEAR(g["ors"].at(x, y), ores, 2e-6 * ores);
            EXPECT_NEAR(g["mrs"].at(x, y), mres, 2e-6 * mres);
            EXPECT_NEAR(g["ologrs"].at(x, y), std::log10(ores), 1e-5);
            EXPECT_NEAR(g["mlogrs"].at(x, y), std::log10(mres), 1e-5);
            EXPECT_NEAR(g["ers"].at(x, y), (d.ores - d.mres) / d.ores * 100, 1e-3);
            EXPECT_NEAR(g["zrs"].at(x, y), (d.mres - d.ores) / d.sres, 1e-4);
            EXPECT_NEAR(g["oip"].at(x, y), d.oip, 1e-5 * d.oip);
            EXPECT_NEAR(g["mip"].at(x, y), d.mip, 1e-5 * d.mip);
            EXPECT_NEAR(g["eip"].at(x, y), (d.oip - d.mip) / d.oip * 100, 1e-3);
            EXPECT_NEAR(g["zip"].at(x, y), (d.mip - d.oip) / d.sip, 1e-4);
        }
    }
}

TEST(ObsMergeGrids, LongLineKeepsEveryDataNode) {
    // 2,000 sources, levels 1, 3 and 5: plot points 10 m apart along the
    // line and in depth, on the nodes of every grid, and a section deeper
    // than the search radius (15 m), so that the blanking runs. The 1 m grids
    // are about 20,000 columns wide: the rows of their search window (half
    // window 16) exceed the gridder's work area, and a window cut to fit it
    // (half window 8) would reach no neighbouring plot point and blank every
    // data node. Every grid keeps its data nodes.
    constexpr int kSources = 2000;
    testutil::TempDir dir;
    testutil::write_file(dir.file("res.obs"), write_layout('A', Which::ObsRes, true, kSources, 5));
    testutil::write_file(dir.file("res.pre"), write_layout('A', Which::ModRes, true, kSources, 5));
    testutil::write_file(dir.file("ip.obs"), write_layout('A', Which::ObsIp, true, kSources, 5));
    testutil::write_file(dir.file("ip.pre"), write_layout('A', Which::ModIp, true, kSources, 5));
    const RunResult r = run(dir, with({"out.dat"}, FOUR));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("not made"), std::string::npos);
    const std::string log = testutil::read_file(dir.file("minc.log"));
    EXPECT_NE(log.find(" half window             16.\r\n"), std::string::npos) << log.substr(0, 600);
    EXPECT_EQ(log.find("radius used"), std::string::npos);
    std::map<std::string, Grid> g;
    for (const char* code : {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip", "ologrs", "mlogrs"})
        g[code] = read_grid(dir.file(std::string("out") + code + ".grd"));
    EXPECT_GT(g["ors"].nc, 19000);
    EXPECT_EQ(files_ending(dir, ".hst").size(), 8u);
    int missing = 0;
    for (const auto& b : survey_blocks(true, kSources, 5)) {
        for (const Datum& d : b) {
            const double x = (d.c1 + d.c2 + d.p1 + d.p2) / 4.0, y = -(d.n + 1) * 5.0;
            for (const auto& [code, grid] : g) {
                const float v = grid.at(x, y);
                if (!(v > -1e30f)) ++missing;
            }
            const double ores = d.ores * PI * 10 * d.n * (d.n + 1) * (d.n + 2);
            EXPECT_NEAR(g["ors"].at(x, y), ores, 2e-6 * ores) << d.c1 << " n=" << d.n;
            EXPECT_NEAR(g["oip"].at(x, y), d.oip, 1e-5 * d.oip) << d.c1 << " n=" << d.n;
        }
    }
    EXPECT_EQ(missing, 0);
}

TEST(ObsMergeGrids, ColourTables) {
    testutil::TempDir dir;
    write_survey(dir, 'A');
    ASSERT_EQ(run(dir, with({"out.dat"}, FOUR)).status, 0);
    struct Case {
        const char* table;
        bool flat;
        float low, high;
    };
    const Case cases[] = {
        {"outers.hst", true, -10.0f, 10.0f}, {"outeip.hst", true, -10.0f, 10.0f}, {"outzrs.hst", true, -4.0f, 4.0f},
        {"outzip.hst", true, -4.0f, 4.0f},   {"outors.hst", false, 0, 0},         {"outmrs.hst", false, 0, 0},
        {"outoip.hst", false, 0, 0},         {"outmip.hst", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string b = testutil::read_file(dir.file(c.table));
        ASSERT_EQ(b.size(), 16394u);
        std::int16_t one;
        float lo, hi;
        std::memcpy(&one, b.data(), 2);
        std::memcpy(&lo, b.data() + 2, 4);
        std::memcpy(&hi, b.data() + 6, 4);
        std::vector<std::int32_t> e(4096);
        std::memcpy(e.data(), b.data() + 10, 4096 * 4);
        EXPECT_EQ(one, 1);
        if (c.flat) {
            EXPECT_EQ(lo, c.low);
            EXPECT_EQ(hi, c.high);
            EXPECT_EQ(std::count(e.begin(), e.end(), 1), 4096);
        } else {
            // The range lies within the grid's values; entries rise from 0 to 4096.
            const Grid g = read_grid(dir.file(std::string(c.table).substr(0, 6) + ".grd"));
            float gmin = 1e30f, gmax = -1e30f;
            for (float v : g.z)
                if (v > -1e30f) gmin = std::min(gmin, v), gmax = std::max(gmax, v);
            EXPECT_LT(lo, hi);
            EXPECT_GE(lo, gmin);
            EXPECT_LE(hi, gmax);
            EXPECT_EQ(e[0], 0);
            EXPECT_EQ(e[4095], 4096);
            EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
        }
    }
}

TEST(ObsMergeGrids, GridThatCannotBeMadeIsNamedAndTheRunEndsWithOne) {
    // Observed data without an error column: no Z score anywhere, so the
    // Z-score grid cannot be made; the other grids are.
    testutil::TempDir dir;
    testutil::write_file(dir.file("obs.dat"), write_layout('A', Which::ModRes));
    testutil::write_file(dir.file("mod.dat"), write_layout('A', Which::ModRes));
    testutil::write_file(dir.file("outzrs.hst"), "left from an earlier run");
    const RunResult r = run(dir, {"out.dat", "obs.dat", "mod.dat"});
    EXPECT_EQ(r.status, 1);
    // No usable point: the gridder's status is negative (its value is the
    // gridder's own).
    const std::size_t at = r.out.find(" grid not made (gridder status -");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find(')', at), 15), ") : outzrs.grd\n") << r.out;
    EXPECT_NE(r.out.find(" not every grid was made\n"), std::string::npos) << r.out;
    EXPECT_EQ(files_ending(dir, ".grd"),
              sorted({"outors.grd", "outmrs.grd", "outers.grd", "outologrs.grd", "outmlogrs.grd"}));
    // The table of the grid not made: a file of its name stays as it was.
    EXPECT_EQ(files_ending(dir, ".hst"), sorted({"outors.hst", "outmrs.hst", "outers.hst", "outzrs.hst"}));
    EXPECT_EQ(testutil::read_file(dir.file("outzrs.hst")), "left from an earlier run");
    EXPECT_EQ(lines(testutil::read_file(dir.file("out.dat"))).size(), 25u);
    EXPECT_TRUE(point_files(dir).empty());
}
