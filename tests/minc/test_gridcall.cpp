// The gridder call of the programs: the policy for the gridder's status, the
// request handed to MINC in both its forms, and real calls that make a grid
// and that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "minc/gridcall.hpp"
#include "minc/minc.hpp"
#include "minc/pointfile.hpp"
#include "platform/file.hpp"
#include "platform/runscope.hpp"
#include "polygon/polygon.hpp"
#include "testutil.hpp"
#include "testing/seams.hpp"

namespace {

TEST(GridCall, PolicyForEveryStatus) {
    struct Case {
        int status;
        MincGridOutcome outcome;
        bool kept, complete;
        const char* message;
    };
    const Case cases[] = {
        {0, MincGridOutcome::Made, true, true, ""},
        {1, MincGridOutcome::NotBlanked, true, false,
         " grid not blanked beyond the search radius (gridder status 1) : a.grd"},
        {7, MincGridOutcome::NotBlanked, true, false,
         " grid not blanked beyond the search radius (gridder status 7) : a.grd"},
        {-1, MincGridOutcome::NotMade, false, false, " grid not made (gridder status -1) : a.grd"},
        {-2, MincGridOutcome::NotMade, false, false, " grid not made (gridder status -2) : a.grd"},
        {-1002, MincGridOutcome::NotMade, false, false, " grid not made (gridder status -1002) : a.grd"},
        {minc_status::IO_FAIL, MincGridOutcome::NotMade, false, false,
         " grid not made (gridder status -1020) : a.grd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const MincGridResult r = minc_grid_result(c.status, "a.grd");
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.kept(), c.kept);
        EXPECT_EQ(r.complete(), c.complete);
        EXPECT_EQ(r.message, c.message);
    }
}

// The run's closing line from the results of its grids in turn: a grid not
// made outweighs the rest; then the first grid kept unblanked outweighs the
// first gridding log not made, whatever their order.
TEST(GridCall, ClosingLineOfARunsGrids) {
    // A grid's result: its gridder status, and the log that failed beside it.
    struct Grid {
        int status;
        const char* name;
        const char* log = "";
        bool masked = true;  // false: its mask failed
    };
    struct Case {
        const char* what;
        std::vector<Grid> grids;
        bool other_failure;  // a size or a colour table that failed
        const char* closing;
    };
    const Case cases[] = {
        {"no grid", {}, false, ""},
        {"every grid made", {{0, "a.grd"}, {0, "b.grd"}}, false, ""},
        {"two logs not made", {{0, "a.grd"}, {0, "b.grd", "/w/b.log"}, {0, "c.grd", "/w/c.log"}}, false,
         " every grid was made, but a gridding log could not be written : /w/b.log"},
        {"two grids unblanked", {{0, "a.grd"}, {1, "b.grd"}, {1, "c.grd"}}, false,
         " every grid was made, but not every grid was blanked beyond the search radius : b.grd"},
        {"a log, then a grid unblanked", {{0, "a.grd", "minc.log"}, {1, "b.grd"}}, false,
         " every grid was made, but not every grid was blanked beyond the search radius : b.grd"},
        {"a grid unblanked whose log failed", {{1, "a.grd", "minc.log"}}, false,
         " every grid was made, but not every grid was blanked beyond the search radius : a.grd"},
        {"a grid unblanked under the writer's default name", {{0, "a.grd", "minc.log"}, {1, ""}}, false,
         " every grid was made, but not every grid was blanked beyond the search radius : "},
        {"a grid not made after the rest", {{1, "a.grd", "minc.log"}, {-1020, "b.grd"}}, false,
         " not every grid was made"},
        {"a grid not made before the rest", {{-1, "a.grd"}, {0, "b.grd", "minc.log"}}, false,
         " not every grid was made"},
        {"a mask that failed", {{0, "a.grd", "", false}}, false, " not every grid was made"},
        {"another failure beside a log", {{0, "a.grd", "minc.log"}}, true, " not every grid was made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MincGridTally tally;
        for (const Grid& g : c.grids) {
            MincGridResult r = minc_grid_result(g.status, g.name);
            if (*g.log) {
                if (r.outcome == MincGridOutcome::Made) r.outcome = MincGridOutcome::LogNotMade;
                r.log_name = g.log;
            }
            if (!g.masked) r.outcome = MincGridOutcome::NotMasked;
            tally.add(r);
        }
        if (c.other_failure) tally.add_failure();
        EXPECT_EQ(tally.closing_line(), c.closing);
    }
}

TEST(GridCall, NodeCountsTheGridderCanTake) {
    struct Case {
        long long nc, nr;
        bool fits;
    };
    const Case cases[] = {{1, 1, true},  {2147483647LL, 3, true}, {0, 5, false},           {5, 0, false},
                          {-1, 5, false}, {2147483648LL, 3, false}, {3, 2147483648LL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nc) + " x " + std::to_string(c.nr));
        EXPECT_EQ(minc_counts_fit(c.nc, c.nr), c.fits);
    }
    EXPECT_EQ(minc_size_message("a.grd"), " grid not made, its size cannot be represented : a.grd");
}

TEST(GridCall, RequestReachesTheGridderAndItsStatusTheResult) {
    MincGridRequest req{.edition = MincEdition::meshexport(), .grid = "s.grd", .XO = 1, .YO = -2, .DX = 0.5f,
                        .DY = 0.25f, .NC = 7, .NR = 9, .RADIUS = 3, .points = "tmpdat0003.tmp", .channel = 2,
                        .DVAL = -5, .MAXCHN = 3, .IGLOG = 2};
    std::vector<MincGridRequest> seen;
    MincGridResult r;
    {
        plat::RunScope scope;
        const seams::GridderForTesting seam(scope, [&](const MincGridRequest& q) {  // for this scope only
            seen.push_back(q);
            return 1;
        });
        r = minc_make_grid(req);
    }
    ASSERT_EQ(seen.size(), 1u);
    const MincGridRequest& s = seen[0];
    EXPECT_TRUE(s.edition && s.edition->earlier);
    EXPECT_EQ(s.grid, "s.grd");
    EXPECT_EQ(s.points, "tmpdat0003.tmp");
    EXPECT_EQ(s.XO, 1.0f);
    EXPECT_EQ(s.YO, -2.0f);
    EXPECT_EQ(s.DX, 0.5f);
    EXPECT_EQ(s.DY, 0.25f);
    EXPECT_EQ(s.NC, 7);
    EXPECT_EQ(s.NR, 9);
    EXPECT_EQ(s.RADIUS, 3.0f);
    EXPECT_EQ(s.channel, 2);
    EXPECT_EQ(s.DVAL, -5.0f);
    EXPECT_EQ(s.MAXCHN, 3);
    EXPECT_EQ(s.IGLOG, 2);
    EXPECT_EQ(r.outcome, MincGridOutcome::NotBlanked);
    EXPECT_EQ(r.message, " grid not blanked beyond the search radius (gridder status 1) : s.grd");
}

// A point file "tmpdat..." of a 5 x 5 lattice (0, 2, ... 8 each way) with
// the value f(x, y); true when it was written.
bool write_lattice(MincPointFile& p, const std::function<float(int, int)>& f) {
    if (!p.create("tmpdat")) return false;
    for (int i = 0; i <= 8; i += 2)
        for (int j = 0; j <= 8; j += 2) {
            const float v[] = {f(i, j)};
            p.write(static_cast<float>(i), static_cast<float>(j), v);
        }
    return p.ok();
}

TEST(GridCall, RealGridderInBothForms) {
    // A plane on a 5 x 5 lattice of points, gridded by plain MINC and by the
    // edition-taking form; then a point file that does not exist.
    testutil::TempDir dir;
    testutil::ChangeDir here(dir.path());
    MincPointFile p;
    ASSERT_TRUE(write_lattice(p, [](int i, int j) { return static_cast<float>(i + 2 * j); }));
    struct Case {
        const char* what;
        std::optional<MincEdition> edition;
        std::string points;
        MincGridOutcome outcome;
    };
    const Case cases[] = {
        {"plain", std::nullopt, p.name(), MincGridOutcome::Made},
        {"earlier edition", MincEdition::obsmerge(), p.name(), MincGridOutcome::Made},
        {"no point file", std::nullopt, "absent.tmp", MincGridOutcome::NotMade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::delete_file("g.grd");
        const MincGridResult r = minc_make_grid({.edition = c.edition, .grid = "g.grd", .XO = 0, .YO = 0, .DX = 1,
                                                 .DY = 1, .NC = 9, .NR = 9, .RADIUS = 4, .points = c.points,
                                                 .channel = 1, .DVAL = -99999.0f, .MAXCHN = 1, .IGLOG = 1});
        EXPECT_EQ(r.outcome, c.outcome) << r.message;
        EXPECT_EQ(plat::file_size("g.grd"), c.outcome == MincGridOutcome::Made ? 512 + 81 * 4 : -1);
        if (c.outcome == MincGridOutcome::NotMade) {
            EXPECT_EQ(r.message, " grid not made (gridder status " + std::to_string(minc_status::IO_FAIL) + ") : g.grd");
        }
    }
}

// A point file its owner holds open is read by the gridder through that
// handle, in both forms, and never opened by its name: another set of
// points put at the name since is not read, and the grid is the one of the
// points held.
TEST(GridCall, APointFileHeldOpenIsReadThroughItsHandle) {
    testutil::TempDir dir;
    testutil::ChangeDir here(dir.path());
    MincPointFile held, other;
    ASSERT_TRUE(write_lattice(held, [](int i, int j) { return static_cast<float>(i + 2 * j); }));
    ASSERT_TRUE(write_lattice(other, [](int i, int) { return 100.0f - static_cast<float>(i); }));
    const std::optional<MincEdition> editions[] = {std::nullopt, MincEdition::obsmerge()};
    std::vector<std::string> expected;
    for (const std::optional<MincEdition>& edition : editions) {
        ASSERT_EQ(minc_make_grid({.edition = edition, .grid = "by_name.grd", .XO = 0, .YO = 0, .DX = 1, .DY = 1,
                                  .NC = 9, .NR = 9, .RADIUS = 4, .points = held.name(), .channel = 1,
                                  .DVAL = -99999.0f, .MAXCHN = 1, .IGLOG = 1})
                      .outcome,
                  MincGridOutcome::Made);
        expected.push_back(testutil::read_file("by_name.grd"));
    }
    std::filesystem::rename(other.name(), held.name());
    for (std::size_t k = 0; k < std::size(editions); ++k) {
        SCOPED_TRACE(k);
        const MincGridResult r = minc_make_grid({.edition = editions[k], .grid = "g.grd", .XO = 0, .YO = 0, .DX = 1,
                                                 .DY = 1, .NC = 9, .NR = 9, .RADIUS = 4, .points = held.name(),
                                                 .points_handle = held.handle(), .channel = 1, .DVAL = -99999.0f,
                                                 .MAXCHN = 1, .IGLOG = 1});
        EXPECT_EQ(r.outcome, MincGridOutcome::Made) << r.message;
        EXPECT_TRUE(testutil::read_file("g.grd") == expected[k]) << "not the grid of the points held";
    }
}

TEST(GridCall, AGriddingLogThatCannotBeMadeIsSaid) {
    // A folder at the log's name: the grid is made and kept, the log is
    // said, and the next grid, whose log is made, is complete again.
    testutil::TempDir dir;
    testutil::ChangeDir here(dir.path());
    MincPointFile p;
    ASSERT_TRUE(write_lattice(p, [](int i, int j) { return static_cast<float>(i * j); }));
    const MincGridRequest req{.edition = std::nullopt, .grid = "g.grd", .XO = 0, .YO = 0, .DX = 1, .DY = 1, .NC = 9,
                              .NR = 9, .RADIUS = 4, .points = p.name(), .channel = 1, .DVAL = -99999.0f,
                              .MAXCHN = 1, .IGLOG = 1};
    std::filesystem::create_directory("minc.log");
    const MincGridResult r = minc_make_grid(req);
    EXPECT_EQ(r.outcome, MincGridOutcome::LogNotMade);
    EXPECT_TRUE(r.kept());
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(r.message, " cannot write gridding log : " + (std::filesystem::current_path() / "minc.log").string());
    EXPECT_EQ(r.log_message, r.message);
    EXPECT_EQ(plat::file_size("g.grd"), 512 + 81 * 4);
    std::filesystem::remove("minc.log");
    const MincGridResult again = minc_make_grid(req);
    EXPECT_EQ(again.outcome, MincGridOutcome::Made) << again.message;
    EXPECT_EQ(again.log_message, "");
    EXPECT_TRUE(std::filesystem::is_regular_file("minc.log"));
}

TEST(GridCall, TheFileAGridIsWrittenTo) {
    // The gridder cuts the name, and the writer cuts the cut name again.
    for (const auto& [grid, file] : {std::pair{"line1rs.grd", "line1rs.grd"}, {"sub/a.grd", "sub/a.grd"},
                                     {"ab", "ab"}, {"x", "outfile.grd"}, {".", "outfile.grd"}, {"", "outfile.grd"},
                                     {"/", "outfile.grd"}, {"ab  ", "ab"}}) {
        EXPECT_EQ(minc_grid_file(grid), file) << grid;
    }
}

namespace masked {

// The triangle (-0.5, -0.5), (8.6, -0.5), (-0.5, 8.6): of the 9 x 9 nodes
// of a grid at (0, 0) with spacing 1, node (i, j) lies inside when i + j <= 8.
struct Triangle {
    int n = 3;
    std::vector<double> tab = std::vector<double>(polytab_size(3));
    Triangle() { CNVPOL(n, tab, std::vector<float>{-0.5f, 8.6f, -0.5f}, std::vector<float>{-0.5f, -0.5f, 8.6f}, 0.0f); }
};

MincGridRequest request(const std::string& points) {
    return {.edition = std::nullopt, .grid = "g.grd", .XO = 0, .YO = 0, .DX = 1, .DY = 1, .NC = 9, .NR = 9,
            .RADIUS = 4, .points = points, .channel = 1, .DVAL = -99999.0f, .MAXCHN = 1, .IGLOG = 1};
}

// The nodes of a 9 x 9 grid file, bottom row first.
std::vector<float> nodes(const std::string& name) {
    const std::string b = testutil::read_file(name);
    std::vector<float> v(81);
    if (b.size() != 512 + 81 * 4) return {};
    std::memcpy(v.data(), b.data() + 512, 81 * 4);
    return v;
}

// The real gridder with a mask: the grid put in place is blanked outside the
// polygon and holds the unmasked grid's values inside it, replacing an
// earlier file of its name; no polygon, no mask.
TEST(MaskedGrid, TheGridPutInPlaceIsMasked) {
    testutil::TempDir dir;
    testutil::ChangeDir here(dir.path());
    MincPointFile p;
    ASSERT_TRUE(write_lattice(p, [](int i, int j) { return static_cast<float>(i + 2 * j); }));
    const Triangle t;
    MincGridRequest plain = request(p.name());
    plain.grid = "plain.grd";
    ASSERT_EQ(minc_make_grid(plain).outcome, MincGridOutcome::Made);
    const std::vector<float> whole = nodes("plain.grd");
    ASSERT_EQ(whole.size(), 81u);

    testutil::write_file("g.grd", "earlier");
    const MincGridResult r = minc_make_masked_grid(request(p.name()), {.NPOLY = t.n, .POLY = t.tab, .failure = " x"});
    EXPECT_EQ(r.outcome, MincGridOutcome::Made) << r.message;
    EXPECT_EQ(r.step, MincStepOutcome::Completed);
    EXPECT_EQ(r.message, "");
    const std::vector<float> masked = nodes("g.grd");
    ASSERT_EQ(masked.size(), 81u);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const std::size_t k = static_cast<std::size_t>(j * 9 + i);
            EXPECT_EQ(masked[k], i + j <= 8 ? whole[k] : -1.0E32f) << i << ", " << j;
        }

    const MincGridResult none = minc_make_masked_grid(request(p.name()), {.NPOLY = 0, .POLY = {}, .failure = " x"});
    EXPECT_EQ(none.outcome, MincGridOutcome::Made);
    EXPECT_EQ(none.step, MincStepOutcome::None);
    EXPECT_EQ(nodes("g.grd"), whole);
}

// What the result says for each way the mask can go, the gridder replaced:
// a mask that fails, or that did not run on a grid the gridder kept, leaves
// the grid not made with the mask's message (and the gridding log's after
// it, when that failed too); a grid the gridder did not make had nothing to
// mask.
TEST(MaskedGrid, AMaskThatFailsOrDidNotRunIsAnError) {
    testutil::TempDir dir;
    testutil::ChangeDir here(dir.path());
    MincPointFile p;
    ASSERT_TRUE(write_lattice(p, [](int i, int j) { return static_cast<float>(i * j); }));
    // Only the real gridder writes a log: a folder takes its name.
    std::filesystem::create_directory("minc.log");
    const std::string log = " cannot write gridding log : " + (std::filesystem::current_path() / "minc.log").string();
    const Triangle t;
    struct Case {
        const char* what;
        std::function<int(const MincGridRequest&)> gridder;
        MincGridOutcome outcome;
        MincStepOutcome step;
        std::string message;
        std::string log_message;
    };
    const Case cases[] = {
        {"the real gridder makes a grid of fewer rows than the mask reads, and no log",
         [](const MincGridRequest& r) {
             float lo = 0, hi = 0;
             int st = 0;
             MINC(r.grid + '\0', r.XO, r.YO, r.DX, r.DY, r.NC, r.NR - 1, r.RADIUS, r.points + '\0', r.channel, r.DVAL,
                  r.MAXCHN, r.IGLOG, 1, lo, hi, 0.0f, st, r.finish);
             return st;
         },
         MincGridOutcome::NotMasked, MincStepOutcome::Failed, " grid not cut (mask status -4) : g.grd\n" + log, log},
        {"the mask is given no open grid",
         [](const MincGridRequest& r) { return r.finish(-1) ? 0 : minc_status::IO_FAIL; },
         MincGridOutcome::NotMasked, MincStepOutcome::Failed, " grid not cut (mask status -2) : g.grd", ""},
        {"a grid made without its mask", [](const MincGridRequest&) { return 0; }, MincGridOutcome::NotMasked,
         MincStepOutcome::NotRun, " grid not cut (mask not run) : g.grd", ""},
        {"a grid kept without its mask", [](const MincGridRequest&) { return 1; }, MincGridOutcome::NotMasked,
         MincStepOutcome::NotRun, " grid not cut (mask not run) : g.grd", ""},
        {"a grid not made", [](const MincGridRequest&) { return -1002; }, MincGridOutcome::NotMade,
         MincStepOutcome::NotRun, " grid not made (gridder status -1002) : g.grd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file("g.grd", "earlier\n");
        plat::RunScope scope;
        const seams::GridderForTesting seam(scope, c.gridder);
        const MincGridResult r =
            minc_make_masked_grid(request(p.name()), {.NPOLY = t.n, .POLY = t.tab, .failure = " grid not cut"});
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.step, c.step);
        EXPECT_FALSE(r.kept());
        EXPECT_FALSE(r.complete());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.log_message, c.log_message);
        EXPECT_EQ(r.mask_message,
                  c.outcome == MincGridOutcome::NotMasked ? c.message.substr(0, c.message.find('\n')) : "");
        // No grid put in place: an earlier file at the name stays as it was.
        EXPECT_EQ(testutil::read_file("g.grd"), "earlier\n");
    }
}

}  // namespace masked

}  // namespace
