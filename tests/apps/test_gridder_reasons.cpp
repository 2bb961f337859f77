// What the programs say of a grid the gridder could not make or whose log it
// could not write: a failed file step of the gridder (a work file's write
// made to fail in this process, or a work file's seek, read or write made to
// fail by the system in a traced run of the built program) is said with the
// file and the system's reason after the grid's status line, in every
// program that grids; and ipmslice's summary names the gridding log that
// could not be written as the gridder's result gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "ipmslice/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "minc/gridcall.hpp"
#include "obsmerge/lib/run.hpp"
#include "platform/file.hpp"
#include "platform/runscope.hpp"
#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace gridder_reasons {

namespace fs = std::filesystem;

// Every write to a work file of the block solutions ("~mincsb...") fails.
bool block_file_write_fails(plat::IoCall call, int fd) {
    return call == plat::IoCall::Write && testutil::descriptor_file_name(fd).rfind("~mincsb", 0) == 0;
}

TEST(GridderReasons, EveryProgramSaysTheFileAndTheReason) {
    struct Case {
        const char* program;
        int (*entry)(int, char**);
        std::vector<std::string> inputs;  // copied from the samples
        std::vector<std::string> args;
        std::string grid;    // a grid of the run
        std::string indent;  // before the status line
    };
    const std::vector<Case> cases = {
        {"obsmerge",
         obsmerge::run,
         {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"},
         {"obsmerge", "m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "ipmod.pre"},
         "mors.grd",
         ""},
        {"meshslice",
         meshslice::run,
         {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.topo"},
         {"meshslice", "hill.msh", "hill.con", "con.grd", "hill.topo", "-Ires.grd"},
         "res.grd",
         ""},
        // A free-format record: one blank more before its first line.
        {"ipmslice", ipmslice::run, {"ipm/line1.ipm"}, {"ipmslice", "line1.ipm"}, "line1rs_inv.grd", " "},
    };
    const std::string reason = std::strerror(EIO);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.inputs);
        const apptest::EntryOutcome o = [&] {
            seams::IoFaultForTesting fault(block_file_write_fails);
            return apptest::run_entry_in(dir.path(), c.entry, c.args);
        }();
        EXPECT_EQ(o.status, 1);
        const std::vector<std::string> lines = apptest::split_lines(o.out);
        const std::string status = c.indent + " grid not made (gridder status -1020) : " + c.grid;
        const auto at = std::find(lines.begin(), lines.end(), status);
        ASSERT_NE(at, lines.end()) << o.out;
        ASSERT_NE(at + 1, lines.end());
        EXPECT_EQ(at[1], " cannot write the work file ~mincsb0000.tmp: " + reason);
        EXPECT_FALSE(fs::exists(dir.file(c.grid)));
    }
}

// A call of a traced run: which of the run's calls of its kind it is (from
// 1) and the name of the file it was made on.
struct TracedCall {
    int nth = 0;
    std::string file;
};

// The first call of that kind on a work file of the gridder ("~minc...") in
// a trace written with the files' names (strace -y): "lseek(8</dir/~mincir0000.tmp>, ...".
TracedCall first_on_a_work_file(const std::string& trace, const std::string& call) {
    const std::regex line("^" + call + R"re(\([0-9]+<([^>]*)>)re");
    int nth = 0;
    for (const std::string& l : apptest::split_lines(trace)) {
        if (l.rfind(call + "(", 0) != 0) continue;
        ++nth;
        std::smatch m;
        if (!std::regex_search(l, m, line)) continue;
        const std::string file = fs::path(m[1].str()).filename().string();
        if (file.rfind("~minc", 0) == 0) return {nth, file};
    }
    return {};
}

// A work file's seek, read or write that the system fails (strace makes the
// call fail with EIO, the first of its kind on a work file, found by a first
// run traced alike): the grid is not made, and the line after its status
// names the work file, the step and the system's reason.
TEST(GridderReasons, ARealFailedCallOnAWorkFileIsSaid) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::string program = apptest::program_path("meshslice");
    const std::vector<std::string> samples = {"mesh/hill.msh", "mesh/hill.con"};
    const std::vector<std::string> args = {"hill.msh", "hill.con", "a.grd"};
    const std::string traced = "timeout 120 /usr/bin/strace -qq -y -s 8 -e trace=lseek,read,write";
    testutil::TempDir traces, clean;
    const std::string trace = traces.file("calls");
    apptest::copy_samples(clean, samples);
    const apptest::RunResult a = apptest::run(program, clean, args, "", traced + " -o " + apptest::shell_quote(trace));
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    const std::string calls = testutil::read_file(trace);

    struct Case {
        const char* call;
        const char* step;
    };
    const Case cases[] = {{"lseek", "seek in"}, {"read", "read"}, {"write", "write"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const TracedCall first = first_on_a_work_file(calls, c.call);
        ASSERT_GT(first.nth, 0) << "no " << c.call << " on a work file";
        testutil::TempDir dir;
        apptest::copy_samples(dir, samples);
        const apptest::RunResult r =
            apptest::run(program, dir, args, "",
                         traced + " -o /dev/null -e inject=" + c.call + ":error=EIO:when=" + std::to_string(first.nth));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::vector<std::string> lines = apptest::split_lines(r.out);
        const auto at = std::find(lines.begin(), lines.end(), " grid not made (gridder status -1020) : a.grd");
        ASSERT_NE(at, lines.end()) << r.out;
        ASSERT_NE(at + 1, lines.end()) << r.out;
        EXPECT_EQ(at[1], std::string(" cannot ") + c.step + " the work file " + first.file + ": " + std::strerror(EIO));
        EXPECT_FALSE(fs::exists(dir.file("a.grd")));
    }
}

// The real gridder with a folder standing at the gridding log's name, which
// the log then cannot be made under.
int grid_without_log(const MincGridRequest& r) {
    std::error_code ec;
    fs::create_directory("minc.log", ec);
    const int status = apptest::grid_with_minc(r);
    fs::remove("minc.log", ec);
    return status;
}

TEST(GridderReasons, IpmsliceNamesTheLogTheGridderCouldNotWrite) {
    testutil::TempDir dir;
    apptest::copy_samples(dir, {"ipm/line1.ipm"});
    apptest::EntryOutcome o;
    {
        plat::RunScope scope;
        seams::GridderForTesting gridder(scope, grid_without_log);
        o = apptest::run_entry_in(dir.path(), ipmslice::run, {"ipmslice", "line1.ipm"});
    }
    EXPECT_EQ(o.status, 1);
    const std::string log = (fs::canonical(dir.path()) / "minc.log").string();
    const std::string summary = "  every grid was made, but a gridding log could not be written : " + log;
    EXPECT_EQ(apptest::split_lines(o.out).back(), summary) << o.out;
    EXPECT_EQ(testutil::read_file(dir.file("line1.log")), summary + "\n");
    EXPECT_TRUE(fs::exists(dir.file("line1rs_inv.grd")));
}

}  // namespace gridder_reasons
