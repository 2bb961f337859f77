// A grid that a failed file step left not made (status -1020) is said with
// the file and the system's reason on a line of its own, after the line of
// the status: each kind of call made to fail once, on the file it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "platform/file.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace gridder_failures {

namespace fs = std::filesystem;

// The one call that fails: the first of its kind after SKIP others on the
// nth file (counted from 0 in the order the calls reach them) whose name
// begins with the prefix; a rename has no file: the first rename.
struct Fault {
    plat::IoCall call = plat::IoCall::Read;
    std::string prefix;
    std::size_t nth = 0;
    int skip = 0;
    bool done = false;
    std::vector<int> seen{};  // the files of that name met so far
};
Fault g_fault;

std::string file_name_of(int fd) { return testutil::descriptor_file_name(fd); }

bool fail_once(plat::IoCall call, int fd) {
    if (g_fault.done) return false;
    if (call != plat::IoCall::Rename) {
        if (file_name_of(fd).rfind(g_fault.prefix, 0) != 0) return false;
        std::vector<int>& seen = g_fault.seen;
        if (std::find(seen.begin(), seen.end(), fd) == seen.end()) seen.push_back(fd);
        if (seen.size() != g_fault.nth + 1 || seen.back() != fd) return false;
    }
    if (call != g_fault.call) return false;
    if (g_fault.skip-- > 0) return false;
    g_fault.done = true;
    return true;
}

// Sets the fault for the test's lifetime.
struct FaultOn {
    explicit FaultOn(Fault f) : seam_((g_fault = std::move(f), fail_once)) {}

private:
    seams::IoFaultForTesting seam_;
};

// A point file of a 5 x 5 lattice (0, 2, ... 8 each way) of a plane.
std::string lattice_points(MincPointFile& p) {
    if (!p.create("tmpdat")) return {};
    for (int i = 0; i <= 8; i += 2)
        for (int j = 0; j <= 8; j += 2) {
            const float v[] = {static_cast<float>(i + 2 * j)};
            p.write(static_cast<float>(i), static_cast<float>(j), v);
        }
    return p.ok() ? p.name() : std::string();
}

// A folder of its own, made current, with the lattice's point file.
struct LatticeRun {
    testutil::TempDir dir;
    testutil::ChangeDir here{dir.path()};
    MincPointFile p;
    std::string points = lattice_points(p);
};

MincGridResult grid_of(const std::string& points, float radius, const std::string& grid = "g.grd") {
    return minc_make_grid({.edition = std::nullopt, .grid = grid, .XO = 0, .YO = 0, .DX = 1, .DY = 1, .NC = 9,
                           .NR = 9, .RADIUS = radius, .points = points, .channel = 1, .DVAL = -99999.0f,
                           .MAXCHN = 1, .IGLOG = 1});
}

TEST(GridderFailures, TheFileAndTheReasonFollowTheStatus) {
    LatticeRun run;
    const std::string& points = run.points;
    ASSERT_FALSE(points.empty());
    const std::string eio = std::strerror(EIO);
    using plat::IoCall;
    struct Case {
        const char* what;
        Fault fault;
        float radius;  // 0: the grid is written from the row spool
        std::string line;
        std::string grid = "g.grd", file = "g.grd";  // the grid asked for and the file written
        std::string earlier = "";  // what stands at the grid's name before ("": nothing)
    };
    const Case cases[] = {
        {"write of a work file", {IoCall::Write, "~mincgr"}, 0, " cannot write the work file ~mincgr0000.tmp: " + eio},
        {"read of a work file", {IoCall::Read, "~mincgr"}, 0, " cannot read the work file ~mincgr0000.tmp: " + eio},
        {"seek in a work file", {IoCall::Seek, "~mincgr"}, 0, " cannot seek in the work file ~mincgr0000.tmp: " + eio},
        {"write of the masked spool", {IoCall::Write, "~minctm"}, 4,
         " cannot write the work file ~minctm0000.tmp: " + eio},
        {"read of the point file", {IoCall::Read, "tmpdat"}, 0, " cannot read the point file " + points + ": " + eio},
        // The gridding log's temporary is written first, the grid's next.
        {"write of the grid", {IoCall::Write, ".~", 1}, 0, " cannot write the grid g.grd: " + eio},
        // A name of one character the writer writes as outfile.grd.
        {"write of a grid the writer renames", {IoCall::Write, ".~", 1}, 0,
         " cannot write the grid outfile.grd: " + eio, "x", "outfile.grd"},
        {"close of the grid", {IoCall::Close, ".~", 1}, 0, " cannot close the grid g.grd: " + eio},
        {"rename of the grid", {IoCall::Rename, ""}, 0, " cannot put in place the grid g.grd: " + eio},
        // A grid that replaces a file is flushed to its disk before its
        // rename: a flush that fails is a write that did not reach it.
        {"flush of a grid that replaces a file", {IoCall::Flush, ".~", 1}, 0, " cannot write the grid g.grd: " + eio,
         "g.grd", "g.grd", "earlier grid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.earlier.empty()) testutil::write_file(c.file, c.earlier);
        MincGridResult r;
        {
            FaultOn on(c.fault);
            r = grid_of(points, c.radius, c.grid);
            EXPECT_TRUE(g_fault.done) << "the call was not made";
        }
        EXPECT_EQ(r.status, minc_status::IO_FAIL);
        EXPECT_EQ(r.step_message, c.line);
        EXPECT_EQ(r.message, " grid not made (gridder status -1020) : " + c.grid + "\n" + c.line);
        if (c.earlier.empty()) {
            EXPECT_FALSE(fs::exists(c.file));
        } else {
            EXPECT_EQ(testutil::read_file(c.file), c.earlier);
        }
        // The next grid, with no fault, is made and says nothing.
        const MincGridResult next = grid_of(points, c.radius, c.grid);
        EXPECT_EQ(next.status, 0) << next.message;
        EXPECT_EQ(next.message, "");
        EXPECT_TRUE(fs::remove(c.file));
    }
}

// A rotated grid is written first unrotated, into the work grid "~mincrt"
// through the handle its creation opened, and then rotated from it into the
// grid: a failure on the work grid, its reading by the rotation included,
// names that work grid.
TEST(GridderFailures, ARotatedGridNamesTheUnrotatedWorkGridItRead) {
    LatticeRun run;
    ASSERT_FALSE(run.points.empty());
    const std::string eio = std::strerror(EIO);
    using plat::IoCall;
    struct Case {
        const char* what;
        Fault fault;
        std::string line;
    };
    const Case cases[] = {
        {"write of the work grid", {IoCall::Write, "~mincrt"}, " cannot write the work file ~mincrt0000.tmp: " + eio},
        {"seek in the work grid read", {IoCall::Seek, "~mincrt"}, " cannot seek in the work file ~mincrt0000.tmp: " + eio},
        {"read of the work grid", {IoCall::Read, "~mincrt"}, " cannot read the work file ~mincrt0000.tmp: " + eio},
    };
    auto rotated = [&] {
        float lo = 0, hi = 0;
        int status = 0;
        MINC("g.grd", 0, 0, 1, 1, 9, 9, 0, run.points, 1, -99999.0f, 1, 1, 1, lo, hi, 30.0f, status);
        return status;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 0;
        {
            FaultOn on(c.fault);
            status = rotated();
            EXPECT_TRUE(g_fault.done) << "the call was not made";
        }
        EXPECT_EQ(status, minc_status::IO_FAIL);
        EXPECT_EQ(minc_failed_step(minc_context()), c.line);
        EXPECT_FALSE(fs::exists("g.grd"));
        ASSERT_EQ(rotated(), 0);
        EXPECT_EQ(minc_failed_step(minc_context()), "");
        fs::remove("g.grd");
    }
}

// A mask row the blanking could not read is no reason for a later failure
// of the run: with every name of the masked spool taken, the run ends
// without a file call that failed, and says the status alone.
TEST(GridderFailures, AFailureTheRunWentOnFromIsNoReason) {
    LatticeRun run;
    ASSERT_FALSE(run.points.empty());
    // The mask file's second read is its first row's, in the blanking.
    const Fault unread_row{plat::IoCall::Read, "~mincms", 0, 1};
    {
        FaultOn on(unread_row);
        const MincGridResult r = grid_of(run.points, 4);
        ASSERT_TRUE(g_fault.done);
        ASSERT_EQ(r.status, 1) << "the run did not go on from the failed read";
        fs::remove("g.grd");
    }
    for (int k = 0; k <= 256; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "~minctm%04d.tmp", k);
        testutil::write_file(name, "taken\n");
    }
    testutil::write_file("~minctm", "taken\n");
    FaultOn on(unread_row);
    const MincGridResult r = grid_of(run.points, 4);
    EXPECT_TRUE(g_fault.done);
    EXPECT_EQ(r.status, minc_status::IO_FAIL);
    EXPECT_EQ(r.step_message, "");
    EXPECT_EQ(r.message, " grid not made (gridder status -1020) : g.grd");
}

TEST(GridderFailures, AFailureWithoutAReasonKeepsItsOneLine) {
    // A point file that does not exist and a folder where the row spool's
    // names cannot be made say the status alone, even after a failed call
    // of an earlier grid.
    LatticeRun run;
    const std::string& points = run.points;
    ASSERT_FALSE(points.empty());
    {
        FaultOn on({plat::IoCall::Write, "~mincgr"});
        ASSERT_FALSE(grid_of(points, 0).step_message.empty());
    }
    const MincGridResult r = grid_of("absent.tmp", 0);
    EXPECT_EQ(r.status, minc_status::IO_FAIL);
    EXPECT_EQ(r.step_message, "");
    EXPECT_EQ(r.message, " grid not made (gridder status -1020) : g.grd");
}

}  // namespace gridder_failures
