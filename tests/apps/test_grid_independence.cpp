// A grid does not depend on the grids a program made before it in its run:
// in every program that makes several grids, every other grid is made to
// fail part way through the real gridder (its files may not grow past 1,000
// bytes, as on a full disk), and each grid made after a failed one equals,
// byte for byte, the same grid of a clean run of the built program.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "meshexport/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "obsmerge/lib/run.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "testutil.hpp"
#include "platform/runscope.hpp"
#include "testing/seams.hpp"

namespace grid_independence {
namespace {

namespace fs = std::filesystem;

// Gridder calls of the run so far (set to 0 as each run starts).
int gridder_calls = 0;

// The real gridder; the 1st, 3rd, 5th ... call of the run with files that
// cannot grow past 1,000 bytes, so that it fails once its work files grow.
int every_other_fails(const MincGridRequest& r) {
    const bool fail = gridder_calls++ % 2 == 0;
    struct rlimit lim {};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    const rlim_t was = lim.rlim_cur;
    if (fail) {
        lim.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    const int st = apptest::grid_with_minc(r);
    lim.rlim_cur = was;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    return st;
}

std::vector<std::string> grids_in(const testutil::TempDir& dir) {
    std::vector<std::string> v;
    for (const std::string& n : testutil::folder_names(dir.path().string()))
        if (apptest::ends_with(n, ".grd")) v.push_back(n);
    return v;
}

TEST(GridIndependence, GridAfterAFailedOneEqualsTheCleanRunsInEveryProgram) {
    struct Case {
        const char* program;
        int (*entry)(int, char**);
        std::vector<std::string> inputs;  // copied from the samples
        std::vector<std::string> args;    // after the program's name
        int grids;                        // grids of a clean run
    };
    const std::vector<Case> cases = {
        {"obsmerge",
         obsmerge::run,
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"},
         10},
        {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {"line1"}, 8},
        {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"line1.ipm", "-C120"}, 10},
        {"meshslice",
         meshslice::run,
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "con.grd", "hill.topo", "-Ires.grd"},
         4},
        {"meshexport",
         meshexport::run,
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"},
         {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        testutil::TempDir clean, failing;
        for (const testutil::TempDir* d : {&clean, &failing}) apptest::copy_samples(*d, c.inputs);
        const apptest::RunResult a = apptest::run(apptest::program_path(c.program), clean, c.args);
        ASSERT_EQ(a.status, 0) << a.out;
        ASSERT_EQ(grids_in(clean).size(), static_cast<std::size_t>(c.grids));

        std::vector<std::string> args = c.args;
        args.insert(args.begin(), c.program);
        const int status = testutil::in_child([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            gridder_calls = 0;
            plat::RunScope scope;
            const seams::GridderForTesting seam(scope, every_other_fails);
            const apptest::EntryOutcome r = apptest::run_entry_in(failing.path(), c.entry, args);
            testutil::write_file(failing.file(".console"), r.out);
            return r.status;
        });
        const std::string out = testutil::read_file(failing.file(".console"));
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find("grid not made (gridder status -1020)"), std::string::npos) << out;
        // Some grids fail, the others are made and equal the clean run's.
        const std::vector<std::string> made = grids_in(failing);
        EXPECT_GT(made.size(), 0u);
        EXPECT_LT(made.size(), grids_in(clean).size());
        for (const std::string& g : made)
            EXPECT_TRUE(testutil::read_file(failing.file(g)) == testutil::read_file(clean.file(g))) << g << " differs";
    }
}

}  // namespace
}  // namespace grid_independence
