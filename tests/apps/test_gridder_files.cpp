// The gridder's own files through whole programs: a gridding log that cannot
// be put in place at the end is said (and ipmslice's summary names it when
// it alone failed), a work file whose numbered names are all taken never
// falls back to a name the run makes, and one that cannot be removed is
// named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace gridder_files {

namespace fs = std::filesystem;

// A rename the run made: the call's name, its count among the run's calls of
// that name (from 1) and the name it put in place.
struct Rename {
    std::string call;
    int nth = 0;
    std::string to;
};

// The renames of a run, from the trace strace wrote of it.
std::vector<Rename> renames_in(const std::string& trace) {
    // rename("from", "to") = 0, renameat(AT_FDCWD, "from", AT_FDCWD, "to") = 0 and the like.
    static const std::regex line(
        R"re(^(rename|renameat|renameat2)\((?:[^,]*, )?"[^"]*", (?:[^,]*, )?"([^"]*)".*= 0)re");
    std::vector<Rename> v;
    std::map<std::string, int> count;
    for (const std::string& l : apptest::split_lines(trace)) {
        std::smatch m;
        if (std::regex_search(l, m, line)) v.push_back({m[1], ++count[m[1]], m[2]});
    }
    return v;
}

bool temporary_left(const testutil::TempDir& dir) {
    for (const std::string& n : apptest::names_in(dir))
        if (n.rfind(".~", 0) == 0) return true;
    return false;
}

// A gridding log written whole whose rename into place fails (the call made
// to fail by strace) is said, the run ends with status 1, and the grid it
// logged stays made; nothing of the log is left behind.
TEST(GridderFiles, AGriddingLogThatCannotBePutInPlaceIsSaid) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::string grid;  // the grid gridded first
        bool says_absolute;  // the log's failure names it by absolute path
    };
    const std::vector<Case> cases = {
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {"m.dat", "dcobs.obs", "dcmod.pre"}, "mors.grd", false},
        {"ipdgrids", {"ipd/line1.ipd"}, {"line1"}, "line1ors.grd", false},
        {"ipmslice", {"ipm/line1.ipm"}, {"line1"}, "line1rs_inv.grd", true},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "a.grd"}, "a.grd", true},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {"hill.msh", "hill.con", "hill.chg", "o"},
         "o_res.grd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = apptest::program_path(c.program);
        testutil::TempDir traces;
        const std::string trace = traces.file("renames");
        const std::string traced = "/usr/bin/strace -qq -s 4096 -o " + apptest::shell_quote(trace) +
                                   " -e trace=rename,renameat,renameat2";

        // A clean run: which rename puts the first gridding log in place.
        testutil::TempDir clean;
        apptest::copy_samples(clean, c.samples);
        ASSERT_EQ(apptest::run(program, clean, c.args, "", traced).status, 0);
        const std::vector<Rename> done = renames_in(testutil::read_file(trace));
        const auto log = std::find_if(done.begin(), done.end(), [](const Rename& r) {
            return apptest::ends_with(r.to, "minc.log");
        });
        ASSERT_NE(log, done.end()) << testutil::read_file(trace);

        // The same run with that rename failing.
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        const std::string failing =
            traced + " -e inject=" + log->call + ":error=EIO:when=" + std::to_string(log->nth);
        const apptest::RunResult r = apptest::run(program, dir, c.args, "", failing);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // The gridder puts its log in place by a name relative to the
        // current folder; the current edition says it by its absolute path.
        std::string said = log->to;
        if (c.says_absolute && said.rfind('/', 0) != 0) said = dir.path().string() + "/" + said;
        EXPECT_TRUE(apptest::contains(r.out, " cannot write gridding log : " + said + "\n")) << r.out;
        EXPECT_TRUE(fs::is_regular_file(dir.file(c.grid)));
        EXPECT_EQ(testutil::read_file(dir.file(c.grid)), testutil::read_file(clean.file(c.grid)));
        EXPECT_FALSE(temporary_left(dir));
    }
}

// Every numbered name of the gridder's row spool (~mincgr0000.tmp to
// ~mincgr0256.tmp) is taken, and the grid itself is named "~mincgr", the
// name the spool would fall back to: the gridder takes no name the run
// makes, so the grid is not made and said (a work file that cannot be
// made), the taken names stay as they were and nothing stands at the grid's
// name.
TEST(GridderFiles, AWorkFileWithEveryNumberTakenNeverTakesTheGridsName) {
    testutil::TempDir dir;
    apptest::copy_samples(dir, {"mesh/hill.msh", "mesh/hill.con"});
    for (int k = 0; k <= 256; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "~mincgr%04d.tmp", k);
        testutil::write_file(dir.file(name), "taken\n");
    }
    const auto before = apptest::folder_contents(dir);
    const apptest::RunResult r =
        apptest::run(apptest::program_path("meshslice"), dir, {"hill.msh", "hill.con", "~mincgr"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(apptest::has_line(r, " grid not made (gridder status -1020) : ~mincgr")) << r.out;
    // The outputs made before the gridding, and its log, are the only new
    // files; every other stays as it was.
    auto after = apptest::folder_contents(dir);
    EXPECT_FALSE(after.count("~mincgr"));
    for (const char* made : {"~mincgr.xyz", "Mesh_~mincgr", "minc.log"}) {
        EXPECT_TRUE(after.count(made)) << made;
        after.erase(made);
    }
    EXPECT_EQ(after, before);
}

// ipmslice's summary says what failed: with only a gridding log that could
// not be put in place (every grid made), the log is named, on the console
// and in the run log; with a grid not made too, not every grid was. Both end
// with status 1.
TEST(GridderFiles, IpmsliceSummaryNamesAGriddingLogThatAloneFailed) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::string program = apptest::program_path("ipmslice");
    testutil::TempDir traces;
    const std::string trace = traces.file("renames");
    const std::string traced = "/usr/bin/strace -qq -s 4096 -o " + apptest::shell_quote(trace) +
                               " -e trace=rename,renameat,renameat2";
    testutil::TempDir clean;
    apptest::copy_samples(clean, {"ipm/line1.ipm"});
    ASSERT_EQ(apptest::run(program, clean, {"line1"}, "", traced).status, 0);
    const std::vector<Rename> done = renames_in(testutil::read_file(trace));
    // The first gridding log put in place, and the grid put in place next.
    const auto log = std::find_if(done.begin(), done.end(), [](const Rename& r) {
        return apptest::ends_with(r.to, "minc.log");
    });
    ASSERT_NE(log, done.end());
    ASSERT_NE(log + 1, done.end());
    ASSERT_EQ(log[1].call, log->call);
    ASSERT_TRUE(apptest::ends_with(log[1].to, ".grd")) << log[1].to;
    const std::string grid = log[1].to;

    struct Case {
        const char* what;
        int last;  // the last rename that fails, from the log's
        bool grids_made;
    } cases[] = {
        {"the log alone", log->nth, true},
        {"the log and the next grid", log->nth + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        apptest::copy_samples(dir, {"ipm/line1.ipm"});
        const std::string failing = traced + " -e inject=" + log->call + ":error=EIO:when=" +
                                    std::to_string(log->nth) + ".." + std::to_string(c.last);
        const apptest::RunResult r = apptest::run(program, dir, {"line1"}, "", failing);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string said = dir.path().string() + "/minc.log";
        // Written as a free-format record: a blank, then the message.
        const std::string summary = c.grids_made
                                        ? "  every grid was made, but a gridding log could not be written : " + said
                                        : std::string("  not every grid was made");
        EXPECT_EQ(apptest::split_lines(r.out).back(), summary) << r.out;
        EXPECT_TRUE(apptest::has_line(r, "  cannot write gridding log : " + said)) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("line1.log")), summary + "\n");
        EXPECT_EQ(fs::exists(dir.file(grid)), c.grids_made);
        EXPECT_EQ(r.err, "");
    }
}

// A work file whose removal fails (the call made to fail by strace) is named
// on standard error, so that the user knows it may be deleted; the run goes
// on as before: the same status, console and outputs.
TEST(GridderFiles, AWorkFileThatCannotBeRemovedIsNamed) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"ipdgrids", {"ipd/line1.ipd"}, {"line1"}},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {"m.dat", "dcobs.obs", "dcmod.pre"}},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {"hill.msh", "hill.con", "a.grd"}},
    };
    // unlink("name") = 0, unlinkat(AT_FDCWD, "name", 0) = 0: the call, its
    // name and whether it removed a file.
    static const std::regex call(R"re(^(unlink|unlinkat)\((?:[^,]*, )?"([^"]*)".*= (-?[0-9]+))re");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = apptest::program_path(c.program);
        testutil::TempDir traces;
        const std::string trace = traces.file("unlinks");
        const std::string traced =
            "/usr/bin/strace -qq -s 4096 -o " + apptest::shell_quote(trace) + " -e trace=unlink,unlinkat";

        // A clean run: the first call that removes a file.
        testutil::TempDir clean;
        apptest::copy_samples(clean, c.samples);
        const apptest::RunResult a = apptest::run(program, clean, c.args, "", traced);
        ASSERT_EQ(a.status, 0) << a.out << a.err;
        std::string syscall, name;
        int nth = 0;
        std::map<std::string, int> count;
        for (const std::string& l : apptest::split_lines(testutil::read_file(trace))) {
            std::smatch m;
            if (!std::regex_search(l, m, call)) continue;
            const int k = ++count[m[1]];
            if (m[3] == "0") {
                syscall = m[1];
                name = m[2];
                nth = k;
                break;
            }
        }
        ASSERT_FALSE(name.empty()) << testutil::read_file(trace);

        // The same run with that call failing.
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        const apptest::RunResult b = apptest::run(
            program, dir, c.args, "", traced + " -e inject=" + syscall + ":error=EACCES:when=" + std::to_string(nth));
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, std::string(c.program) + ": cannot remove the work file " + name + "\n");
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
    }
}

}  // namespace gridder_files
