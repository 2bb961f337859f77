// The gridding driver with rotation: a linear field sampled on a rotated
// lattice comes back on the requested nodes; a rotated run equals gridding
// the rotated points without rotation and rotating the result with GEOROT;
// array mode delivers the same nodes; no work grid is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "minc/georot.hpp"
#include "minc/minc.hpp"
#include "minc/test_rotation_files.hpp"
#include "platform/file.hpp"
#include "platform/entry.hpp"
#include "platform/runscope.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;
using testutil::TempDir;

// Requested grid: 40 x 30 nodes of 2 x 2 at (100, 200), rotated by 30 degrees
// about its centre (140, 230).
constexpr float kX0 = 100, kY0 = 200, kDel = 2, kRot = 30;
constexpr int kNc = 40, kNr = 30;
constexpr float kXc = 140, kYc = 230;

double field(double x, double y) { return 5 + 0.02 * x - 0.03 * y; }

void write_points(const std::string& name, const std::vector<float>& p) {
    testutil::write_file(name, std::string(reinterpret_cast<const char*>(p.data()), p.size() * 4));
}

std::vector<std::string> work_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("~minc") == 0) out.push_back(e.path().filename().string());
    return out;
}

// Points on every node of the lattice rotated with the grid (1 cell apart in
// its frame, reaching well beyond the requested grid), world positions.
std::vector<float> lattice_points() {
    const double th = 30.0 * 3.14159265358979 / 180.0;
    std::vector<float> p;
    for (int j = -35; j <= 35; ++j)
        for (int i = -35; i <= 35; ++i) {
            const double s = i * kDel, t = j * kDel;  // frame offsets from the centre
            const double x = kXc + s * std::cos(th) + t * std::sin(th);
            const double y = kYc - s * std::sin(th) + t * std::cos(th);
            p.insert(p.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(field(x, y))});
        }
    return p;
}

int run_minc(const std::string& out, const std::string& pts, float rot, float radius, int idir, float& dmin,
             float& dmax) {
    int ierr = 0;
    MINC(out, kX0, kY0, kDel, kDel, kNc, kNr, radius, pts, 1, -99999.0f, 1, 0, idir, dmin, dmax, rot, ierr);
    return ierr;
}

TEST(MincRotation, LinearFieldOnARotatedLatticeComesBack) {
    TempDir dir;
    write_points(dir.file("pts.dat"), lattice_points());
    for (int idir : {1, 2}) {
        float dmin = 0, dmax = 0;
        ASSERT_EQ(run_minc(dir.file("grid.grd"), dir.file("pts.dat"), kRot, 0.0f, idir, dmin, dmax), 0);
        const auto g = rotfiles::read_grid(dir.file("grid.grd"));
        ASSERT_EQ(g.v.size(), static_cast<std::size_t>(kNc * kNr));
        EXPECT_EQ(g.code, idir == 1 ? 1 : -2);
        EXPECT_EQ(geofiles::f64(g.bytes, 36), kX0);
        EXPECT_EQ(geofiles::f64(g.bytes, 44), kY0);
        double worst = 0;
        for (int j = 0; j < kNr; ++j)
            for (int i = 0; i < kNc; ++i)
                worst = std::max(worst, std::fabs(g.at(i, j) - field(kX0 + kDel * i, kY0 + kDel * j)));
        EXPECT_LT(worst, 2e-4) << idir;
        EXPECT_TRUE(work_files(dir.path()).empty());
    }
    // No "Grid: " line: the grid first written is the work grid.
    EXPECT_EQ(testutil::read_file(dir.file("grid_minc.log")).find("Grid: "), std::string::npos);
}

// Scattered points over part of the grid, with blanking by radius.
std::vector<float> scattered_points() {
    std::vector<float> p;
    unsigned s = 12345;
    auto rnd = [&] {
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xffff) / 65535.0f;
    };
    for (int k = 0; k < 400; ++k) {
        const float x = 95 + 70 * rnd(), y = 195 + 50 * rnd();
        p.insert(p.end(), {x, y, 10 + std::sin(x / 9.0f) * std::cos(y / 7.0f)});
    }
    return p;
}

TEST(MincRotation, EqualsGriddingTheRotatedPointsThenGeorot) {
    TempDir dir;
    const auto pts = scattered_points();
    write_points(dir.file("pts.dat"), pts);
    for (float radius : {0.0f, 9.0f}) {
        float dmin = 0, dmax = 0;
        ASSERT_EQ(run_minc(dir.file("rotated.grd"), dir.file("pts.dat"), kRot, radius, 1, dmin, dmax), 0);
        // The working grid the run chose, in cells of the rotated frame.
        const MincContext& C = minc_context();
        const float xo = C.NLPARM.XO, yo = C.NLPARM.YO;
        const int nco = C.NLPARM.NCO, nro = C.NLPARM.NRO;
        const float srot = C.GPARM.SROT, crot = C.GPARM.CROT;
        EXPECT_EQ(C.GPARM.XORIG, kXc);
        EXPECT_EQ(C.GPARM.YORIG, kYc);

        // The same points rotated about the centre (the spacing 2 scales
        // exactly), gridded without rotation on that working grid.
        std::vector<float> rp;
        for (std::size_t k = 0; k < pts.size(); k += 3) {
            const float dx = pts[k] - kXc, dy = pts[k + 1] - kYc;
            rp.insert(rp.end(), {dx * crot - dy * srot, dx * srot + dy * crot, pts[k + 2]});
        }
        write_points(dir.file("rpts.dat"), rp);
        float umin = 0, umax = 0;
        int ierr = 0;
        MINC(dir.file("plain.grd"), xo * kDel, yo * kDel, kDel, kDel, nco, nro, radius, dir.file("rpts.dat"), 1,
             -99999.0f, 1, 0, 1, umin, umax, 0.0f, ierr);
        ASSERT_EQ(ierr, 0);
        std::vector<float> zout(kNc);
        GEOROT(dir.file("plain.grd"), dir.file("byhand.grd"), kDel, kDel, xo * kDel, yo * kDel, nco, nro, kDel, kDel,
               kX0, kY0, kNc, kNr, zout, kRot, kXc, kYc, 0, 0, 1, 1, 1, -99999.0f, umin, umax, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_TRUE(testutil::read_file(dir.file("rotated.grd")) == testutil::read_file(dir.file("byhand.grd")))
            << radius;
        EXPECT_EQ(dmin, umin);
        EXPECT_EQ(dmax, umax);
        // Nodes beyond the points are blank; others hold values.
        const auto g = rotfiles::read_grid(dir.file("rotated.grd"));
        int blanks = 0;
        for (float v : g.v) blanks += v == -1.0E32f;
        EXPECT_GT(blanks, 0);
        EXPECT_LT(blanks, kNc * kNr / 2);
    }
    EXPECT_TRUE(work_files(dir.path()).empty());
}

TEST(MincRotation, ArrayModeDeliversTheRotatedNodes) {
    TempDir dir;
    testutil::ChangeDir cd(dir.path());
    const auto pts = scattered_points();
    write_points("pts.dat", pts);
    for (int idir : {1, 2}) {
        float fmin = 0, fmax = 0;
        ASSERT_EQ(run_minc("file.grd", "pts.dat", kRot, 9.0f, idir, fmin, fmax), 0);
        const std::string bytes = testutil::read_file("file.grd");
        std::vector<float> grid(kNc * kNr);
        float amin = 0, amax = 0;
        int ierr = 0;
        MINC_V2(1, static_cast<int>(pts.size() / 3), pts, grid, "", kX0, kY0, kDel, kDel, kNc, kNr, 9.0f, "", 1,
                -99999.0f, 1, 0, idir, amin, amax, kRot, ierr);
        ASSERT_EQ(ierr, 0);
        // GRID holds the file's nodes in the file's row order.
        ASSERT_EQ(bytes.size(), 512u + grid.size() * 4);
        EXPECT_EQ(std::memcmp(bytes.data() + 512, grid.data(), grid.size() * 4), 0) << idir;
        float lo = 1e30f, hi = -1e30f;
        for (float v : grid)
            if (v > -1.0E32f) lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_EQ(amin, lo);
        EXPECT_EQ(amax, hi);
        EXPECT_TRUE(work_files(dir.path()).empty());
    }
}

// The work grids of a rotation are written and read through the handles
// their creation opened, never opened again by name: as an ordinary user
// under a umask that leaves no permission at all (0777: a file is made with
// none, as the shell's redirection makes it and still writes it through its
// descriptor), a rotated grid is made in both modes, the same as under the
// usual umask, and no work grid is left.
TEST(MincRotation, TheWorkGridsAreWorkedThroughTheirHandlesUnderAnyUmask) {
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const TempDir shared(user.parent);
    fs::permissions(shared.path(), fs::perms::all);
    const testutil::ChangeDir cd(shared.path());
    const auto pts = scattered_points();
    write_points("pts.dat", pts);
    float dmin = 0, dmax = 0;
    ASSERT_EQ(run_minc("usual.grd", "pts.dat", kRot, 9.0f, 1, dmin, dmax), 0);
    const std::string usual = testutil::read_file("usual.grd");
    std::vector<float> usual_nodes(kNc * kNr);
    int ierr = 0;
    MINC_V2(1, static_cast<int>(pts.size() / 3), pts, usual_nodes, "", kX0, kY0, kDel, kDel, kNc, kNr, 9.0f, "", 1,
            -99999.0f, 1, 0, 1, dmin, dmax, kRot, ierr);
    ASSERT_EQ(ierr, 0);

    const int rc = testutil::as_ordinary_user([&] {
        ::umask(0777);
        const plat::RunScope in_child;
        float lo = 0, hi = 0;
        if (run_minc("g.grd", "pts.dat", kRot, 9.0f, 1, lo, hi) != 0) return 1;
        // Made with no permission: its owner gives itself the right to read it.
        if (::chmod("g.grd", 0400) != 0 || testutil::read_file("g.grd") != usual) return 2;
        std::vector<float> nodes(kNc * kNr);
        int st = 0;
        MINC_V2(1, static_cast<int>(pts.size() / 3), pts, nodes, "", kX0, kY0, kDel, kDel, kNc, kNr, 9.0f, "", 1,
                -99999.0f, 1, 0, 1, lo, hi, kRot, st);
        if (st != 0) return 3;
        return nodes == usual_nodes ? 0 : 4;
    });
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(work_files(shared.path()).empty());
}

TEST(MincRotation, FailedRotationIsReportedAndLeavesNoGrid) {
    TempDir dir;
    write_points(dir.file("pts.dat"), lattice_points());
    // The final grid cannot be created: a directory holds its name.
    fs::create_directory(dir.file("taken.grd"));
    float dmin = 11, dmax = 22;
    EXPECT_EQ(run_minc(dir.file("taken.grd"), dir.file("pts.dat"), kRot, 0.0f, 1, dmin, dmax), minc_status::IO_FAIL);
    EXPECT_EQ(dmin, 11);
    EXPECT_EQ(dmax, 22);
    EXPECT_TRUE(work_files(dir.path()).empty());
    // A point file without a usable point in the rotated frame: -1000.
    write_points(dir.file("pts.dat"), {150, 250, -99999.0f});
    EXPECT_EQ(run_minc(dir.file("g.grd"), dir.file("pts.dat"), kRot, 0.0f, 1, dmin, dmax), -1000);
    EXPECT_NE(plat::file_at(dir.file("g.grd")), plat::Look::Yes);
    EXPECT_TRUE(work_files(dir.path()).empty());
}

TEST(MincRotation, EarlierEditionsRotate) {
    TempDir dir;
    testutil::ChangeDir cd(dir.path());
    write_points("pts.dat", lattice_points());
    for (const MincEdition& ed : {MincEdition::obsmerge(), MincEdition::ipdgrids()}) {
        float dmin = 0, dmax = 0;
        int ierr = 0;
        MINC(ed, "grid.grd", kX0, kY0, kDel, kDel, kNc, kNr, 0.0f, "pts.dat", 1, -99999.0f, 1, 0, 1, dmin, dmax, kRot,
             ierr);
        ASSERT_EQ(ierr, 0);
        const auto g = rotfiles::read_grid("grid.grd");
        ASSERT_EQ(g.v.size(), static_cast<std::size_t>(kNc * kNr));
        // The linear field: bilinear inside cells in both editions.
        double worst = 0;
        for (int j = 0; j < kNr; ++j)
            for (int i = 0; i < kNc; ++i)
                worst = std::max(worst, std::fabs(g.at(i, j) - field(kX0 + kDel * i, kY0 + kDel * j)));
        EXPECT_LT(worst, 2e-4) << ed.nwork;
        EXPECT_TRUE(work_files(dir.path()).empty());
    }
}

// A finishing step given to MINC is run once by the writer of the output
// grid (with rotation, the rotated one, never the work grid), on the written
// grid before it is put in place: the name holds the earlier file meanwhile,
// what the step does is what the name then holds, and a step that fails
// leaves the grid not made and the earlier file as it was.
TEST(MincRotation, TheFinishingStepRunsOnTheOutputGridBeforeItIsPutInPlace) {
    TempDir dir;
    write_points(dir.file("pts.dat"), lattice_points());
    const std::string name = dir.file("grid.grd");
    struct Case {
        const char* what;
        float rotation;
        bool succeeds;
    };
    const Case cases[] = {{"no rotation, a step that succeeds", 0.0f, true},
                          {"rotation, a step that succeeds", kRot, true},
                          {"no rotation, a step that fails", 0.0f, false},
                          {"rotation, a step that fails", kRot, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(name, "earlier");
        int runs = 0;
        std::string at_name, finished;
        std::size_t nodes = 0;
        const plat::FinishStep step = [&](int grid) {
            ++runs;
            at_name = testutil::read_file(name);
            // The written grid, read and marked through the handle given: a
            // mark in the header's label, where the writer leaves zeros.
            std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(plat::handle_size(grid), 0)), '\0');
            if (!plat::read_at(grid, 0, bytes.data(), bytes.size())) return false;
            nodes = rotfiles::grid_of(bytes).v.size();
            if (!plat::write_at(grid, 300, "finished", 8)) return false;
            finished = bytes.replace(300, 8, "finished");
            return c.succeeds;
        };
        float dmin = 0, dmax = 0;
        int ierr = 0;
        MINC(name, kX0, kY0, kDel, kDel, kNc, kNr, 0.0f, dir.file("pts.dat"), 1, -99999.0f, 1, 0, 1, dmin, dmax,
             c.rotation, ierr, step);
        EXPECT_EQ(ierr, c.succeeds ? 0 : minc_status::IO_FAIL);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(at_name, "earlier");
        EXPECT_EQ(nodes, static_cast<std::size_t>(kNc * kNr));
        EXPECT_TRUE(testutil::read_file(name) == (c.succeeds ? finished : std::string("earlier")));
        EXPECT_TRUE(work_files(dir.path()).empty());
    }
    EXPECT_EQ(testutil::folder_names(dir.path().string()),
              (std::vector<std::string>{"grid.grd", "grid_minc.log", "pts.dat"}));
}

// A run that ends while a grid is being made (an end of the program thrown
// from the finishing step, memory running out there) unwinds through the
// gridder: that call's gridding log is never put in place, an earlier log of
// its name stays as it was, and no temporary is left. Only the gridder's own
// end puts its log in place.
TEST(MincRotation, ARunThatEndsMidGridLeavesNoNewGriddingLog) {
    TempDir dir;
    write_points(dir.file("pts.dat"), lattice_points());
    const std::string name = dir.file("grid.grd"), log = dir.file("grid_minc.log");
    const std::string earlier = "earlier gridding log\r\n";
    struct Case {
        const char* what;
        bool earlier_log;
        std::function<void()> end;  // empty: the step returns
    } cases[] = {
        {"an end of the run, no earlier log", false, [] { throw plat::RunEnd(1); }},
        {"an end of the run, an earlier log", true, [] { throw plat::RunEnd(2); }},
        {"memory running out", true, [] { throw std::bad_alloc(); }},
        {"the gridder's own end", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(name);
        std::filesystem::remove(log);
        if (c.earlier_log) testutil::write_file(log, earlier);
        const plat::FinishStep step = [&](int) {
            if (c.end) c.end();
            return true;
        };
        float dmin = 0, dmax = 0;
        int ierr = 0;
        bool ended = false;
        try {
            MINC(name, kX0, kY0, kDel, kDel, kNc, kNr, 0.0f, dir.file("pts.dat"), 1, -99999.0f, 1, 0, 1, dmin, dmax,
                 kRot, ierr, step);
        } catch (const plat::RunEnd&) {
            ended = true;
        } catch (const std::bad_alloc&) {
            ended = true;
        }
        EXPECT_EQ(ended, static_cast<bool>(c.end));
        if (c.end) {
            if (c.earlier_log)
                EXPECT_EQ(testutil::read_file(log), earlier);
            else
                EXPECT_FALSE(std::filesystem::exists(log));
            EXPECT_EQ(testutil::folder_names(dir.path().string()),
                      c.earlier_log ? (std::vector<std::string>{"grid_minc.log", "pts.dat"})
                                    : (std::vector<std::string>{"pts.dat"}));
        } else {
            EXPECT_EQ(ierr, 0);
            EXPECT_NE(testutil::read_file(log), earlier);
            EXPECT_EQ(testutil::folder_names(dir.path().string()),
                      (std::vector<std::string>{"grid.grd", "grid_minc.log", "pts.dat"}));
        }
    }
}

}  // namespace
