// obsmerge's pseudosection grids: the grid of each channel with its name,
// cell size and table, and one grid made from a small point file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "platform/file.hpp"
#include "platform/runscope.hpp"
#include "survey/colourtable.hpp"
#include "survey/obsderive.hpp"
#include "survey/pseudogrid.hpp"
#include "survey/geosoft_reader.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

using survey::DataMode;
using survey::TableKind;

namespace {

survey::FrameExtents extents() {
    // Plot points 12.3 to 87.6, depths 15 to 45, spacings 10 to 40.
    survey::FrameExtents e;
    e.add(12.3f, -15.0f, 10.0f);
    e.add(87.6f, -45.0f, 40.0f);
    e.add(50.0f, -30.0f, 20.0f);
    return e;
}

using testgrid::Grid;
using testgrid::read_grid;

}  // namespace

TEST(GridJobs, CodesTablesAndTransformsByMode) {
    struct Case {
        const char* what;
        int ninp;
        DataMode mode;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"four inputs", 4, DataMode::Res, {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip", "ologrs", "mlogrs"}},
        {"three inputs", 3, DataMode::IP, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {"two, resistivity", 2, DataMode::Res, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {"two, IP", 2, DataMode::IP, {"oip", "mip", "eip", "zip"}},
        {"two, resistivity plus IP", 2, DataMode::Both, {"ors", "oip", "ologrs"}},
        {"one, resistivity", 1, DataMode::Res, {"ors", "ologrs"}},
        {"one, IP", 1, DataMode::IP, {"oip"}},
        {"one, resistivity plus IP", 1, DataMode::Both, {}},
    };
    const survey::FrameExtents e = extents();
    const survey::GridFrame f = survey::grid_frame(e, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto jobs = survey::grid_jobs("run", f, e, false, c.ninp, c.mode);
        ASSERT_EQ(jobs.size(), c.codes.size());
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            const survey::GridJob& j = jobs[k];
            const std::string& code = c.codes[k];
            EXPECT_EQ(j.code, code);
            EXPECT_EQ(j.grid_name, "run" + code + ".grd");
            EXPECT_EQ(j.table_name, "run" + code + ".hst");
            EXPECT_EQ(j.IZCHAN, static_cast<int>(k) + 1);
            EXPECT_EQ(j.IGLOG, code == "ors" || code == "mrs" ? 2 : 1) << code;
            const TableKind want = code.size() == 6  ? TableKind::None
                                   : code[0] == 'e' ? TableKind::FlatDifference
                                   : code[0] == 'z' ? TableKind::FlatZScore
                                                    : TableKind::Equalised;
            EXPECT_EQ(j.table, want) << code;
            if (want == TableKind::FlatDifference) {
                EXPECT_EQ(j.flat_low, -10.0f);
                EXPECT_EQ(j.flat_high, 10.0f);
            }
            if (want == TableKind::FlatZScore) {
                EXPECT_EQ(j.flat_low, -4.0f);
                EXPECT_EQ(j.flat_high, 4.0f);
            }
        }
    }
}

TEST(GridJobs, OneGridPerChannelOfThePointFile) {
    // The gridder reads records of 2 + MAXCHN values, MAXCHN being the
    // number of grids: both lists must agree in every mode.
    const survey::FrameExtents e = extents();
    const survey::GridFrame f = survey::grid_frame(e, false);
    for (int ninp = 1; ninp <= 4; ++ninp)
        for (DataMode mode : {DataMode::Res, DataMode::IP, DataMode::Both})
            EXPECT_EQ(survey::grid_jobs("b", f, e, false, ninp, mode).size(),
                      survey::point_values(survey::Derived{}, ninp, mode).size())
                << ninp << " inputs, mode " << static_cast<int>(mode);
}

TEST(GridJobs, CellSizesAndCountsOverOneFrame) {
    struct Case {
        const char* what;
        bool edwards;
        const char* code;
        float dx, dy;
        long long nc, nr;
    };
    // Extents 12..88 and -45..-15 (-45..-15 in half cells with Edwards).
    const Case cases[] = {
        {"base cell", false, "ors", 1.0f, 1.0f, 77, 31},
        {"difference cell", false, "ers", 2.0f, 2.0f, 39, 16},
        {"Z-score cell", false, "zrs", 2.0f, 2.0f, 39, 16},
        {"log grid, base cell", false, "mlogrs", 1.0f, 1.0f, 77, 31},
        {"Edwards base cell", true, "ors", 1.0f, 0.5f, 77, 61},
        {"Edwards difference cell", true, "ers", 2.0f, 1.0f, 39, 31},
    };
    const survey::FrameExtents e = extents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const survey::GridFrame f = survey::grid_frame(e, c.edwards);
        const auto jobs = survey::grid_jobs("b", f, e, c.edwards, 4, DataMode::Res);
        const survey::GridJob* j = nullptr;
        for (const auto& x : jobs)
            if (x.code == c.code) j = &x;
        ASSERT_NE(j, nullptr);
        EXPECT_FLOAT_EQ(j->XMIN, 12.0f);
        EXPECT_FLOAT_EQ(j->YMIN, -45.0f);
        EXPECT_FLOAT_EQ(j->RADIUS, 60.0f);
        EXPECT_FLOAT_EQ(j->DX, c.dx);
        EXPECT_FLOAT_EQ(j->DY, c.dy);
        EXPECT_EQ(j->NC, c.nc);
        EXPECT_EQ(j->NR, c.nr);
    }
}

// Points on the nodes of a 1 m grid in the left part of the frame, channel 1
// a plane, channel 2 missing everywhere.
class MakeGrid : public ::testing::Test {
protected:
    testutil::TempDir dir;
    testutil::ChangeDir here{dir.path()};
    std::vector<std::pair<float, float>> pts;
    MincPointFile p;
    std::string points;  // its name
    MincGridTally tally;  // what the grids came to

    static float plane(float x, float y) { return 3.0f + 0.1f * x - 0.05f * y; }

    void SetUp() override {
        ASSERT_TRUE(p.create("tmpdat"));
        points = p.name();
        for (int i = 0; i <= 12; i += 3)
            for (int j = 0; j <= 10; j += 2) {
                const float x = static_cast<float>(i), y = -20.0f + static_cast<float>(j);
                // Off the node by 0.04 of a cell at the odd columns.
                const float xs = (i / 3) % 2 ? x + 0.04f : x;
                const float v[] = {plane(x, y), survey::GRID_DVAL};
                p.write(xs, y, v);
                pts.emplace_back(x, y);
            }
        ASSERT_TRUE(p.ok());
    }

    survey::GridJob job(int channel, TableKind table) const {
        survey::GridJob j;
        j.code = channel == 1 ? "one" : "two";
        j.grid_name = "g" + j.code + ".grd";
        j.table_name = "g" + j.code + ".hst";
        j.IZCHAN = channel;
        j.IGLOG = 1;
        j.XMIN = 0;
        j.YMIN = -20;
        j.DX = 1;
        j.DY = 1;
        j.NC = 41;
        j.NR = 11;
        j.RADIUS = 4;
        j.table = table;
        j.flat_low = -4.0f;
        j.flat_high = 4.0f;
        return j;
    }
};

TEST_F(MakeGrid, HeaderDataNodesAndBlankBeyondTheRadius) {
    std::string msg;
    ASSERT_TRUE(survey::make_grid(job(1, TableKind::Equalised), p, 2, msg, tally)) << msg;
    EXPECT_TRUE(msg.empty());
    const Grid g = read_grid("gone.grd");
    EXPECT_EQ(g.nc, 41);
    EXPECT_EQ(g.nr, 11);
    EXPECT_EQ(g.order, 1);
    EXPECT_EQ(g.dx, 1.0);
    EXPECT_EQ(g.dy, 1.0);
    EXPECT_EQ(g.x0, 0.0);
    EXPECT_EQ(g.y0, -20.0);
    ASSERT_EQ(g.z.size(), 41u * 11u);
    for (const auto& [x, y] : pts) {
        const float v = g.node(static_cast<int>(x), static_cast<int>(y + 20.0f));
        EXPECT_NEAR(v, plane(x, y), 1e-5 * std::fabs(plane(x, y))) << x << ", " << y;
    }
    int blank = 0;
    for (int col = 0; col < 41; ++col)
        for (int row = 0; row < 11; ++row) {
            double nearest = 1e9;
            for (const auto& [x, y] : pts)
                nearest = std::min(nearest, std::hypot(col - static_cast<double>(x), row - 20.0 - y));
            if (nearest > 4.0 + 0.05) {
                EXPECT_EQ(g.node(col, row), -1.0e32f) << col << ", " << row;
                ++blank;
            }
        }
    EXPECT_GT(blank, 200);
    EXPECT_EQ(testutil::read_file("gone.hst").size(), 16394u);
}

TEST_F(MakeGrid, LogTransformKeepsValuesAtDataNodes) {
    std::string msg;
    survey::GridJob j = job(1, TableKind::None);
    j.IGLOG = 2;
    ASSERT_TRUE(survey::make_grid(j, p, 2, msg, tally)) << msg;
    const Grid g = read_grid("gone.grd");
    for (const auto& [x, y] : pts) {
        const float v = g.node(static_cast<int>(x), static_cast<int>(y + 20.0f));
        EXPECT_NEAR(v, plane(x, y), 1e-5 * std::fabs(plane(x, y))) << x << ", " << y;
    }
    EXPECT_NE(plat::file_at("gone.hst"), plat::Look::Yes);
}

TEST_F(MakeGrid, GridNotMadeIsNamedAndGetsNoTable) {
    struct Case {
        const char* what;
        survey::GridJob j;
        const char* names;
    };
    survey::GridJob empty = job(2, TableKind::FlatDifference);
    survey::GridJob huge = job(1, TableKind::Equalised);
    huge.NC = 3'000'000'000LL;
    survey::GridJob zero = job(1, TableKind::FlatZScore);
    zero.NR = 0;
    const Case cases[] = {
        {"channel without data", empty, "gtwo.grd"},
        {"count beyond an int", huge, "gone.grd"},
        {"no rows", zero, "gone.grd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A table left by an earlier run stays as it was; no grid is made.
        testutil::write_file(c.j.table_name, "old table");
        std::string msg;
        EXPECT_FALSE(survey::make_grid(c.j, p, 2, msg, tally));
        EXPECT_NE(msg.find(c.names), std::string::npos) << msg;
        EXPECT_EQ(testutil::read_file(c.j.table_name), "old table");
        EXPECT_NE(plat::file_at(c.j.grid_name), plat::Look::Yes);
        plat::delete_file(c.j.table_name);
    }
    // The point file is left as it was for the next grid.
    std::string msg;
    EXPECT_TRUE(survey::make_grid(job(1, TableKind::FlatZScore), p, 2, msg, tally)) << msg;
    const std::string t = testutil::read_file("gone.hst");
    ASSERT_EQ(t.size(), 16394u);
    float lo, hi;
    std::memcpy(&lo, t.data() + 2, 4);
    std::memcpy(&hi, t.data() + 6, 4);
    EXPECT_EQ(lo, -4.0f);
    EXPECT_EQ(hi, 4.0f);
}

TEST_F(MakeGrid, FailedHistogramIsReportedAndLeavesNoTable) {
    // A grid of one row is written, but the histogram refuses grids of fewer
    // than two rows: the equalised table is reported as not made, and a
    // table of that name from an earlier run stays as it was.
    survey::GridJob j = job(1, TableKind::Equalised);
    j.YMIN = -10;
    j.NR = 1;
    testutil::write_file(j.table_name, "old table");
    std::string msg;
    EXPECT_FALSE(survey::make_grid(j, p, 2, msg, tally));
    EXPECT_EQ(msg, " colour table not made, histogram failed (status -2) : gone.hst");
    EXPECT_EQ(read_grid("gone.grd").nr, 1);
    EXPECT_EQ(testutil::read_file(j.table_name), "old table");
}

// The gridder's statuses through make_grid, with the call replaced: a
// positive status (the radius blanking not finished) keeps the grid written
// and makes its table, the run being told; a negative one makes neither.
// The run's closing line says what happened: a table not made is a failure.
TEST_F(MakeGrid, GridderStatusDecidesGridAndTable) {
    struct Case {
        int status;
        int rows;  // a grid of one row has no histogram
        bool table;
        const char* message;
        const char* closing;  // the run's closing line
    };
    const Case cases[] = {
        {1, 11, true, " grid not blanked beyond the search radius (gridder status 1) : gone.grd",
         " every grid was made, but not every grid was blanked beyond the search radius : gone.grd"},
        {-1, 11, false, " grid not made (gridder status -1) : gone.grd", " not every grid was made"},
        {1, 1, false,
         " grid not blanked beyond the search radius (gridder status 1) : gone.grd\n"
         " colour table not made, histogram failed (status -2) : gone.hst",
         " not every grid was made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + ", rows " + std::to_string(c.rows));
        testutil::write_file("gone.hst", "old table");
        plat::RunScope scope;
        const seams::GridderForTesting seam(scope, [&](const MincGridRequest& r) {  // for this case only
            EXPECT_EQ(r.points, points);
            // The edition-taking form, as the job carries one.
            EXPECT_TRUE(r.edition.has_value());
            float dmin = 0, dmax = 0;
            int st = 0;
            MINC(*r.edition, r.grid, r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, r.points, r.channel, r.DVAL,
                 r.MAXCHN, r.IGLOG, 1, dmin, dmax, 0.0f, st, r.finish, r.points_handle);
            EXPECT_EQ(st, 0);
            return c.status;
        });
        survey::GridJob j = job(1, TableKind::Equalised);
        if (c.rows == 1) j.YMIN = -10;
        j.NR = c.rows;
        std::string msg;
        MincGridTally run;
        EXPECT_FALSE(survey::make_grid(j, p, 2, msg, run));
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(run.closing_line(), c.closing);
        EXPECT_EQ(testutil::read_file("gone.hst").size(), c.table ? 16394u : 9u);
        plat::delete_file("gone.grd");
    }
}

namespace {

// The request gridded by MINC, its finishing step included.
int grid_with_finish(const MincGridRequest& r) {
    float dmin = 0, dmax = 0;
    int st = 0;
    MINC(*r.edition, r.grid, r.XO, r.YO, r.DX, r.DY, r.NC, r.NR, r.RADIUS, r.points, r.channel, r.DVAL, r.MAXCHN,
         r.IGLOG, 1, dmin, dmax, 0.0f, st, r.finish, r.points_handle);
    return st;
}

// The bytes of the equalised table of the grid at the name.
std::vector<unsigned char> table_of(const std::string& grid) {
    survey::ColourTable t;
    int ierr = 0;
    EXPECT_EQ(survey::equalised_table(grid, t, ierr), survey::HST_OK) << grid << " " << ierr;
    return survey::hst_bytes(t);
}

}  // namespace

// Another grid put at the grid's name once the run has put its own there
// (another run in the folder, a user saving a grid) never lends the run its
// table: the equalised table describes the grid the run made.
TEST_F(MakeGrid, TheTableDescribesTheRunsGridWhateverTakesItsNameLater) {
    // The other grid: the same points gridded in logarithms.
    survey::GridJob other = job(1, TableKind::None);
    other.grid_name = "other.grd";
    other.IGLOG = 2;
    std::string msg;
    ASSERT_TRUE(survey::make_grid(other, p, 2, msg, tally)) << msg;

    plat::RunScope scope;
    const seams::GridderForTesting seam(scope, [&](const MincGridRequest& r) {  // for this test only
        const int st = grid_with_finish(r);
        // The run's grid is kept aside, and the other takes its name.
        testutil::write_file("made.grd", testutil::read_file(r.grid));
        EXPECT_EQ(std::rename("other.grd", r.grid.c_str()), 0);
        return st;
    });
    const survey::GridJob j = job(1, TableKind::Equalised);
    ASSERT_TRUE(survey::make_grid(j, p, 2, msg, tally)) << msg;
    const std::string table = testutil::read_file(j.table_name);
    const std::vector<unsigned char> made = table_of("made.grd"), taken = table_of(j.grid_name);
    ASSERT_NE(made, taken);
    EXPECT_TRUE(table == std::string(made.begin(), made.end())) << "the table is not the run's grid's";
}

