// Every program run twice in one folder through its entry inside this
// process, nothing cleared between the runs: after each run the folder holds
// what the built program leaves there run twice in processes of their own,
// and each run says the same on the console (the second finds the first's
// outputs in place: an input of the first run, a name it planned, is nothing
// to the second). The runs leave no descriptor open behind them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "built_programs.hpp"
#include "dizazo/lib/run.hpp"
#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "ipmtrans/lib/run.hpp"
#include "isoline/lib/run.hpp"
#include "meshexport/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "meshtrans/lib/run.hpp"
#include "minc/gridcall.hpp"
#include "obsadjust/lib/run.hpp"
#include "obsmerge/lib/run.hpp"
#include "platform/runscope.hpp"
#include "polymask/lib/run.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace entry_runs {
namespace {

struct Case {
    const char* program;
    int (*entry)(int, char**);
    std::vector<std::string> samples;  // copied into the run's folder
    std::vector<std::string> args;     // after the program's name
    std::string input;                 // the answers on standard input
    std::string again = input;         // the answers when the outputs are there already
};

const Case CASES[] = {
    {"obsmerge",
     obsmerge::run,
     {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
     {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"},
     ""},
    {"meshslice",
     meshslice::run,
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "con.grd", "hill.topo", "-Ires.grd"},
     ""},
    {"meshexport",
     meshexport::run,
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill.chg", "hill.xyz", "hill.topo", "-L5"},
     ""},
    {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"line1.ipm", "-C120"}, ""},
    {"ipdgrids", ipdgrids::run, {"ipd/line1.ipd"}, {"line1"}, ""},
    {"isoline",
     isoline::run,
     {"isoline/anomaly.grd", "isoline/levels.txt"},
     {"anomaly.grd", "levels.txt", "anomaly.cnt"},
     ""},
    {"obsadjust",
     obsadjust::run,
     {"obsadjust/local.obs", "obsadjust/regional_grav.obs"},
     {"local.obs", "-", "regional_grav.obs", "residual.obs", "5", "0.01"},
     ""},
    {"meshtrans",
     meshtrans::run,
     {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
     {"hill.msh", "hill.con", "hill_log.con", "hill.topo"},
     ""},
    {"ipmtrans",
     ipmtrans::run,
     {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"},
     {"line1.ipm", "line1ip.ipm", "merged.ipm"},
     ""},
    {"polymask",
     polymask::run,
     {"polymask/points.dat", "polymask/area.pol", "polymask/inside.inp"},
     {"inside.inp", "inside.dat"},
     ""},
    {"dizazo",
     dizazo::run,
     {"dizazo/survey.dmp"},
     {},
     "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n2\n",
     "survey.dmp\nsurvey.dat\ny\n0\n0\n100\n500\n2\n"},
};

// The table has a case for every program of the build.
TEST(EntryRuns, EveryProgramOfTheBuildHasACase) {
    std::vector<std::string> tabled;
    for (const Case& c : CASES) tabled.push_back(c.program);
    EXPECT_EQ(apptest::sorted(tabled), apptest::sorted(apptest::BUILT_PROGRAMS));
}

// A failed case is named by its program and command line.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.program;
    for (const std::string& a : c.args) *os << ' ' << a;
}

class EntryRuns : public ::testing::TestWithParam<Case> {};

TEST_P(EntryRuns, TwoRunsInOneProcessEqualTwoRunsOfTheBuiltProgram) {
    const Case& c = GetParam();
    testutil::TempDir built, here;
    for (const testutil::TempDir* d : {&built, &here}) apptest::copy_samples(*d, c.samples);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), c.program);
    const std::size_t before = testutil::open_descriptors();
    for (const std::string* input : {&c.input, &c.again}) {
        SCOPED_TRACE(input == &c.input ? "the first run" : "the second run");
        const apptest::RunResult alone = apptest::run(apptest::program_path(c.program), built, c.args, *input);
        ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
        const apptest::EntryOutcome run = apptest::run_entry_in(here.path(), c.entry, args, *input);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(apptest::folder_put_by_name(run.out, here), apptest::folder_put_by_name(alone.out, built));
        const std::map<std::string, std::string> expected = apptest::files_of(built), made = apptest::files_of(here);
        EXPECT_EQ(apptest::names_in(here), apptest::names_in(built));
        for (const auto& [name, content] : expected) {
            const auto it = made.find(name);
            ASSERT_NE(it, made.end()) << name;
            EXPECT_TRUE(it->second == content) << name << " differs";
        }
    }
    EXPECT_EQ(testutil::open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, EntryRuns, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.program); });

// Memory that runs out while a program grids (the gridder call replaced by
// one that throws, in a scope around the run) ends the run with the message
// naming the input being gridded; nothing the run had under way is left.
TEST(EntryRuns, MemoryRunningOutWhileGriddingNamesTheInput) {
    struct Gridding {
        const Case* c;
        std::string input;
    };
    const auto program = [](const char* name) {
        for (const Case& c : CASES)
            if (std::string(c.program) == name) return &c;
        return static_cast<const Case*>(nullptr);
    };
    const Gridding cases[] = {
        {program("obsmerge"), "dcobs.obs"}, {program("meshslice"), "hill.con"}, {program("meshexport"), "hill.con"},
        {program("ipmslice"), "line1.ipm"}, {program("ipdgrids"), "line1.ipd"},
    };
    for (const Gridding& g : cases) {
        ASSERT_NE(g.c, nullptr);
        SCOPED_TRACE(g.c->program);
        testutil::TempDir dir;
        apptest::copy_samples(dir, g.c->samples);
        std::vector<std::string> args = g.c->args;
        args.insert(args.begin(), g.c->program);
        plat::RunScope scope;
        const seams::GridderForTesting harness(scope, [](const MincGridRequest&) -> int { throw std::bad_alloc(); });
        const apptest::EntryOutcome r = apptest::run_entry_in(dir.path(), g.c->entry, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(apptest::ends_with(r.out, " not enough memory to process : " + g.input + "\n")) << r.out;
        for (const std::string& n : apptest::names_in(dir)) {
            EXPECT_NE(n.rfind(".~", 0), 0u) << n;
            EXPECT_FALSE(apptest::ends_with(n, ".tmp")) << n;
        }
    }
}

}  // namespace
}  // namespace entry_runs
