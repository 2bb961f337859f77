// ipmslice end to end: the built program run in a scratch directory on small
// models; its names, run log, console, XYZ file, grids, clip band, profile
// files and exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "survey/geosoft_reader.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;
using testgrid::read_grid;

using apptest::lines;

RunResult run_ipmslice(const testutil::TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "") {
    return apptest::run(apptest::program_path("ipmslice"), dir, args, input);
}

struct Station {
    float stn, e, n, top;
};

struct Cell {
    float res, rerr, ip, iperr;
};

const std::vector<float> DEPTHS{0, 20, 50, 100, 150, 200};

Cell default_cell(const Station& s, float depth) {
    return {50.0f + s.stn / 10.0f + depth, 5.0f, 10.0f + depth / 20.0f, 1.0f};
}

// A model file: a title line, then for every station one cell per depth.
std::string model(const std::vector<Station>& st, const std::function<Cell(const Station&, float)>& value = default_cell,
                  const std::vector<float>& depths = DEPTHS) {
    std::string s = "! test model\n   Stn    GridE   GridN   Elev\n";
    for (const Station& t : st) {
        for (float d : depths) {
            const Cell c = value(t, d);
            char b[300];
            std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f 0 0 0 0 0 0 %g %g %g %g\n", t.stn, t.e, t.n, t.top - d,
                          c.res, c.rerr, c.ip, c.iperr);
            s += b;
        }
    }
    return s;
}

// Stations 0 to 1000 every 50, equal to their eastings (no profile pass),
// tops falling from 100 to 90.
std::vector<Station> flat_line(float top_drop = 10.0f) {
    std::vector<Station> st;
    for (int i = 0; i <= 20; ++i)
        st.push_back({50.0f * i, 50.0f * i, 5000.0f, 100.0f - top_drop * static_cast<float>(i) / 20.0f});
    return st;
}

// A straight line of 21 stations from (e0, n0) to (e1, n1), stations 0 to
// 1000, tops falling from 100 to 90.
std::vector<Station> line(float e0, float n0, float e1, float n1) {
    std::vector<Station> st;
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        st.push_back({50.0f * i, e0 + t * (e1 - e0), n0 + t * (n1 - n0), 100.0f - 10.0f * t});
    }
    return st;
}

using apptest::has_line;

std::vector<std::string> files(const testutil::TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!e.is_regular_file()) continue;
        const std::string n = std::filesystem::relative(e.path(), dir.path()).string();
        if (!apptest::harness_file(n)) v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

const char* const SUFFIXES[] = {"rs_inv.grd", "logres_inv.grd", "ip_inv.grd", "rs_err.grd", "ip_err.grd"};

const std::string COMPLETE = "  ipmslice complete\n";

}  // namespace

TEST(IpmSlice, CommandLineNames) {
    struct Case {
        const char* input_file;
        std::vector<std::string> args;
        const char* stem;  // of the output files
        const char* log;
    };
    const Case cases[] = {
        {"line1.ipm", {"line1.ipm", "-S50", "-C100"}, "line1", "line1.log"},
        {"line1.ipm", {"line1"}, "line1", "line1.log"},
        {"model.dat.ipm", {"model.dat"}, "model", "model.log"},
        {"LINE2.IPM", {"LINE2.IPM"}, "LINE2", "LINE2.log"},
        {"dir.v1/line1.ipm", {"dir.v1/line1"}, "dir.v1/line1", "dir.v1/line1.log"},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        std::filesystem::create_directories(std::filesystem::path(dir.file(c.input_file)).parent_path());
        testutil::write_file(dir.file(c.input_file), model(flat_line()));
        const RunResult r = run_ipmslice(dir, c.args);
        EXPECT_EQ(r.status, 0) << c.input_file << r.out << r.err;
        std::vector<std::string> expect{c.input_file, c.log, std::string(c.stem) + ".xyz", "minc.log"};
        if (std::string(c.stem).find('/') != std::string::npos) expect.back() = std::string(c.stem) + "ip_err_minc.log";
        for (const char* s : SUFFIXES) {
            expect.push_back(std::string(c.stem) + s);
            if (std::string(c.stem).find('/') != std::string::npos && std::string(s) != "ip_err.grd")
                expect.push_back(std::string(c.stem) + std::string(s).substr(0, std::string(s).size() - 4) +
                                 "_minc.log");
        }
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(files(dir), expect) << c.input_file;
        EXPECT_EQ(testutil::read_file(dir.file(c.log)), COMPLETE) << c.input_file;
    }
}

TEST(IpmSlice, DetectedErrorsEndWithStatusOneAndTheirLog) {
    struct Case {
        const char* what;
        std::string text;  // model.ipm; empty: no file
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> messages;
        const char* log;
        const char* log_line;
    };
    std::string late12 = model(flat_line());
    late12 += "1050 1050 5000 80 7 8 9 10 100 5 10 1 end\n";
    const Case cases[] = {
        {"missing file", "", {"nofile.ipm"}, "", {"  The specified data file does not exist"}, "nofile.log",
         "  The specified data file does not exist"},
        {"blank input name", "", {}, "\n", {" enter name of Zonge input model file (*.ipm):   no file name supplied "},
         ".log", "  no file name supplied "},
        {"single station", model({{0, 0, 5000, 100}}), {"model.ipm"}, "", {"  range selected is invalid"},
         "model.log", "  range selected is invalid"},
        {"depth option above the tops leaves no depth range", model(flat_line()), {"model", "-Z-200"}, "",
         {"  range selected is invalid"}, "model.log",
         "  range selected is invalid"},
        {"12-value line after 14-value lines", late12, {"model.ipm"}, "",
         {"  error reading mesh definition file",
          "  line 129 of model.ipm does not fit the 14-value layout of the first data line"},
         "model.log", "  error reading mesh definition file"},
        {"no data lines", "! only\nStn\n", {"model.ipm"}, "",
         {"  error reading mesh definition file", "  no data lines in model.ipm"}, "model.log",
         "  error reading mesh definition file"},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        if (!c.text.empty()) testutil::write_file(dir.file("model.ipm"), c.text);
        const RunResult r = run_ipmslice(dir, c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.what;
        for (const auto& m : c.messages) EXPECT_TRUE(has_line(r, m)) << c.what << ": " << m << "\n" << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.log)), std::string(c.log_line) + "\n") << c.what;
        for (const auto& f : files(dir))
            EXPECT_TRUE(f == "model.ipm" || f == c.log) << c.what << ": " << f;
    }
}

TEST(IpmSlice, DetectedErrorShownWhenItsRunLogCannotBeMade) {
    // The log would go beside the input, in a directory that does not exist.
    testutil::TempDir dir;
    const RunResult r = run_ipmslice(dir, {"nodir/line1.ipm"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r, "  The specified data file does not exist")) << r.out;
    EXPECT_NE(r.out.find("nodir/line1.log"), std::string::npos) << r.out;
}

TEST(IpmSlice, RunTimeErrorsEndWithoutLog) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> args;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"option without its number", model(flat_line()), {"model.ipm", "-L"}, "-L"},
        {"malformed number", model(flat_line()), {"model.ipm", "-S1x"}, "-S1x"},
        {"decimal comma: two values in one argument", model(flat_line()), {"model.ipm", "-C4,5"}, "-C4,5"},
        {"short data line", model(flat_line()) + "1050 1050 5000 80 1 2 3\n", {"model.ipm"},
         "line 129 of model.ipm holds fewer values than the 14-value layout needs"},
        {"first data line of 12 numbers", "0 0 5000 100 0 0 0 0 100 5 10 1\n", {"model.ipm"},
         "line 1 of model.ipm holds fewer values"},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("model.ipm"), c.text);
        const RunResult r = run_ipmslice(dir, c.args);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("model.log"))) << c.what;
    }
}

TEST(IpmSlice, ClipStopWritesNoLog) {
    testutil::TempDir dir;
    // Two stations with a zero clip distance: the band has two edges.
    testutil::write_file(dir.file("model.ipm"), model({{0, 0, 5000, 100}, {50, 50, 5000, 90}}));
    const RunResult r = run_ipmslice(dir, {"model.ipm", "-C0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r, " The topo could not be converted to a simple closed polygon")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("model.log")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("model.xyz")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("modelrs_inv.grd")));
}

TEST(IpmSlice, AFailedRunNeverLeavesAnEarlierRunsCompleteLog) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> args;
        std::string limits;  // no file may grow: the XYZ file cannot be written
    };
    const Case cases[] = {
        {"a model that cannot be read", model(flat_line()) + "1050 1050 5000 80 1 2 3\n", {"model.ipm"}, ""},
        {"the clip band", model({{0, 0, 5000, 100}, {50, 50, 5000, 90}}), {"model.ipm", "-C0"}, ""},
        {"an XYZ file that cannot be made", model(flat_line()), {"model.ipm"}, "trap '' XFSZ; ulimit -f 0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("model.ipm"), c.text);
        testutil::write_file(dir.file("model.log"), " ipmslice complete\n");
        const RunResult r = apptest::run(apptest::program_path("ipmslice"), dir, c.args, "", c.limits);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(apptest::contains(testutil::read_file(dir.file("model.log")), "complete"));
    }
}

TEST(IpmSlice, AnEarlierLogTheUserCouldNotWriteIsRefusedAndKept) {
    // Another user's read-only log in a folder anyone may write: the run,
    // as an ordinary user, is refused before anything is made and the log
    // stays (a superuser runs the program as an ordinary user for this).
    const apptest::AsOrdinaryUser user(apptest::program_path("ipmslice"));
    if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
    testutil::TempDir dir(user.parent());
    testutil::write_file(dir.file("model.ipm"), model(flat_line()));
    testutil::write_file(dir.file("model.log"), " ipmslice complete\n");
    namespace fs = std::filesystem;
    fs::permissions(dir.file("model.log"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);
    const RunResult r = user.run(dir, {"model.ipm"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r, " cannot write output file : model.log")) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(dir.file("model.log")), " ipmslice complete\n");
    EXPECT_EQ(apptest::names_in(dir), (std::vector<std::string>{"model.ipm", "model.log"}));
}

TEST(IpmSlice, DialogueNamesAndCellSizes) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("line1.ipm"), model(flat_line()));
    testutil::write_file(dir.file("res.xyz"), "old");
    // Overwrite refused once, then accepted; x range kept, x cell 10, z
    // range -100 to 100, z cell 5.
    const RunResult r = run_ipmslice(dir, {}, "line1.ipm\nres.xyz\nn\nres.xyz\ny\n\n10\n-100,100\n5\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter name of output file :  that file already exists, overwrite [n] : "
                         " \n enter name of output file :  that file already exists, overwrite [n] : "
                         " \n enter desired x range [      0.00,   1000.00] :  enter desired x cell size [     10.00] : "
                         " \n enter desired z range [   -110.00,    100.00] :  enter desired z cell size [     10.00] : "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(testutil::read_file(dir.file("line1.log")), COMPLETE);
    const testgrid::Grid g = read_grid(dir.file("resrs_inv.grd"));
    EXPECT_EQ(g.nc, 101);
    EXPECT_EQ(g.nr, 41);
    EXPECT_DOUBLE_EQ(g.dx, 10.0);
    EXPECT_DOUBLE_EQ(g.dy, 5.0);
    EXPECT_DOUBLE_EQ(g.y0, -100.0);
    EXPECT_NE(testutil::read_file(dir.file("res.xyz")), "old");

    // An end before the output name is typed still writes the log.
    testutil::TempDir d2;
    testutil::write_file(d2.file("line1.ipm"), model(flat_line()));
    const RunResult r2 = run_ipmslice(d2, {}, "line1\n\n");
    EXPECT_EQ(r2.status, 1);
    EXPECT_EQ(testutil::read_file(d2.file("line1.log")), "  no file name supplied \n");

    // Answers that do not decode.
    for (const auto& [answers, message] : std::vector<std::pair<std::string, std::string>>{
             {"line1\nout\n5\n", "  error decoding limits "},
             {"line1\nout\n\nabc\n", "  error decoding cell size "},
             {"line1\nout\n\n0\n", "  error decoding cell size "},
             {"line1\nout\n\n\n100,-100\n", "  range selected is invalid"}}) {
        const RunResult e = run_ipmslice(d2, {}, answers);
        EXPECT_EQ(e.status, 1) << answers;
        EXPECT_TRUE(has_line(e, message) || e.out.find(message + "\n") != std::string::npos) << answers << e.out;
    }
}

// A cell size typed so small that a grid's columns cannot be counted (the
// sample's 1,000 m at 1E-30 m): no grid is made, each says so in its turn
// (the section's five and the profile's five), and the run ends with the
// closing line, status 1, in its log too. The XYZ file and the profile's
// files are made; no grid, no work file.
TEST(IpmSlice, AGridWhoseSizeCannotBeRepresentedIsNotMade) {
    testutil::TempDir dir;
    apptest::copy_samples(dir, {"ipm/line1.ipm"});
    const RunResult r = run_ipmslice(dir, {}, "line1.ipm\nout\n\n1E-30\n\n\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> said;
    for (const std::string& l : lines(r.out))
        if (l.find("grid not made") != std::string::npos) said.push_back(l);
    std::vector<std::string> expected;
    for (const char* prefix : {"", "P"})
        for (const char* grid : {"rs_inv", "logres_inv", "ip_inv", "rs_err", "ip_err"})
            expected.push_back("  grid not made, its size cannot be represented : out" + std::string(prefix) + grid +
                               ".grd");
    EXPECT_EQ(said, expected) << r.out;
    ASSERT_FALSE(lines(r.out).empty());
    EXPECT_EQ(lines(r.out).back(), "  not every grid was made");
    EXPECT_EQ(testutil::read_file(dir.file("line1.log")), "  not every grid was made\n");
    EXPECT_EQ(apptest::names_in(dir),
              (std::vector<std::string>{"line1.ipm", "line1.log", "out.crd", "out.xyz", "out_baseline.dat"}));
}

TEST(IpmSlice, WindowFromOptions) {
    struct Case {
        std::vector<std::string> opts;
        const char* x_line;
        const char* z_line;
    };
    // Elevations 0 to 500, lowest top 480; stations 0 to 1000 (cells of 10).
    const Case cases[] = {
        {{}, " x mesh range :       0.00   1000.00", " z mesh range :       0.00    500.00"},
        {{"-Z300"}, nullptr, " z mesh range :     180.00    500.00"},
        {{"-Z600"}, nullptr, " z mesh range :       0.00    500.00"},
        {{"-L200", "-R800"}, "  x range to output :    200.0000       800.0000    ", nullptr},
        {{"-L1200"}, "  x range to output :   0.0000000E+00   1000.000    ", nullptr},
        {{"-L900", "-R800"}, "  x range to output :    900.0000       1000.000    ", nullptr},
        {{"-L3", "-R997"}, "  x range to output :   0.0000000E+00   1000.000    ", nullptr},
    };
    std::vector<Station> st = flat_line(20.0f);
    for (Station& s : st) s.top += 400.0f;  // tops 500 to 480
    const auto value = [](const Station& s, float) { return default_cell(s, 0); };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("m.ipm"), model(st, value, {0, 200, 480}));
        std::vector<std::string> args{"m.ipm"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        const RunResult r = run_ipmslice(dir, args);
        EXPECT_EQ(r.status, 0) << r.out;
        if (c.x_line) {
            EXPECT_TRUE(has_line(r, c.x_line)) << c.x_line << "\n" << r.out;
        }
        if (c.z_line) {
            EXPECT_TRUE(has_line(r, c.z_line)) << c.z_line << "\n" << r.out;
        }
    }
}

TEST(IpmSlice, GridFrameAndValues) {
    // Stations 0 to 1000 (dizazo 100, cells 10), elevations -200 to 100.
    testutil::TempDir dir;
    std::vector<Station> st = flat_line(0.0f);
    const auto value = [](const Station& s, float d) {
        // Chargeability exactly 0 and errors of 100 percent (1.0 after the
        // normalisation) are data; resistivity 0 has no logarithm.
        return Cell{s.stn == 500.0f ? 0.0f : 10.0f, 100.0f, 0.0f, 2.0f + 0 * d};
    };
    testutil::write_file(dir.file("m.ipm"), model(st, value, {0, 100, 300}));
    // A file of the first point-file name belongs to someone else.
    testutil::write_file(dir.file("~tmpipm0000.tmp"), "not ours");
    const RunResult r = run_ipmslice(dir, {"m.ipm"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r, "  number of x cells :          101"));
    EXPECT_TRUE(has_line(r, "  number of z cells :           31"));
    EXPECT_NE(r.out.find("  gridding log resistivity \n \n  minimum data value :   -99999.00    \n"
                         "  maximum data value :    1.000000    \n"),
              std::string::npos)
        << r.out;
    for (const char* s : SUFFIXES) {
        const testgrid::Grid g = read_grid(dir.file(std::string("m") + s));
        ASSERT_EQ(g.nc, 101) << s;
        ASSERT_EQ(g.nr, 31) << s;
        EXPECT_EQ(g.order, 1);
        EXPECT_DOUBLE_EQ(g.x0, 0.0);
        EXPECT_DOUBLE_EQ(g.y0, -200.0);
        // A node at a cell away from the zero-resistivity station.
        const float v = g.at(200.0, 0.0);
        const std::string name(s);
        if (name == "rs_inv.grd") {
            EXPECT_NEAR(v, 10.0f, 1e-3f);
        }
        if (name == "logres_inv.grd") {
            EXPECT_NEAR(v, 1.0f, 1e-4f);
            for (float z : g.z) EXPECT_TRUE(z == -1.0e32f || z > -10.0f) << z;
        }
        if (name == "ip_inv.grd") {
            EXPECT_NEAR(v, 0.0f, 1e-5f);
        }
        if (name == "rs_err.grd" || name == "ip_err.grd") {
            EXPECT_NEAR(v, 1.0f, 1e-5f) << name;
        }
    }
    // The point file is gone; the file that was there is untouched.
    for (const auto& f : files(dir)) {
        if (f != "~tmpipm0000.tmp") {
            EXPECT_EQ(f.find("~tmpipm"), std::string::npos) << f;
        }
    }
    EXPECT_EQ(testutil::read_file(dir.file("~tmpipm0000.tmp")), "not ours");
}

TEST(IpmSlice, ClipBandBlanksAboveTheTopsAndBelowTheDistance) {
    testutil::TempDir dir;
    std::vector<Station> st = flat_line();
    for (Station& s : st) s.top += 200.0f;  // tops falling from 300 at station 0 to 290 at 1000
    testutil::write_file(dir.file("m.ipm"), model(st, default_cell, {0, 50, 100, 150, 200, 250}));
    const RunResult r = run_ipmslice(dir, {"m.ipm", "-C100"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has_line(r, " z mesh range :     190.00    300.00")) << r.out;
    const testgrid::Grid g = read_grid(dir.file("mrs_inv.grd"));
    EXPECT_DOUBLE_EQ(g.y0, 190.0);         // lowest top 290 less 100
    EXPECT_EQ(g.at(500, 300), -1.0e32f);   // above the top (295)
    EXPECT_NE(g.at(500, 290), -1.0e32f);   // inside
    EXPECT_NE(g.at(500, 200), -1.0e32f);   // inside (bottom 195)
    EXPECT_EQ(g.at(500, 190), -1.0e32f);   // below the band

    // Tops all within 1.0: no band; the window reaches the distance below the highest cell.
    testutil::TempDir flat;
    std::vector<Station> fst = flat_line(0.5f);
    for (Station& s : fst) s.top += 200.0f;
    testutil::write_file(flat.file("m.ipm"), model(fst, default_cell, {0, 50, 100, 150, 200, 250}));
    const RunResult f = run_ipmslice(flat, {"m.ipm", "-C120"});
    ASSERT_EQ(f.status, 0) << f.out;
    EXPECT_TRUE(has_line(f, " z mesh range :     180.00    300.00")) << f.out;
    const testgrid::Grid h = read_grid(flat.file("mrs_inv.grd"));
    EXPECT_NE(h.at(500, 290), -1.0e32f);
    EXPECT_NE(h.at(500, 180), -1.0e32f);
}

TEST(IpmSlice, ProfilePass) {
    struct Case {
        const char* what;
        std::vector<Station> st;
        const char* prefix;  // nullptr: no profile pass
        double x0;
        int nc;
        bool crd;
    };
    const Case cases[] = {
        {"stations equal the eastings", flat_line(), nullptr, 0, 0, false},
        {"north-south", line(1000, 5000, 1000, 5800), "N", 5000, 81, false},
        {"east to west", line(1800, 5000, 1000, 5000), "E", 1000, 81, false},
        {"oblique", line(1000, 5000, 1600, 5800), "P", 0, 101, true},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("m.ipm"), model(c.st));
        const RunResult r = run_ipmslice(dir, {"m.ipm", "-C150"});
        ASSERT_EQ(r.status, 0) << c.what << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("m.log")), COMPLETE);
        EXPECT_EQ(std::filesystem::exists(dir.file("m.crd")), c.crd) << c.what;
        EXPECT_EQ(std::filesystem::exists(dir.file("m_baseline.dat")), c.prefix != nullptr) << c.what;
        EXPECT_EQ(has_line(r, "  processing profile grids"), c.prefix != nullptr) << c.what;
        if (!c.prefix) continue;
        const auto base = lines(testutil::read_file(dir.file("m_baseline.dat")));
        ASSERT_EQ(base.size(), 22u) << c.what;
        EXPECT_EQ(base[0], "Station,X,Y,Z");
        for (const char* s : SUFFIXES) {
            const testgrid::Grid g = read_grid(dir.file(std::string("m") + c.prefix + s));
            EXPECT_EQ(g.nc, c.nc) << c.what << s;
            EXPECT_DOUBLE_EQ(g.x0, c.x0) << c.what << s;
            // The band follows the profile coordinate: the node under the
            // middle station just below its top is inside it.
            const double mid = c.x0 + (c.nc - 1) * g.dx / 2;
            EXPECT_NE(g.at(mid, 90), -1.0e32f) << c.what << s;
            EXPECT_EQ(g.at(mid, -60), -1.0e32f) << c.what << s;  // 5 below the band
            EXPECT_DOUBLE_EQ(g.y0, -110.0) << c.what << s;  // the model's lowest cell: 150 is not below 100
        }
    }
}

TEST(IpmSlice, TwelveValueLayout) {
    testutil::TempDir dir;
    std::string text = "Stn\n";
    for (int i = 0; i <= 10; ++i)
        for (int d : {0, 50, 100}) {
            char b[200];
            std::snprintf(b, sizeof b, "%d %d 5000 %d 0 0 0 0 %d 5 12 1 %s\n", 100 * i, 100 * i, 100 - d, 100 + d,
                          i == 0 && d == 0 ? "end" : "");
            text += b;
        }
    testutil::write_file(dir.file("m.ipm"), text);
    const RunResult r = run_ipmslice(dir, {"m.ipm"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto xyz = lines(testutil::read_file(dir.file("m.xyz")));
    ASSERT_EQ(xyz.size(), 34u);
    EXPECT_EQ(xyz[2], "             0.0             0.0          5000.0      50.00  0.150000E+03  0.217609E+01"
                      "  0.120000E+02  0.500000E-01  0.833333E-01");
}

TEST(IpmSlice, SearchRadiusAndCellsFromTheSpacing) {
    struct Case {
        std::vector<std::string> opts;
        const char* radius;  // as the gridding log shows it
    };
    // Smallest station spacing 25 (dizazo 50): cells 5.0, radius 112.5.
    const Case cases[] = {
        {{}, " search radius       112.500"},
        {{"-S-5"}, " search radius       112.500"},
        {{"-S0"}, " search radius         0.000"},
        {{"-S40"}, " search radius        40.000"},
    };
    std::vector<Station> st;
    for (int i = 0; i <= 8; ++i) st.push_back({25.0f * i, 25.0f * i, 5000.0f, 100.0f});
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("m.ipm"), model(st));
        std::vector<std::string> args{"m.ipm"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        const RunResult r = run_ipmslice(dir, args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(has_line(r, " dizazo       :      50.00")) << r.out;
        const std::string log = testutil::read_file(dir.file("minc.log"));
        EXPECT_NE(log.find(c.radius), std::string::npos) << log;
        const testgrid::Grid g = read_grid(dir.file("mrs_inv.grd"));
        EXPECT_DOUBLE_EQ(g.dx, 5.0);
        EXPECT_DOUBLE_EQ(g.dy, 5.0);
    }
}

TEST(IpmSlice, DepthRangeWidenedToWholeCells) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("m.ipm"), model(flat_line()));
    // z range -103.7 to 96.2 with cells of 10: -110 to 100, 22 rows.
    const RunResult r = run_ipmslice(dir, {}, "m\nout.xyz\n\n\n-103.7 96.2\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const testgrid::Grid g = read_grid(dir.file("outrs_inv.grd"));
    EXPECT_DOUBLE_EQ(g.y0, -110.0);
    EXPECT_EQ(g.nr, 22);
    EXPECT_TRUE(has_line(r, "  z range to output :   -110.0000       100.0000    ")) << r.out;
}

TEST(IpmSlice, ANameTypedForTheModelIsAnInputNeverItsRunLog) {
    // "m.log" names the model m.log.ipm, whose run log would be m.log: the
    // name typed is an input of the run as well as the file opened, so the
    // user's m.log stays as it was, whether the model is missing (the
    // message then goes to the console only) or there (the run is refused).
    struct Case {
        const char* what;
        bool model;
        std::vector<std::string> args;
        std::string answers;
        const char* message;
    };
    const Case cases[] = {
        {"missing model", false, {"m.log"}, "", "  The specified data file does not exist"},
        {"missing model, dialogue", false, {}, "m.log\n", "  The specified data file does not exist"},
        {"model there", true, {"m.log"}, "", " the output file must differ from the input files : m.log"},
        {"model there, dialogue", true, {}, "m.log\nout.xyz\n",
         " the output file must differ from the input files : m.log"},
    };
    const std::string notes = "the user's notes\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("m.log"), notes);
        std::vector<std::string> expect{"m.log"};
        if (c.model) {
            testutil::write_file(dir.file("m.log.ipm"), model(flat_line()));
            expect.push_back("m.log.ipm");
        }
        const RunResult r = run_ipmslice(dir, c.args, c.answers);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out, c.message)) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("m.log")), notes);
        EXPECT_EQ(files(dir), expect);
    }
}

TEST(IpmSlice, AClipBandThatCannotBeMadeInEitherPassLeavesNoRunLog) {
    // With a zero clip distance the band's lower side retraces its upper
    // side: two stations leave it two edges. In the second case the first
    // pass's band has four, but two stations share an easting along the
    // east-west profile, so the band rebuilt along it has two. Either way the
    // run ends with status 1, and an earlier run's log is gone.
    struct Case {
        const char* what;
        std::vector<Station> st;
        std::vector<std::string> lines;  // said on the console
    };
    const Case cases[] = {
        {"the section pass", {{0, 0, 5000, 100}, {50, 50, 5000, 90}},
         {" The topo could not be converted to a simple closed polygon"}},
        {"the profile pass", {{0, 1000, 5000, 100}, {50, 1000, 5000, 100}, {100, 1100, 5000, 90}},
         {" The topo could not be converted to a simple closed polygon",
          "  the clip band along the profile has fewer than three edges"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("model.ipm"), model(c.st));
        testutil::write_file(dir.file("model.log"), " ipmslice complete\n");
        const RunResult r = run_ipmslice(dir, {"model.ipm", "-C0"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(r, l)) << l << "\n" << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("model.log")));
        EXPECT_TRUE(std::filesystem::exists(dir.file("model.xyz")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("model_baseline.dat")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("modelErs_inv.grd")));
    }
}

TEST(IpmSlice, ADamagedModelIsReportedWhenTheEarlierLogCannotBeRemoved) {
    // A model cut in the middle of its last line, beside an earlier run's
    // log that the user may write but not remove: in a folder the user may
    // not change, and in a shared sticky folder where the log is another
    // user's. The model's diagnostic and its status are the run's end; the
    // log that stays is said after it and keeps what it held. Run as an
    // ordinary user (a superuser may remove anything).
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        fs::perms folder;
        bool needs_another_user;
    };
    const Case cases[] = {
        {"a folder the user may not change",
         fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
             fs::perms::others_read | fs::perms::others_exec,
         false},
        {"a sticky folder anyone may write", fs::perms::all | fs::perms::sticky_bit, true},
    };
    std::string text = model(flat_line());
    text.resize(text.rfind('\n', text.size() - 2) + 30);  // line 128 cut after 30 characters
    const std::string earlier = " ipmslice complete\n";
    testutil::RowsNotRun not_run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_another_user && ::geteuid() != 0) {  // the log would be the user's own
            not_run.add(c.what, "only root makes another user's log");
            continue;
        }
        const apptest::AsOrdinaryUser user(apptest::program_path("ipmslice"));
        if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
        testutil::TempDir dir(user.parent());
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        const std::string sub = dir.file("line");
        fs::create_directory(sub);
        testutil::write_file(sub + "/model.ipm", text);
        testutil::write_file(sub + "/model.log", earlier);
        fs::permissions(sub + "/model.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                fs::perms::group_write | fs::perms::others_read |
                                                fs::perms::others_write);
        fs::permissions(sub, c.folder);
        const RunResult r = user.run(dir, {"line/model.ipm"});
        fs::permissions(sub, fs::perms::owner_all);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, "ipmslice: line 128 of line/model.ipm holds fewer values than the 14-value layout needs\n");
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(lines(r.out).back(), " cannot remove the earlier file : line/model.log") << r.out;
        EXPECT_EQ(testutil::read_file(sub + "/model.log"), earlier);
        EXPECT_EQ(testutil::folder_names(sub), (std::vector<std::string>{"model.ipm", "model.log"}));
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

TEST(IpmSlice, AModelThatCannotBeReadLeavesTheUsersFileAtItsRunLogsName) {
    // "m.log" names the model m.log.ipm, whose data line 5 is cut short: the
    // run ends on the model's run-time error, and the user's m.log, at the
    // name the run log would take, is an input the early delete of a stale
    // log passes over.
    std::string text = model(flat_line());
    std::vector<std::string> rows = lines(text);
    const std::size_t cut = 2 + 4;  // the title and heading lines, then data line 5
    rows[cut] = rows[cut].substr(0, rows[cut].find(" 0 0 0"));
    text.clear();
    for (const std::string& row : rows) text += row + "\n";
    const std::string notes = "the user's notes\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"m.log"}, {"m.log", "-S50"}}) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("m.log"), notes);
        testutil::write_file(dir.file("m.log.ipm"), text);
        const RunResult r = run_ipmslice(dir, args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, "ipmslice: line 7 of m.log.ipm holds fewer values than the 14-value layout needs\n");
        EXPECT_EQ(testutil::read_file(dir.file("m.log")), notes);
        EXPECT_EQ(files(dir), (std::vector<std::string>{"m.log", "m.log.ipm"}));
    }
}
