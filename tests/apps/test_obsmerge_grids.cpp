// obsmerge end to end: the grids and colour tables it makes of a small
// survey, their frames, data nodes and console lines.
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
