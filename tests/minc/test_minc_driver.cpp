// The gridding driver end to end: node-exact round trips through several
// partitions, transforms and row orders, the rotation's folding, the status
// table, the search window and the cleanup of work files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "minc/minc.hpp"
#include "minc/minc_driver_cases.hpp"
#include "minc/minclog.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using namespace driver_cases;

struct RoundTrip {
    const char* name;
    int nc, nr;
    int iglog, idir;
    float radius;  // world units
};

class NodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(NodeRoundTrip, PointOnEveryNodeComesBackUnchanged) {
    const auto& c = GetParam();
    TempDir dir;
    Geometry g;
    g.nc = c.nc;
    g.nr = c.nr;
    const std::string pts = dir.file("pts.dat");
    write_points(pts, node_points(g));
    const std::string out = dir.file("grid.grd");
    float dmin = 0, dmax = 0;
    int ierr = 0;
    MINC(out, g.x0, g.y0, g.dx, g.dy, g.nc, g.nr, c.radius, pts, 2, -99999.0f, 2, c.iglog, c.idir, dmin, dmax, 0.0f,
         ierr);
    ASSERT_EQ(ierr, 0);
    const auto v = read_grid(out, g.nc, g.nr, c.idir == 1);
    ASSERT_FALSE(v.empty());
    float lo = 1e30f, hi = -1e30f, worst = 0.0f;
    for (int j = 0; j < g.nr; ++j)
        for (int i = 0; i < g.nc; ++i) {
            const float want = surface(g.x0 + g.dx * static_cast<float>(i), g.y0 + g.dy * static_cast<float>(j));
            const float got = v[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.nc) + static_cast<std::size_t>(i)];
            worst = std::max(worst, std::fabs(got - want));
            lo = std::min(lo, want);
            hi = std::max(hi, want);
        }
    // Values pass the log transform and its inverse.
    EXPECT_LT(worst, c.iglog == 0 ? 1e-6f : 2e-6f);
    EXPECT_NEAR(dmin, lo, 2e-6f);
    EXPECT_NEAR(dmax, hi, 2e-6f);
    EXPECT_TRUE(work_files(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, NodeRoundTrip,
    ::testing::Values(RoundTrip{"OneBlock", 40, 30, 0, 1, 0.0f},
                      RoundTrip{"OneBlockTopRowFirst", 40, 30, 0, 2, 0.0f},
                      RoundTrip{"SeveralSections", 700, 40, 0, 1, 0.0f},
                      RoundTrip{"SeveralTiers", 40, 700, 0, 2, 0.0f},
                      RoundTrip{"SectionsAndTiers", 460, 330, 0, 1, 0.0f},
                      RoundTrip{"NaturalLogTransform", 260, 240, 2, 1, 0.0f},
                      RoundTrip{"SignedLogTransform", 260, 240, 3, 2, 0.0f},
                      RoundTrip{"WithRadiusBlanking", 300, 260, 0, 1, 9.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditionRoundTrip, SmallerWorkAreaAndEarlierEditionsKeepNodeValues) {
    // The ipdgrids work area of 256,000 words cuts the grid into more blocks.
    for (const MincEdition& ed : {MincEdition::ipdgrids(), MincEdition::obsmerge()}) {
        TempDir dir;
        testutil::ChangeDir cd(dir.path());
        Geometry g;
        g.nc = 460;
        g.nr = 330;
        write_points("pts.dat", node_points(g));
        float dmin = 0, dmax = 0;
        int ierr = 0;
        MINC(ed, "grid.grd", g.x0, g.y0, g.dx, g.dy, g.nc, g.nr, 0.0f, "pts.dat", 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f,
             ierr);
        ASSERT_EQ(ierr, 0);
        const auto v = read_grid("grid.grd", g.nc, g.nr, true);
        ASSERT_FALSE(v.empty());
        float worst = 0.0f;
        for (int j = 0; j < g.nr; ++j)
            for (int i = 0; i < g.nc; ++i)
                worst = std::max(worst, std::fabs(v[static_cast<std::size_t>(j * g.nc + i)] -
                                                  surface(g.x0 + g.dx * static_cast<float>(i),
                                                          g.y0 + g.dy * static_cast<float>(j))));
        EXPECT_LT(worst, 1e-6f) << ed.nwork;
        const std::string log = testutil::read_file("minc.log");
        const int tiers = std::stoi(log.substr(log.find(" number tiers ") + 14, 14));
        const int sections = std::stoi(log.substr(log.find(" sections/tier ") + 15, 13));
        const int cols = std::stoi(log.substr(log.find(" columns/block ") + 15, 13));
        const int rows = std::stoi(log.substr(log.find(" rows/block ") + 12, 16));
        EXPECT_LE(cols * rows, ed.nwork / 8);
        EXPECT_GT(tiers * sections, 1);
        EXPECT_TRUE(work_files(dir.path()).empty());
    }
}

struct FoldCase {
    float in, out;
};

TEST(RotationFolding, FoldsIntoPlusMinus45AndDropsSmallAngles) {
    const FoldCase rows[] = {{100, 10},  {-100, -10}, {400, 40}, {46, -44}, {135, 45},  {270, 0},
                             {180, 0},   {90, 0},     {1.9f, 0}, {2, 2},    {-2, -2},   {-1.99f, 0},
                             {0, 0},     {360, 0},    {-405, -45}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(minc_fold_rotation(r.in), r.out) << r.in;
}


TEST(Driver, IterationLimitComesFromIerrAndSuccessIsZero) {
    struct { int in, nim; } rows[] = {{100, 100}, {32, 32}, {31, 512}, {0, 512}, {-5, 512}};
    for (const auto& r : rows) {
        Sparse s;
        EXPECT_EQ(s.run(0.0f, r.in), 0) << r.in;
        EXPECT_EQ(minc_context().GPARM.NIM, r.nim) << r.in;
    }
}

TEST(Driver, RadiusLargerThanTheGridSwitchesBlankingOff) {
    Sparse s;
    EXPECT_EQ(s.run(500.0f), 0);  // wider than 60 * 2
    EXPECT_EQ(s.blanks(), 0);
    EXPECT_NE(testutil::read_file(s.dir.file("grid_minc.log")).find(" half window              1.\r\n"),
              std::string::npos);
}

TEST(Driver, RadiusOfPoint4CellDoesNotBlankButHalfACellDoes) {
    Sparse s;
    EXPECT_EQ(s.run(0.8f), 0);  // 0.4 cell: half window 1
    EXPECT_EQ(s.blanks(), 0);
    EXPECT_EQ(s.run(1.0f), 0);  // 0.5 cell: half window 2
    EXPECT_NE(testutil::read_file(s.dir.file("grid_minc.log")).find(" half window              2.\r\n"),
              std::string::npos);
    const int blanks = s.blanks();
    EXPECT_GT(blanks, 2500);  // far from the four points
    EXPECT_LT(blanks, 3000);
}

TEST(Driver, NoPointInsideGivesMinus1002AndLeavesNothingBehind) {
    Sparse s;
    write_points(s.pts, {1000, 1000, 1, 1, -50, 210, 1, 2});
    EXPECT_EQ(s.run(10.0f), -1002);
    EXPECT_NE(plat::file_at(s.out), plat::Look::Yes);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
    // A grid of the output name from an earlier run stays as it was.
    testutil::write_file(s.out, "an older file of the same name");
    EXPECT_EQ(s.run(10.0f), -1002);
    EXPECT_EQ(testutil::read_file(s.out), "an older file of the same name");
    EXPECT_TRUE(work_files(s.dir.path()).empty());
    // The log keeps the lines written up to the sort.
    const std::string log = testutil::read_file(s.dir.file("grid_minc.log"));
    EXPECT_NE(log.find(" data maximum "), std::string::npos);
    EXPECT_EQ(log.find(" tier  sect"), std::string::npos);
}

// All 257 numbered names of one work file taken: the file is made under its
// unnumbered name and the -1 takes effect where the run tests its status.
struct NamesTaken {
    const char* base;
    float radius;      // world units; 9 blanks by radius, so the masked spool is made
    int want;          // status returned
    bool grid;         // the grid is written
};

class AllNumberedNamesTaken : public ::testing::TestWithParam<NamesTaken> {};

TEST_P(AllNumberedNamesTaken, StatusGridAndCleanup) {
    const auto& c = GetParam();
    Sparse s;
    for (int k = 0; k <= 256; ++k) {
        char num[32];
        std::snprintf(num, sizeof num, "%s%04d.tmp", c.base, k);
        testutil::write_file(s.dir.file(num), "");
    }
    testutil::write_file(s.out, "an older file");
    EXPECT_EQ(s.run(c.radius), c.want);
    if (c.grid) {
        EXPECT_EQ(testutil::read_file(s.out).size(), 512u + 60u * 50u * 4u);
    } else {
        EXPECT_EQ(testutil::read_file(s.out), "an older file");  // left as it was
    }
    // Only the files that were there before; the unnumbered one is gone.
    EXPECT_EQ(work_files(s.dir.path()).size(), 257u);
    EXPECT_NE(plat::file_at(s.dir.file(c.base)), plat::Look::Yes);
    const std::string log = testutil::read_file(s.dir.file("grid_minc.log"));
    if (c.want == -1 && !c.grid) {
        // The run ends at the sort: its data range is logged, no block is.
        EXPECT_NE(log.find(" data maximum "), std::string::npos);
        EXPECT_EQ(log.find(" tier  sect"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Driver, AllNumberedNamesTaken,
    ::testing::Values(NamesTaken{"~mincgr", 0.0f, -1, false},   // row spool: ends at the sort
                      NamesTaken{"~mincms", 9.0f, -1, false},   // mask file: likewise
                      NamesTaken{"~mincir", 0.0f, -1, false},   // data-block file: likewise
                      NamesTaken{"~mincsb", 0.0f, 0, true},     // block solutions: cleared by the regional grid
                      NamesTaken{"~minctm", 9.0f, -1, true}),   // masked spool: returned after the grid is written
    [](const auto& info) { return std::string(info.param.base).substr(1); });

TEST(Driver, ArrayModeWithTooSmallArraysIsRefused) {
    TempDir dir;
    testutil::ChangeDir cd(dir.path());
    std::vector<float> data = {110, 210, 1, 1};
    std::vector<float> grid(10);
    float dmin = 0, dmax = 0;
    int ierr = 0;
    MINC_V2(1, 1, data, grid, "", 100, 200, 2, 2, 60, 50, 0.0f, "", 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, minc_status::BAD_ARGS);
    ierr = 0;
    std::vector<float> big(60 * 50);
    MINC_V2(1, 2, data, big, "", 100, 200, 2, 2, 60, 50, 0.0f, "", 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, minc_status::BAD_ARGS);
}

TEST(Driver, NarrowGridNeedingSeveralBlocksGivesMinus999) {
    Sparse s;
    s.g.nc = 5;
    s.g.nr = 200000;
    write_points(s.pts, {101, 201, 1, 1, 103, 205, 1, 2});
    EXPECT_EQ(s.run(0.0f), -999);
    EXPECT_NE(plat::file_at(s.out), plat::Look::Yes);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
}

TEST(Driver, MoreThan3600BlocksGivesMinus2WithoutWritingTheMask) {
    Sparse s;
    float dmin = 0, dmax = 0;
    int ierr = 0;
    // 50,004 x 50,004 padded nodes need 238 x 242 blocks.
    MINC(s.out, 0, 0, 1, 1, 50000, 50000, 3.0f, s.pts, 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
    const std::string log = testutil::read_file(s.dir.file("grid_minc.log"));
    EXPECT_NE(log.find(" total rows "), std::string::npos);
    EXPECT_EQ(log.find(" number tiers "), std::string::npos);
}

TEST(Driver, UnusableArgumentsAreRefused) {
    struct { const char* what; int nc, nr; float dx; int maxchn, izchan; int want; } rows[] = {
        {"zero spacing", 60, 50, 0.0f, 2, 2, minc_status::BAD_ARGS},
        {"negative spacing", 60, 50, -2.0f, 2, 2, minc_status::BAD_ARGS},
        {"no columns", 0, 50, 2.0f, 2, 2, minc_status::BAD_ARGS},
        {"no rows", 60, -1, 2.0f, 2, 2, minc_status::BAD_ARGS},
        {"MAXCHN above 256", 60, 50, 2.0f, 257, 2, minc_status::BAD_ARGS},
        {"channel 0", 60, 50, 2.0f, 2, 0, minc_status::BAD_ARGS},
        {"channel beyond the record", 60, 50, 2.0f, 2, 3, minc_status::BAD_ARGS},
        {"columns beyond any grid file", 2147483647, 50, 2.0f, 2, 2, minc_status::BAD_ARGS},
        {"rows beyond any grid file", 60, 2147483647, 2.0f, 2, 2, minc_status::BAD_ARGS},
    };
    for (const auto& r : rows) {
        Sparse s;
        float dmin = 11, dmax = 22;
        int ierr = 0;
        MINC(s.out, 0, 0, r.dx, 2.0f, r.nc, r.nr, 0.0f, s.pts, r.izchan, -99999.0f, r.maxchn, 0, 1, dmin, dmax, 0.0f,
             ierr);
        EXPECT_EQ(ierr, r.want) << r.what;
        EXPECT_EQ(dmin, 11) << r.what;
        EXPECT_EQ(dmax, 22) << r.what;
        EXPECT_TRUE(work_files(s.dir.path()).empty()) << r.what;
    }
}

// The search window comes from the radius alone, however wide the grid:
// for NCO 20,000 and a radius of 100 cells its rows far exceed the work area
// ((2h + 3)(2h + NCO) is over 8 million words), and the window is kept whole
// in both work-area sizes, the mask growing by the half window on every side.
TEST(Driver, SearchWindowKeptWhateverTheGridWidth) {
    struct Row {
        const char* what;
        MincEdition ed;
        const char* lines;
    } rows[] = {
        {"current", MincEdition::current(),
         " half window            101.\r\n"
         " total columns        20202.\r\n"
         " total rows             208.\r\n"},
        {"ipdgrids", MincEdition::ipdgrids(),
         " half window            100.\r\n"
         " total columns        20200.\r\n"
         " total rows             206.\r\n"},
    };
    for (const auto& r : rows) {
        TempDir dir;
        testutil::ChangeDir cd(dir.path());
        write_points("pts.dat", {100, 150, 1, 5000, 300, 2, 12000, 450, 3, 19000, 200, 4});
        float dmin = 0, dmax = 0;
        int ierr = 0;
        // A radius of 100 cells (x spacing 1), within the grid's height of
        // 6 rows of 100.
        MINC(r.ed, dir.file("g.grd"), 0, 0, 1, 100, 20000, 6, 100.0f, "pts.dat", 1, -99999.0f, 1, 0, 1, dmin, dmax,
             0.0f, ierr);
        EXPECT_EQ(ierr, 0) << r.what;
        const std::string log = testutil::read_file(r.ed.earlier ? "minc.log" : "g_minc.log");
        EXPECT_NE(log.find(std::string(" null data        -99999.000\r\n") + r.lines), std::string::npos)
            << r.what << "\n" << log;
        EXPECT_EQ(log.find("radius used"), std::string::npos) << r.what;
        EXPECT_TRUE(work_files(dir.path()).empty()) << r.what;
    }
}

// A survey line: data on every 10th column of row 3 (y spacing 4, x spacing
// 1), a radius of 15 cells. On a line 24,000 columns long the window's rows
// exceed the work area (a window fitted to it would have a half window of 6,
// narrower than the data spacing, and blank every data node); on 300 columns
// they fit. The long line must keep its data and blank its nodes as the short
// one does, away from the short one's right end: every data node keeps its
// value, and the blank pattern of the first 200 columns is the same.
TEST(Driver, LongLineKeepsItsDataAsAShortLineDoes) {
    constexpr int kNr = 8, kLong = 24000, kShort = 300, kCompared = 200;
    std::vector<float> pts;
    for (int i = 5; i < kLong - 5; i += 10)
        pts.insert(pts.end(), {static_cast<float>(i), 12.0f, 50.0f + 0.01f * static_cast<float>(i)});
    for (const MincEdition ed : {MincEdition::current(), MincEdition::ipdgrids()}) {
        const char* what = ed.nwork == 384000 ? "current" : "ipdgrids";
        TempDir dir;
        testutil::ChangeDir cd(dir.path());
        write_points("pts.dat", pts);
        auto run = [&](int nc, const std::string& out) {
            float dmin = 0, dmax = 0;
            int ierr = 0;
            MINC(ed, dir.file(out), 0, 0, 1, 4, nc, kNr, 15.0f, "pts.dat", 1, -99999.0f, 1, 0, 1, dmin, dmax, 0.0f,
                 ierr);
            EXPECT_EQ(ierr, 0) << what << " " << nc;
            const std::string log = ed.earlier ? "minc.log" : out.substr(0, out.size() - 4) + "_minc.log";
            EXPECT_EQ(testutil::read_file(log).find("radius used"), std::string::npos) << what << " " << nc;
            return read_grid(dir.file(out), nc, kNr, true);
        };
        const auto wide = run(kLong, "long.grd");
        const auto narrow = run(kShort, "short.grd");
        ASSERT_FALSE(wide.empty()) << what;
        ASSERT_FALSE(narrow.empty()) << what;
        int lost = 0, differ = 0;
        float err = 0.0f;
        for (std::size_t k = 0; k < pts.size(); k += 3) {
            const std::size_t node = static_cast<std::size_t>(pts[k + 1] / 4.0f) * kLong + static_cast<std::size_t>(pts[k]);
            if (wide[node] <= -1e31f)
                ++lost;
            else
                err = std::max(err, std::fabs(wide[node] - pts[k + 2]));
        }
        EXPECT_EQ(lost, 0) << what;
        EXPECT_LT(err, 1e-4f) << what;
        int kept = 0;
        for (int r = 0; r < kNr; ++r)
            for (int c = 0; c < kCompared; ++c) {
                const bool wb = wide[static_cast<std::size_t>(r) * kLong + c] <= -1e31f;
                const bool nb = narrow[static_cast<std::size_t>(r) * kShort + c] <= -1e31f;
                differ += wb != nb;
                kept += !wb;
            }
        EXPECT_EQ(differ, 0) << what;
        // Row 3 kept between the data columns, and no more than a row on
        // either side of it.
        EXPECT_GE(kept, kCompared - 5) << what;
        EXPECT_LE(kept, 3 * kCompared) << what;
    }
}

// From S = 2*max(NCO, NRO) + 4 on, a wider window blanks nothing differently.
// A rotated run whose points cover a small part of a large requested grid can
// ask for such a window: one whose rows still fit the work area is used as it
// is, a larger one is held at S; every grid from S on is the same, byte for
// byte.
TEST(Driver, WindowBeyondTheWholeGridBlanksAsTheWholeGridWindow) {
    std::vector<float> pts;
    for (int k = 0; k < 40; ++k) {
        const float x = 180.0f + static_cast<float>((k * 7) % 23), y = 190.0f + static_cast<float>((k * 5) % 17);
        pts.insert(pts.end(), {x, y, 10.0f + 0.3f * x - 0.2f * y});
    }
    for (const MincEdition ed : {MincEdition::current(), MincEdition::ipdgrids()}) {
        const char* what = ed.nwork == 384000 ? "current" : "ipdgrids";
        TempDir dir;
        testutil::ChangeDir cd(dir.path());
        write_points("pts.dat", pts);
        // Radius in cells for a half window h.
        auto radius_for = [&](int h) { return static_cast<float>(ed.half_window_round ? h : h - 1); };
        auto run = [&](int h, int& logged) {
            float dmin = 0, dmax = 0;
            int ierr = 0;
            MINC(ed, dir.file("g.grd"), 0, 0, 1, 1, 400, 400, radius_for(h), "pts.dat", 1, -99999.0f, 1, 0, 1, dmin,
                 dmax, 30.0f, ierr);
            EXPECT_EQ(ierr, 0) << what << " " << h;
            const std::string log = testutil::read_file(ed.earlier ? "minc.log" : "g_minc.log");
            const auto at = log.find(" half window ");
            logged = at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 13);
            const auto tc = log.find(" total columns "), tr = log.find(" total rows ");
            const int nco = tc == std::string::npos ? 0 : std::atoi(log.c_str() + tc + 15) - 2 * logged;
            const int nro = tr == std::string::npos ? 0 : std::atoi(log.c_str() + tr + 12) - 2 * logged;
            return std::make_pair(testutil::read_file("g.grd"), 2 * std::max(nco, nro) + 4);
        };
        int logged = 0;
        const int sat = run(10, logged).second;
        ASSERT_EQ(logged, 10) << what;
        ASSERT_GT(sat, 20) << what;
        ASSERT_LT(sat, 150) << what;
        const std::string ref = run(sat, logged).first;
        ASSERT_EQ(logged, sat) << what;
        // Fits the work area: (2h + 3)(2h + NCO) at most nwork.
        const int fits = 2 * sat, held = 390;
        for (const int h : {sat + 1, sat + 5, fits, held}) {
            const std::string g = run(h, logged).first;
            EXPECT_EQ(logged, h == held ? sat : h) << what << " " << h;
            EXPECT_TRUE(g == ref) << what << " " << h;
        }
        EXPECT_TRUE(work_files(dir.path()).empty()) << what;
    }
}

}  // namespace
