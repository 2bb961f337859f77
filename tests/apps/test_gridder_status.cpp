// The gridder's status through whole programs, run in this process with the
// gridder call replaced: a positive status (the blanking beyond the search
// radius not finished, which a healthy run cannot provoke) keeps each grid
// and treats it like a made one (obsmerge's colour tables, meshslice's
// topography mask, ipmslice's clip band), says so per grid and ends the run
// with status 1. Each program runs twice on the same inputs: the built
// program, and its entry with a call that grids and then reports status 1;
// every grid and table comes out the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ipmslice/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "obsmerge/lib/run.hpp"
#include "platform/runscope.hpp"
#include "platform/entry.hpp"
#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace {

namespace fs = std::filesystem;

using apptest::sample;

using Outcome = apptest::EntryOutcome;

// Grids with MINC, then reports that the blanking was not finished.
int grid_not_blanked(const MincGridRequest& r) {
    const int st = apptest::grid_with_minc(r);
    return st == 0 ? 1 : st;
}

// A run with the gridder call replaced by grid_not_blanked, set in a scope
// around the run and gone with it.
Outcome stubbed_run(const testutil::TempDir& dir, int (*entry)(int, char**), const std::vector<std::string>& args) {
    plat::RunScope scope;
    const seams::GridderForTesting harness(scope, grid_not_blanked);
    return apptest::run_entry_in(dir.path(), entry, args);
}

TEST(GridderStatus, PositiveStatusKeepsEveryGridInEveryProgram) {
    struct Case {
        const char* program;
        int (*entry)(int, char**);
        std::vector<std::string> inputs;  // copied from the samples
        std::vector<std::string> args;
        std::vector<std::string> files;  // the same from both runs
    };
    const std::vector<Case> cases = {
        {"obsmerge",
         obsmerge::run,
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"obsmerge", "m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"},
         {"m.dat", "mors.grd", "mors.hst", "moip.grd", "moip.hst", "mzrs.grd", "mzrs.hst", "meip.grd", "meip.hst",
          "mologrs.grd"}},
        {"meshslice",
         meshslice::run,
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"meshslice", "hill.msh", "hill.con", "con.grd", "hill.topo", "-Ires.grd"},
         {"con.grd", "res.grd", "Mesh_con.grd", "Mesh_res.grd"}},
        {"ipmslice",
         ipmslice::run,
         {"ipm/line1.ipm"},
         {"ipmslice", "line1.ipm", "-C120"},
         {"line1rs_inv.grd", "line1ip_inv.grd", "line1Prs_inv.grd", "line1Pip_inv.grd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        testutil::TempDir real, stub;
        for (const testutil::TempDir* d : {&real, &stub}) apptest::copy_samples(*d, c.inputs);
        const apptest::RunResult a = apptest::run(apptest::program_path(c.program), real,
                                                  std::vector<std::string>(c.args.begin() + 1, c.args.end()));
        const Outcome b = stubbed_run(stub, c.entry, c.args);
        EXPECT_EQ(a.status, 0) << a.out;
        EXPECT_EQ(b.status, 1) << b.out;
        for (const std::string& f : c.files) {
            ASSERT_TRUE(fs::exists(real.file(f))) << f;
            EXPECT_TRUE(testutil::read_file(stub.file(f)) == testutil::read_file(real.file(f))) << f << " differs";
            if (apptest::ends_with(f, ".grd") && f.rfind("Mesh_", 0) != 0) {
                EXPECT_NE(b.out.find("grid not blanked beyond the search radius (gridder status 1) : " + f),
                          std::string::npos)
                    << f;
            }
        }
        EXPECT_NE(b.out.find("not every grid was made"), std::string::npos) << b.out;
        EXPECT_EQ(a.out.find("grid not blanked"), std::string::npos);
    }
}

}  // namespace
