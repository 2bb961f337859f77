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

#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "meshexport/lib/run.hpp"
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
        EXPECT_NE(b.out.find("every grid was made, but not every grid was blanked beyond the search radius : "),
                  std::string::npos)
            << b.out;
        EXPECT_EQ(a.out.find("grid not blanked"), std::string::npos);
    }
}

// The line that ends a run whose grids were all made and kept says what
// else happened, in every program that grids: a grid not blanked beyond the
// search radius (the first such named), or a gridding log that could not be
// made (named as its own message names it); status 1, and ipmslice writes
// the line into its run log too.
TEST(GridderStatus, TheClosingLineSaysWhatHappenedWhenEveryGridWasMade) {
    enum class Fault { GridNotBlanked, LogNotMade };
    struct Case {
        const char* program;
        int (*entry)(int, char**);
        std::vector<std::string> inputs;  // copied from the samples
        std::vector<std::string> args;
        Fault fault;
        std::string closing;  // the last line; {dir} the run's folder
    };
    const std::string blanked = "every grid was made, but not every grid was blanked beyond the search radius : ";
    const std::string logged = "every grid was made, but a gridding log could not be written : ";
    const std::vector<std::string> survey = {"survey/dcobs.obs", "survey/dcmod.pre"};
    const std::vector<std::string> mesh = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"};
    const std::vector<std::string> obsmerge = {"obsmerge", "m.dat", "dcobs.obs", "dcmod.pre"};
    const std::vector<std::string> meshslice = {"meshslice", "hill.msh", "hill.con", "con.grd", "-Ires.grd"};
    const std::vector<std::string> meshexport = {"meshexport", "hill.msh", "hill.con", "hill.chg", "o"};
    const std::vector<std::string> ipdgrids = {"ipdgrids", "line1"};
    const std::vector<std::string> ipmslice = {"ipmslice", "line1.ipm"};
    const std::vector<Case> cases = {
        {"obsmerge", obsmerge::run, survey, obsmerge, Fault::GridNotBlanked, " " + blanked + "mmrs.grd"},
        {"obsmerge", obsmerge::run, survey, obsmerge, Fault::LogNotMade, " " + logged + "minc.log"},
        {"meshslice", meshslice::run, mesh, meshslice, Fault::GridNotBlanked, " " + blanked + "res.grd"},
        {"meshslice", meshslice::run, mesh, meshslice, Fault::LogNotMade, " " + logged + "{dir}/minc.log"},
        {"meshexport", meshexport::run, mesh, meshexport, Fault::GridNotBlanked, " " + blanked + "o_ip.grd"},
        {"meshexport", meshexport::run, mesh, meshexport, Fault::LogNotMade, " " + logged + "minc.log"},
        {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, ipdgrids, Fault::GridNotBlanked,
         " " + blanked + "line1mrs.grd"},
        {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, ipdgrids, Fault::LogNotMade, " " + logged + "minc.log"},
        // Written as a free-format record: a blank, then the message.
        {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, ipmslice, Fault::GridNotBlanked,
         "  " + blanked + "line1logres_inv.grd"},
        {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, ipmslice, Fault::LogNotMade,
         "  " + logged + "{dir}/minc.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.fault == Fault::LogNotMade ? ", a log not made" : ", a grid not blanked"));
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.inputs);
        Outcome o;
        {
            plat::RunScope scope;
            const seams::GridderForTesting harness(scope, c.fault == Fault::LogNotMade
                                                              ? apptest::first_log_not_made()
                                                              : apptest::grids_not_blanked_from(2));
            o = apptest::run_entry_in(dir.path(), c.entry, c.args);
        }
        std::string closing = c.closing;
        if (const std::size_t at = closing.find("{dir}"); at != std::string::npos)
            closing.replace(at, 5, dir.path().string());
        EXPECT_EQ(o.status, 1) << o.out;
        ASSERT_FALSE(o.out.empty());
        EXPECT_EQ(apptest::split_lines(o.out).back(), closing) << o.out;
        EXPECT_EQ(o.out.find("grid not made"), std::string::npos) << o.out;
        // Each grid's own message comes before.
        const char* own = c.fault == Fault::LogNotMade ? "cannot write gridding log : "
                                                       : "grid not blanked beyond the search radius (gridder status 1) : ";
        EXPECT_NE(o.out.find(own), std::string::npos) << o.out;
        if (std::string(c.program) == "ipmslice") {
            EXPECT_EQ(testutil::read_file(dir.file("line1.log")), closing + "\n");
        }
    }
}

}  // namespace
