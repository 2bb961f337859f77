// A grid does not depend on the gridding calls made before it in the
// program's run: grid B made after a call A that completed, or that ended at
// any stage (arguments refused, a work file that cannot grow, the point file
// gone, no point inside the grid, the grid that cannot be written after the
// whole relaxation), is byte for byte B made alone, and so is its log.
//
// Each sequence runs in a child process of its own, so that every one starts
// from the same process state; A may fail through a file-size limit that is
// lifted before B.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "minc/minc.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;
using testutil::TempDir;

// Scattered points over nc x nr cells of a smooth field, from an integer
// generator (the same on every machine).
std::string make_points(int nc, int nr, int npts, std::uint32_t seed) {
    std::vector<float> p;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
    };
    for (int k = 0; k < npts; ++k) {
        const float u = next(), v = next(), noise = next() - 0.5f;
        const float z = 40.0f + 25.0f * u * v - 12.0f * u * u + 9.0f * v * (1.0f - v) + noise;
        p.insert(p.end(), {u * static_cast<float>(nc - 1), v * static_cast<float>(nr - 1), z});
    }
    return std::string(reinterpret_cast<const char*>(p.data()), p.size() * 4);
}

struct Call {
    MincEdition edition;
    std::string grid, points;
    float xo, yo;
    int nc, nr;
    float radius;
    int maxchn, channel;
};

int grid(const Call& c) {
    float dmin = 0, dmax = 0;
    int st = 0;
    MINC(c.edition, c.grid + '\0', c.xo, c.yo, 1.0f, 1.0f, c.nc, c.nr, c.radius, c.points + '\0', c.channel, -99999.0f,
         c.maxchn, 1, 1, dmin, dmax, 0.0f, st);
    return st;
}

// The files of a folder B leaves (its grid and its log), by name.
std::string snapshot(const fs::path& dir) {
    std::string s;
    for (const std::string& n : testutil::folder_names(dir.string())) {
        if (n != "b.grd" && n != "minc.log") continue;
        std::string text = testutil::read_file((dir / n).string());
        // The log's first line names the folder of the run.
        if (text.rfind("Path: ", 0) == 0) text.erase(0, text.find('\n') + 1);
        s += n + '\n' + text + '\n';
    }
    return s;
}

// A then B in a fresh child: A's status (B's must be 0) in *a_status, B's
// files. fsize > 0 limits the files A writes to that many bytes.
std::string a_then_b(const TempDir& dir, const Call* a, rlim_t fsize, const Call& b, int* a_status) {
    const int rc = testutil::in_child([&] {
        testutil::ChangeDir cd(dir.path());
        int sa = 0;
        if (a) {
            struct rlimit lim {};
            ::getrlimit(RLIMIT_FSIZE, &lim);
            const rlim_t was = lim.rlim_cur;
            if (fsize > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                lim.rlim_cur = fsize;
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            sa = grid(*a);
            lim.rlim_cur = was;
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        testutil::write_file(".a_status", std::to_string(sa));
        return grid(b) == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "B not made";
    if (a_status) *a_status = std::stoi(testutil::read_file(dir.file(".a_status")));
    return snapshot(dir.path());
}

TEST(GridderIndependence, GridEqualsItselfMadeAloneAfterAnyEarlierCall) {
    for (const MincEdition& ed : {MincEdition::current(), MincEdition::obsmerge(), MincEdition::ipdgrids()}) {
        SCOPED_TRACE(ed.nwork == 256000 ? "ipdgrids edition" : ed.earlier ? "earlier edition" : "current edition");
        const std::string pa = make_points(301, 221, 6000, 7u), pb = make_points(120, 90, 1500, 11u);
        const Call b{ed, "b.grd", "pb.dat", 0, 0, 120, 90, 4.0f, 1, 1};
        const Call a{ed, "a.grd", "pa.dat", 0, 0, 301, 221, 5.0f, 1, 1};
        auto with = [&](auto change) {
            Call c = a;
            change(c);
            return c;
        };
        struct Case {
            const char* name;
            Call a;
            rlim_t fsize;  // bytes a file of A may take; 0 no limit
            int status;    // A's status
        };
        std::vector<Case> cases = {
            {"A made", a, 0, 0},
            {"A refused: no channel", with([](Call& c) { c.channel = 2; }), 0, minc_status::BAD_ARGS},
            {"A: unusable point-file name", with([](Call& c) { c.points = "p"; }), 0, -1000},
            {"A: point file gone at the sort", with([](Call& c) { c.points = "gone.dat"; }), 0,
             minc_status::IO_FAIL},
            {"A: no point inside the grid", with([](Call& c) { c.xo = 1.0e5f; }), 0, -1002},
            {"A: mask cannot grow", a, 1000, minc_status::IO_FAIL},
        };
        // Without a search radius the mask is smaller than the block file
        // (the work area of 384,000 words), or than the grid (ipdgrids'
        // work area, no mask): the file that cannot grow comes later.
        const Call a0 = with([](Call& c) { c.radius = 0.0f; });
        if (ed.nwork == 384000)
            cases.push_back({"A: block file cannot grow", a0, 272000, minc_status::IO_FAIL});
        else
            cases.push_back({"A: a late file cannot grow", a0, 266500, minc_status::IO_FAIL});
        // The earlier editions keep their work files in the current folder:
        // a grid in a missing folder fails as it is written, after the
        // whole relaxation.
        if (ed.earlier)
            cases.push_back({"A: grid not writable", with([](Call& c) { c.grid = "missing/a.grd"; }), 0,
                             minc_status::IO_FAIL});

        TempDir alone;
        testutil::write_file(alone.file("pb.dat"), pb);
        const std::string ref = a_then_b(alone, nullptr, 0, b, nullptr);
        ASSERT_NE(ref.find("b.grd"), std::string::npos);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            testutil::write_file(dir.file("pa.dat"), pa);
            testutil::write_file(dir.file("pb.dat"), pb);
            int sa = 0;
            const std::string got = a_then_b(dir, &c.a, c.fsize, b, &sa);
            EXPECT_EQ(sa, c.status);
            EXPECT_TRUE(got == ref) << "B differs from B made alone";
        }
    }
}

}  // namespace
