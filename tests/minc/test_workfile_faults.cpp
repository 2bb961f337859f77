// A failed seek, read or write on a file the gridder works through is never
// taken for the end of its data: the call made to fail at each place in turn
// (one call a run), the gridder either reports a status or makes the very
// grid of a clean run, and leaves none of its work files; a failure it
// reports (a negative status) leaves no grid at the output's name. (Under
// the sanitizers the sweep visits the first and the last call of each kind,
// and one in the middle: testutil::sweep_places.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "minc/minc.hpp"
#include "minc/minc_driver_cases.hpp"
#include "platform/file.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace workfile_faults {

namespace fs = std::filesystem;

// The calls of one gridding on the files it works through (its work files,
// named "~minc...", and the point file): counted from 1, the one numbered
// fail_at fails.
struct Counter {
    std::string point_file;  // last part of the point file's name
    long calls = 0;
    long fail_at = 0;  // 0: none fails
    std::vector<plat::IoCall> kinds;  // the kind of every call counted
};
Counter g_counter;

std::string name_of(int fd) { return testutil::descriptor_file_name(fd); }

bool fault(plat::IoCall call, int fd) {
    const std::string name = name_of(fd);
    if (name.rfind("~minc", 0) != 0 && name != g_counter.point_file) return false;
    g_counter.kinds.push_back(call);
    return ++g_counter.calls == g_counter.fail_at;
}

// Sets the fault for the test's lifetime.
struct FaultSet {
    seams::IoFaultForTesting set{fault};
};

struct Gridding {
    const char* name;
    int nc, nr;
    int nwork;       // words of the work area
    float radius;    // a search radius: the blanking mask is made and read
    float rotation;  // degrees: the grid is rotated through a work grid
};

const Gridding GRIDDINGS[] = {
    // A work area of 8,000 words: blocks of at most 1,000 nodes, so that the
    // grid is solved in several blocks whose data-block chains the regional
    // grid follows.
    {"blocks", 60, 20, 8000, 0.0f, 0.0f},
    {"search_radius_mask", 16, 8, MincEdition::current().nwork, 2.0f, 0.0f},
    {"rotated", 16, 8, MincEdition::current().nwork, 0.0f, 30.0f},
};

void PrintTo(const Gridding& g, std::ostream* os) { *os << g.name; }

// A point for every fourth node, spread over the grid: x, y, value records.
std::vector<float> spread_points(const driver_cases::Geometry& g) {
    std::vector<float> p;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int k = 0; k < g.nc * g.nr / 4; ++k) {
        const float x = g.x0 + next() * g.dx * static_cast<float>(g.nc - 1);
        const float y = g.y0 + next() * g.dy * static_cast<float>(g.nr - 1);
        p.insert(p.end(), {x, y, driver_cases::surface(x, y)});
    }
    return p;
}

class FaultAtEachCall : public ::testing::TestWithParam<Gridding> {};

TEST_P(FaultAtEachCall, IsAStatusOrChangesNothing) {
    const Gridding& c = GetParam();
    testutil::TempDir dir;
    driver_cases::Geometry g;
    g.nc = c.nc;
    g.nr = c.nr;
    MincEdition edition = MincEdition::current();
    edition.nwork = c.nwork;
    const std::string pts = dir.file("pts.dat"), out = dir.file("grid.grd");
    driver_cases::write_points(pts, spread_points(g));
    g_counter = Counter{};
    g_counter.point_file = "pts.dat";
    FaultSet set;

    auto grid = [&](long fail_at) {
        g_counter.calls = 0;
        g_counter.fail_at = fail_at;
        g_counter.kinds.clear();
        std::error_code ec;
        fs::remove(out, ec);
        float dmin = 0, dmax = 0;
        int ierr = 0;
        MINC(edition, out, g.x0, g.y0, g.dx, g.dy, g.nc, g.nr, c.radius, pts, 1, -99999.0f, 1, 1, 1, dmin,
             dmax, c.rotation, ierr);
        return ierr;
    };

    ASSERT_EQ(grid(0), 0);
    const std::string clean = testutil::read_file(out);
    ASSERT_EQ(clean.size(), 512u + 4u * static_cast<std::size_t>(c.nc) * static_cast<std::size_t>(c.nr));
    const std::vector<plat::IoCall> kinds = g_counter.kinds;
    const long calls = g_counter.calls;
    // Every kind of call is tried.
    for (plat::IoCall k : {plat::IoCall::Seek, plat::IoCall::Read, plat::IoCall::Write})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << static_cast<int>(k);

    ASSERT_EQ(kinds.size(), static_cast<std::size_t>(calls));

    const char* kind_names[] = {"seek", "read", "write", "rename", "close", "flush"};
    std::vector<plat::IoCall> failed;  // the kinds of the calls made to fail
    for (const std::size_t place : testutil::sweep_places(kinds)) {
        const long n = static_cast<long>(place) + 1;
        const int ierr = grid(n);
        failed.push_back(kinds[place]);
        const std::string kind = kind_names[static_cast<int>(kinds[place])];
        if (ierr == 0) {
            EXPECT_EQ(testutil::read_file(out), clean) << "call " << n << " (a " << kind << ") failed unreported";
        } else if (ierr < 0) {
            // A failure reported: no grid, whole or part, at the output's name.
            EXPECT_FALSE(fs::exists(out)) << "call " << n << " (a " << kind << ") failed with status " << ierr
                                          << " and left a grid";
        }
        EXPECT_TRUE(driver_cases::work_files(dir.path()).empty()) << "call " << n;
    }
    // Every kind of call is failed, in either build.
    for (plat::IoCall k : kinds)
        EXPECT_NE(std::find(failed.begin(), failed.end(), k), failed.end()) << kind_names[static_cast<int>(k)];
}

INSTANTIATE_TEST_SUITE_P(Gridder, FaultAtEachCall, ::testing::ValuesIn(GRIDDINGS),
                         [](const ::testing::TestParamInfo<Gridding>& info) { return std::string(info.param.name); });

// The places a sweep of failed calls visits: every call in an ordinary
// build, so that a sweep there fails each call in turn; under the
// sanitizers the first, the middle one, the last, and the first and the
// last of each kind, in order and each once.
TEST(SweepPlaces, EveryCallInAnOrdinaryBuildTheEndsOfEachKindUnderTheSanitizers) {
    using K = plat::IoCall;
    struct Row {
        std::vector<K> kinds;
        std::vector<std::size_t> under_sanitizers;
    } rows[] = {
        {{}, {}},
        {{K::Read}, {0}},
        {{K::Read, K::Read}, {0, 1}},
        {{K::Seek, K::Read, K::Read, K::Read, K::Read, K::Read, K::Read, K::Seek, K::Read, K::Read},
         {0, 1, 5, 7, 9}},
        {{K::Seek, K::Write, K::Write, K::Write, K::Write, K::Write, K::Write, K::Write, K::Read, K::Seek, K::Write,
          K::Write, K::Close},
         {0, 1, 6, 8, 9, 11, 12}},
    };
    for (const Row& r : rows) {
        std::vector<std::size_t> every;
        for (std::size_t k = 0; k < r.kinds.size(); ++k) every.push_back(k);
        const std::vector<std::size_t> expected = testutil::UNDER_SANITIZERS ? r.under_sanitizers : every;
        EXPECT_EQ(testutil::sweep_places(r.kinds), expected) << r.kinds.size() << " calls";
    }
    // Calls of one kind: the first, the middle one and the last under the
    // sanitizers.
    for (const std::size_t n : {0u, 1u, 2u, 3u, 50u, 51u}) {
        std::vector<std::size_t> every, ends;
        for (std::size_t k = 0; k < n; ++k) every.push_back(k);
        for (const std::size_t k : {std::size_t{0}, n / 2, n - 1})
            if (k < n && (ends.empty() || ends.back() != k)) ends.push_back(k);
        EXPECT_EQ(testutil::sweep_places(n), testutil::UNDER_SANITIZERS ? ends : every) << n << " calls";
    }
}

}  // namespace workfile_faults
