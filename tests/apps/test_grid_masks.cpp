// The grid masks of ipmslice -C (the clip band) and meshslice with a
// topography blank the grid before it is put in place: the grid's name
// holds either the file it held before the run or the whole masked grid,
// whatever happens during the mask pass (a mask that fails, a signal).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "ipmslice/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "platform/file.hpp"
#include "testing/seams.hpp"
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

// The lines of a trace.
std::vector<std::string> trace_lines(const std::string& trace) {
    std::istringstream in(testutil::read_file(trace));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Traced calls (strace -y names the file of each descriptor after it:
// "read(5</tmp/x/.~12_3.tmp>, ..."). An opening without O_CREAT that gives
// a descriptor of the unfinished copy COPY (a hidden ".~" file), by its
// name or any other (/proc/self/fd/N), which no run makes: the copy is
// worked on through the handle it was created with. The rename that puts
// GRID in place, and the last part of the copy's name it puts there.
bool opens_again(const std::string& line, const std::string& copy) {
    return line.rfind("openat(", 0) == 0 && line.find("O_CREAT") == std::string::npos &&
           (line.find(copy + "\"") != std::string::npos || line.find("/" + copy + ">") != std::string::npos);
}
bool puts_in_place(const std::string& line, const std::string& grid) {
    return line.rfind("rename(", 0) == 0 && line.find("\"" + grid + "\")") != std::string::npos;
}
std::string copy_put_in_place(const std::string& rename) {
    const std::size_t from = rename.find('"') + 1;
    const std::string copy = rename.substr(from, rename.find('"', from) - from);
    return copy.substr(copy.find_last_of('/') + 1);
}
// A call on a descriptor of the file whose last name part is NAME.
bool on_file(const std::string& line, const std::string& call, const std::string& name) {
    return line.rfind(call + "(", 0) == 0 && line.find("/" + name + ">") != std::string::npos;
}

// The unfinished copy of GRID in a trace's lines: the last part of its name,
// the line that created it and the rename that put it in place as GRID (the
// copies of a run's grids may take one name in turn). False when the trace
// shows no such copy.
struct CopyLife {
    std::string copy;
    std::size_t created = 0, renamed = 0;
};
bool copy_life(const std::vector<std::string>& lines, const std::string& grid, CopyLife& life) {
    life.renamed = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (puts_in_place(lines[i], grid)) life.renamed = i;
    if (life.renamed == lines.size()) return false;
    life.copy = copy_put_in_place(lines[life.renamed]);
    life.created = life.renamed;
    for (std::size_t i = 0; i < life.renamed; ++i)
        if (lines[i].rfind("openat(", 0) == 0 && lines[i].find(life.copy + "\"") != std::string::npos &&
            lines[i].find("O_CREAT") != std::string::npos && lines[i].find("EEXIST") == std::string::npos)
            life.created = i;
    return life.created < life.renamed;
}

// Which read call of a run (1 for its first) is the mask's read of the first
// stored row of GRID's unfinished copy: the second read of the copy since
// its creation (the first reads the header back), which only the mask
// reads. 0 when the trace has none.
int mask_row_read_call(const std::string& trace, const std::string& grid) {
    const std::vector<std::string> lines = trace_lines(trace);
    CopyLife life;
    if (!copy_life(lines, grid, life)) return 0;
    int calls = 0, of_copy = 0;
    for (std::size_t i = 0; i < life.renamed; ++i) {
        if (lines[i].rfind("read(", 0) != 0) continue;
        ++calls;
        if (i > life.created && on_file(lines[i], "read", life.copy) && ++of_copy == 2) return calls;
    }
    return 0;
}

// The run of C under strace (STRACE: its options) in DIR under umask 022,
// with the samples and an earlier grid of MODE at the grid's name (none:
// the grid is new).
RunResult traced_run(const MaskedRun& c, const testutil::TempDir& dir, const std::string& strace,
                     std::optional<fs::perms> mode = fs::perms::owner_read | fs::perms::owner_write) {
    apptest::copy_samples(dir, c.samples);
    if (mode) {
        testutil::write_file(dir.file(c.grid), EARLIER);
        fs::permissions(dir.file(c.grid), *mode);
    }
    return apptest::run(apptest::program_path(c.program), dir, c.args, "", "umask 022; /usr/bin/strace -qq " + strace);
}

// A mask that cannot read the grid it blanks (its read of the first row
// made to fail by strace, found by a first run traced alike) fails: the
// grid is then not made, the earlier one stays, no unfinished copy is left,
// and the mask's failure is the only message about it.
TEST(GridMasks, AMaskThatFailsLeavesTheEarlierGrid) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    for (const MaskedRun& c : RUNS) {
        SCOPED_TRACE(c.program);
        testutil::TempDir traces, first, dir;
        const std::string trace = traces.file("read.txt");
        const RunResult traced =
            traced_run(c, first, "-y -e trace=openat,read,rename -o " + apptest::shell_quote(trace));
        ASSERT_EQ(traced.status, 0) << traced.out << traced.err;
        const int call = mask_row_read_call(trace, c.grid);
        ASSERT_GT(call, 0) << testutil::read_file(trace);

        const RunResult r = traced_run(
            c, dir, "-o /dev/null -e trace=read,rename -e inject=read:error=EIO:when=" + std::to_string(call));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::contains(r.out, c.mask_message + "-4) : " + c.grid + "\n")) << r.out;
        EXPECT_FALSE(apptest::contains(r.out, "grid not made (gridder status")) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.grid)), EARLIER);
        EXPECT_FALSE(temporary_left(dir));
    }
}

// Reads of a grid's unfinished copy (a hidden ".~" file) so far; the
// second, the mask's read of the first grid's first stored row (the first
// reads the header back), fails.
int g_copy_reads = 0;
bool mask_row_read_fails(plat::IoCall call, int fd) {
    return call == plat::IoCall::Read && testutil::descriptor_file_name(fd).rfind(".~", 0) == 0 &&
           ++g_copy_reads == 2;
}

// The same failed read of the mask, made in this process by the I/O fault
// hook so that it runs under the sanitizers too (which trace no run), on the
// run's first masked grid: the grid is not made, the earlier one stays, no
// unfinished copy is left, and the mask's failure is the only message about
// it.
TEST(GridMasks, AMaskThatFailsInThisProcessLeavesTheEarlierGrid) {
    struct Run {
        const MaskedRun& masked;
        int (*entry)(int, char**);
        std::string grid;  // the first grid masked
    } runs[] = {
        {RUNS[0], ipmslice::run, "line1rs_inv.grd"},
        {RUNS[1], meshslice::run, "hill_con.grd"},
    };
    for (const Run& c : runs) {
        SCOPED_TRACE(c.masked.program);
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.masked.samples);
        testutil::write_file(dir.file(c.grid), EARLIER);
        std::vector<std::string> args = {c.masked.program};
        args.insert(args.end(), c.masked.args.begin(), c.masked.args.end());
        g_copy_reads = 0;
        const apptest::EntryOutcome o = [&] {
            const seams::IoFaultForTesting fault(mask_row_read_fails);
            return apptest::run_entry_in(dir.path(), c.entry, args);
        }();
        EXPECT_EQ(o.status, 1) << o.out;
        EXPECT_TRUE(apptest::contains(o.out, c.masked.mask_message + "-4) : " + c.grid + "\n")) << o.out;
        EXPECT_FALSE(apptest::contains(o.out, "grid not made (gridder status")) << o.out;
        EXPECT_EQ(testutil::read_file(dir.file(c.grid)), EARLIER);
        EXPECT_FALSE(temporary_left(dir));
    }
}

// The calls a trace shows for the grid's unfinished copy, from its creation
// to the rename that puts it in place as GRID.
struct CopyCalls {
    std::string created_mode;          // the mode the copy was created with
    std::vector<std::size_t> opened;   // openings of the copy by name: none
    std::vector<std::size_t> read;     // the reads of the copy through its handle (the mask's)
    std::vector<std::size_t> moded;    // the changes of mode of the copy's handle
    std::vector<std::string> modes;    // the modes they gave
};

// The copy's calls in TRACE; false when the trace shows no copy put in
// place as GRID or not its creation.
bool copy_calls(const std::string& trace, const std::string& grid, CopyCalls& calls) {
    const std::vector<std::string> lines = trace_lines(trace);
    CopyLife life;
    if (!copy_life(lines, grid, life)) return false;
    static const std::regex creation(R"(O_CREAT[A-Z_|]*, (0[0-7]+)\) = \d+<)");
    static const std::regex mode_change(R"(^fchmod\(\d+<[^>]*>, (0[0-7]+)\))");
    std::smatch m;
    if (!std::regex_search(lines[life.created], m, creation)) return false;
    calls.created_mode = m[1];
    for (std::size_t i = life.created + 1; i < life.renamed; ++i) {
        if (opens_again(lines[i], life.copy)) calls.opened.push_back(i);
        if (on_file(lines[i], "read", life.copy)) calls.read.push_back(i);
        if (on_file(lines[i], "fchmod", life.copy) && std::regex_search(lines[i], m, mode_change)) {
            calls.moded.push_back(i);
            calls.modes.push_back(m[1]);
        }
    }
    return true;
}

// The mask works on the unfinished copy of a grid through the handle the
// copy was created with, never opening it again by name: under any umask
// (0222 takes even the owner's write bit) it can write what it could
// create. While it does, the copy of a grid that replaces an earlier one is
// its owner's alone (created with mode 0600): nobody can open it then and
// follow what the mask writes. It takes the earlier grid's mode through its
// handle only once the mask is done with it. A new grid's copy is created as
// the shell's redirection creates a file (mode 0666, the umask applied), the
// mask writes into it so, and its mode is never changed.
TEST(GridMasks, TheMaskWorksOnTheCopyThroughItsHandleWhileItIsTheOwnersAlone) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read;
    struct Case {
        const char* what;
        std::optional<fs::perms> earlier;  // the earlier grid's mode; none: a new grid
        const char* created_mode;
        std::vector<std::string> modes_given;
    } cases[] = {
        {"replacing a readable grid", readable, "0600", {"0644"}},
        {"a new grid", std::nullopt, "0666", {}},
    };
    for (const MaskedRun& c : RUNS) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.program) + ", " + k.what);
            testutil::TempDir traces, dir;
            const std::string trace = traces.file("calls.txt");
            const RunResult r = traced_run(
                c, dir, "-y -e trace=openat,read,fchmod,rename -o " + apptest::shell_quote(trace), k.earlier);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(fs::status(dir.file(c.grid)).permissions() & fs::perms::mask, readable);
            CopyCalls calls;
            ASSERT_TRUE(copy_calls(trace, c.grid, calls)) << testutil::read_file(trace);
            EXPECT_EQ(calls.created_mode, k.created_mode);
            EXPECT_TRUE(calls.opened.empty()) << "the copy was opened again by name";
            ASSERT_FALSE(calls.read.empty()) << "no mask read the copy";
            EXPECT_EQ(calls.modes, k.modes_given);
            for (std::size_t moded : calls.moded)
                EXPECT_GT(moded, calls.read.back()) << "the mode was given before the mask was done with the copy";
        }
    }
}

// The signal of the report: SIGTERM at the second write to the grid's name.
// The run either ends by it with the earlier grid in place, or (nothing is
// written to the name once the grid is in place) is not stopped and leaves
// the whole masked grid; never a grid half masked.
TEST(GridMasks, ASignalLeavesTheEarlierGridOrTheWholeMaskedOne) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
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
