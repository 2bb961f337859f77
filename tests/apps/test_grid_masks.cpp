// The grid masks of ipmslice -C (the clip band) and meshslice with a
// topography blank the grid before it is put in place: the grid's name
// holds either the file it held before the run or the whole masked grid,
// whatever happens during the mask pass (a mask that fails, a signal).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace grid_mask_test {

namespace fs = std::filesystem;
using apptest::RunResult;

const std::string EARLIER = "grid of an earlier run\n";

struct MaskedRun {
    const char* program;
    std::vector<std::string> samples;  // copied into the run's folder
    std::vector<std::string> args;
    std::string grid;  // the masked grid
    std::string mask_message;  // the mask's failure, up to its status
};

const MaskedRun RUNS[] = {
    {"ipmslice",
     {"ipm/line1.ipm"},
     {"line1.ipm", "-C120"},
     "line1rs_err.grd",
     " grid not blanked outside the clip band (mask status "},
    {"meshslice",
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill_con.grd", "hill.topo"},
     "hill_con.grd",
     " grid not masked above the topography (mask status "},
};

bool temporary_left(const testutil::TempDir& dir) {
    for (const std::string& n : apptest::names_in(dir))
        if (n.rfind(".~", 0) == 0) return true;
    return false;
}

// The masked grid of a run with nothing in its way.
std::string clean_grid(const MaskedRun& c) {
    testutil::TempDir dir;
    apptest::copy_samples(dir, c.samples);
    const RunResult r = apptest::run(apptest::program_path(c.program), dir, c.args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return testutil::read_file(dir.file(c.grid));
}

// A mask that cannot open the grid it is given (an earlier grid the user
// may write but not read: the grid being made keeps its permissions) fails;
// the grid is then not made and the earlier one stays, and the mask's
// failure is the only message about it.
TEST(GridMasks, AMaskThatFailsLeavesTheEarlierGrid) {
    for (const MaskedRun& c : RUNS) {
        SCOPED_TRACE(c.program);
        const apptest::AsOrdinaryUser user(apptest::program_path(c.program));
        if (!user.unusable().empty()) GTEST_SKIP() << user.unusable();
        testutil::TempDir dir(user.parent());
        apptest::copy_samples(dir, c.samples);
        const std::string grid = dir.file(c.grid);
        testutil::write_file(grid, EARLIER);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(grid.c_str(), 65534, 65534), 0);
            fs::permissions(dir.path(), fs::perms::all);
        }
        fs::permissions(grid, fs::perms::owner_write);
        const RunResult r = user.run(dir, c.args);
        fs::permissions(grid, fs::perms::owner_read | fs::perms::owner_write);

        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out, c.mask_message + "-2) : " + c.grid + "\n")) << r.out;
        EXPECT_FALSE(apptest::contains(r.out, "grid not made (gridder status")) << r.out;
        EXPECT_EQ(testutil::read_file(grid), EARLIER);
        EXPECT_FALSE(temporary_left(dir));
    }
}

// The signal of the report: SIGTERM at the second write to the grid's name.
// The run either ends by it with the earlier grid in place, or (nothing is
// written to the name once the grid is in place) is not stopped and leaves
// the whole masked grid; never a grid half masked.
TEST(GridMasks, ASignalLeavesTheEarlierGridOrTheWholeMaskedOne) {
    if (!fs::exists("/usr/bin/strace") || std::system("/usr/bin/strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    for (const MaskedRun& c : RUNS) {
        SCOPED_TRACE(c.program);
        const std::string whole = clean_grid(c);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        testutil::write_file(dir.file(c.grid), EARLIER);
        const RunResult r =
            apptest::run(apptest::program_path(c.program), dir, c.args, "",
                         "/usr/bin/strace -o /dev/null -e inject=write:signal=SIGTERM:when=2 -P " + c.grid);
        const std::string left = testutil::read_file(dir.file(c.grid));
        if (r.status == 128 + SIGTERM || r.status == -1)
            EXPECT_EQ(left, EARLIER) << "stopped by the signal";
        else
            EXPECT_TRUE(r.status == 0 && left == whole) << "status " << r.status << r.out << r.err;
        EXPECT_FALSE(temporary_left(dir));
    }
}

// A one-character grid name is written as "outfile.grd": the mask follows
// the grid to the name the writer makes, so the grid is masked as under a
// name of its own.
TEST(GridMasks, AGridTheWriterRenamesIsMaskedToo) {
    const MaskedRun& c = RUNS[1];
    const std::string whole = clean_grid(c);
    testutil::TempDir dir;
    apptest::copy_samples(dir, c.samples);
    const RunResult r =
        apptest::run(apptest::program_path(c.program), dir, {"hill.msh", "hill.con", "x", "hill.topo"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(dir.file("outfile.grd")), whole);
}

}  // namespace grid_mask_test
