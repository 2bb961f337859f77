// The grid masks of ipmslice -C (the clip band) and meshslice with a
// topography blank the grid before it is put in place: the grid's name
// holds either the file it held before the run or the whole masked grid,
// whatever happens during the mask pass (a mask that fails, a signal).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

bool strace_works() {
    return fs::exists("/usr/bin/strace") && testutil::run_shell("/usr/bin/strace -o /dev/null true >/dev/null 2>&1").exit_status() == 0;
}

// The lines of a trace.
std::vector<std::string> trace_lines(const std::string& trace) {
    std::istringstream in(testutil::read_file(trace));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A traced call: the mask's opening of an unfinished copy (a hidden ".~"
// file opened without O_CREAT), and the rename that puts GRID in place.
bool opens_a_copy(const std::string& line) {
    return line.rfind("openat(", 0) == 0 && line.find("\".~") != std::string::npos &&
           line.find("O_CREAT") == std::string::npos;
}
bool puts_in_place(const std::string& line, const std::string& grid) {
    return line.rfind("rename(", 0) == 0 && line.find("\"" + grid + "\")") != std::string::npos;
}

// Which openat call of a run (1 for its first) is the mask's opening of the
// grid's unfinished copy: the last opening of a copy before the copy is
// put in place as GRID. 0 when the trace has none.
int mask_open_call(const std::string& trace, const std::string& grid) {
    int calls = 0, mask_open = 0;
    for (const std::string& line : trace_lines(trace)) {
        if (puts_in_place(line, grid)) return mask_open;
        if (line.rfind("openat(", 0) == 0) ++calls;
        if (opens_a_copy(line)) mask_open = calls;
    }
    return 0;
}

// The run of C under strace (STRACE: its options) in DIR, with the samples
// and an earlier grid of MODE at the grid's name.
RunResult traced_run(const MaskedRun& c, const testutil::TempDir& dir, const std::string& strace,
                     fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    apptest::copy_samples(dir, c.samples);
    testutil::write_file(dir.file(c.grid), EARLIER);
    fs::permissions(dir.file(c.grid), mode);
    return apptest::run(apptest::program_path(c.program), dir, c.args, "", "/usr/bin/strace -qq " + strace);
}

// A mask that cannot open the grid it is given fails (the opening is made
// to fail by strace, found by a first run traced alike): the grid is then
// not made, the earlier one stays, no unfinished copy is left, and the
// mask's failure is the only message about it.
TEST(GridMasks, AMaskThatFailsLeavesTheEarlierGrid) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    for (const MaskedRun& c : RUNS) {
        SCOPED_TRACE(c.program);
        testutil::TempDir traces, first, dir;
        const std::string trace = traces.file("openat.txt");
        const RunResult traced = traced_run(c, first, "-e trace=openat,rename -o " + apptest::shell_quote(trace));
        ASSERT_EQ(traced.status, 0) << traced.out << traced.err;
        const int call = mask_open_call(trace, c.grid);
        ASSERT_GT(call, 0) << testutil::read_file(trace);

        const RunResult r = traced_run(
            c, dir, "-o /dev/null -e trace=openat,rename -e inject=openat:error=EACCES:when=" + std::to_string(call));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out, c.mask_message + "-2) : " + c.grid + "\n")) << r.out;
        EXPECT_FALSE(apptest::contains(r.out, "grid not made (gridder status")) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.grid)), EARLIER);
        EXPECT_FALSE(temporary_left(dir));
    }
}

// While the mask writes into the grid's unfinished copy, the copy is its
// owner's alone (mode 0600), whatever the earlier grid's mode: nobody can
// open it then and follow what the mask writes. It takes the earlier grid's
// mode only once complete.
TEST(GridMasks, TheCopyIsTheOwnersAloneWhileTheMaskWritesIt) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read;
    for (const MaskedRun& c : RUNS) {
        SCOPED_TRACE(c.program);
        testutil::TempDir traces, dir;
        const std::string trace = traces.file("calls.txt");
        const RunResult r =
            traced_run(c, dir, "-e trace=openat,fchmod,rename -o " + apptest::shell_quote(trace), readable);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(fs::status(dir.file(c.grid)).permissions() & fs::perms::mask, readable);
        // The grid's own calls, back from its rename: the mode is given
        // after the mask's opening of the copy.
        const std::vector<std::string> lines = trace_lines(trace);
        std::size_t renamed = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (puts_in_place(lines[i], c.grid)) renamed = i;
        ASSERT_LT(renamed, lines.size()) << testutil::read_file(trace);
        std::size_t opened = renamed, moded = renamed;
        for (std::size_t i = renamed; i-- > 0 && opened == renamed;) {
            if (lines[i].rfind("fchmod(", 0) == 0 && moded == renamed) moded = i;
            if (opens_a_copy(lines[i])) opened = i;
        }
        ASSERT_LT(opened, renamed) << "no mask opened the copy";
        ASSERT_LT(moded, renamed) << "no mode given";
        EXPECT_LT(opened, moded) << "the mode was given before the mask wrote the copy";
    }
}

// The signal of the report: SIGTERM at the second write to the grid's name.
// The run either ends by it with the earlier grid in place, or (nothing is
// written to the name once the grid is in place) is not stopped and leaves
// the whole masked grid; never a grid half masked.
TEST(GridMasks, ASignalLeavesTheEarlierGridOrTheWholeMaskedOne) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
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
