// A grid that a failed file step left not made (status -1020) is said with
// the file and the system's reason on a line of its own, after the line of
// the status: each kind of call made to fail once, on the file it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

// The one call that fails: the first of its kind on the nth file (counted
// from 0 in the order the calls reach them) whose name begins with the
// prefix; a rename has no file: the first rename.
struct Fault {
    plat::IoCall call = plat::IoCall::Read;
    std::string prefix;
    std::size_t nth = 0;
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
    return p.close() ? p.name() : std::string();
}

// A folder of its own, made current, with the lattice's point file.
struct LatticeRun {
    testutil::TempDir dir;
    testutil::ChangeDir here{dir.path()};
    MincPointFile p;
    std::string points = lattice_points(p);
};

MincGridResult grid_of(const std::string& points, float radius) {
    return minc_make_grid({.edition = std::nullopt, .grid = "g.grd", .XO = 0, .YO = 0, .DX = 1, .DY = 1, .NC = 9,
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
        {"rename of the grid", {IoCall::Rename, ""}, 0, " cannot put in place the grid g.grd: " + eio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MincGridResult r;
        {
            FaultOn on(c.fault);
            r = grid_of(points, c.radius);
            EXPECT_TRUE(g_fault.done) << "the call was not made";
        }
        EXPECT_EQ(r.status, minc_status::IO_FAIL);
        EXPECT_EQ(r.step_message, c.line);
        EXPECT_EQ(r.message, " grid not made (gridder status -1020) : g.grd\n" + c.line);
        EXPECT_FALSE(fs::exists("g.grd"));
        // The next grid, with no fault, is made and says nothing.
        const MincGridResult next = grid_of(points, c.radius);
        EXPECT_EQ(next.status, 0) << next.message;
        EXPECT_EQ(next.message, "");
        fs::remove("g.grd");
    }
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
