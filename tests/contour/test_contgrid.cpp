// The contouring entry point on small converted grids: the level loop, the
// file it writes, tracing cases with known answers, and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "contour/cntfile.hpp"
#include "contour/contgrid.hpp"
#include "contour/grdrdg.hpp"
#include "contour/contseg.hpp"
#include "contour_grid.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "platform/scratch.hpp"
#include "testutil.hpp"

namespace {

using Rows = std::vector<std::vector<float>>;
using contourtest::B;

// Grid header record of a converted grid: node (1, 1) at (0, NY - 1), spacing 1.
void header(const Rows& rows, Igr& IGR, Rgr& RGR, float dx = 1.0f) {
    IGR(igr::FORMAT) = 2;
    IGR(igr::NCOLS) = static_cast<int>(rows[0].size());
    IGR(igr::NROWS) = static_cast<int>(rows.size());
    RGR(rgr::XMIN) = 0.0f;
    RGR(rgr::XMAX) = dx * static_cast<float>(rows[0].size() - 1);
    RGR(rgr::YMIN) = 0.0f;
    RGR(rgr::YMAX) = dx * static_cast<float>(rows.size() - 1);
    RGR(rgr::DX) = dx;
    RGR(rgr::DY) = dx;
    RGR(rgr::BLANK) = B;
}

struct Outcome {
    int status = 0;
    cntfile::Contents file;
    int read_status = 0;
};

Outcome contour_rows(const Rows& rows, const std::vector<float>& levels) {
    testutil::TempDir dir;
    const std::string grid = dir.file("g.grd"), out = dir.file("c.cnt");
    contourtest::write_converted_grid(grid, rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    Outcome r;
    r.status = CONTGRID(grid, IGR, RGR, out, static_cast<int>(levels.size()), levels);
    r.read_status = cntfile::read(out, r.file);
    return r;
}

// Grid of f(column, row), columns and rows from 1, top row first.
Rows make(int nx, int ny, const std::function<float(int, int)>& f) {
    Rows rows(static_cast<std::size_t>(ny), std::vector<float>(static_cast<std::size_t>(nx)));
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) rows[j - 1][i - 1] = f(i, j);
    return rows;
}

std::vector<std::string> labels(const Outcome& r) {
    std::vector<std::string> v;
    for (const auto& l : r.file.lines)
        if (v.empty() || v.back() != l.label) v.push_back(l.label);
    return v;
}

}  // namespace

// A work grid the run holds open (isoline's, for a grid too large for
// memory) is converted into and contoured from through its handle alone:
// with its name gone, the conversion and the contour file are those the
// names give, and a held file longer than the conversion keeps nothing of
// its tail.
TEST(ContGrid, AWorkGridHeldOpenIsWrittenAndReadThroughItsHandle) {
    testutil::TempDir dir;
    const std::string in = dir.file("in.grd");
    contourtest::write_converted_grid(in, make(9, 7, [](int i, int j) { return static_cast<float>(i * j % 11); }));
    const std::vector<float> levels = {2.5f, 5.5f, 8.5f};
    const int nlev = static_cast<int>(levels.size());
    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    int ierr = 0;
    GRDRDH_ISOLINE(in, IGR, RGR, PIXSTR, ierr);
    ASSERT_EQ(ierr, 0);
    Igr named_igr = IGR, held_igr = IGR;
    Rgr named_rgr = RGR, held_rgr = RGR;

    GRDRDG(in, dir.file("named.grd"), named_igr, named_rgr, RGR(1), RGR(2), 1, RGR(3), RGR(4), 1, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(CONTGRID(dir.file("named.grd"), named_igr, named_rgr, dir.file("named.cnt"), nlev, levels), 0);

    plat::WorkFile work;
    ASSERT_EQ(work.reserve(dir.file("~contgrd")), plat::ScratchStatus::Ok);
    std::filesystem::remove(work.name());
    const std::string converted = testutil::read_file(dir.file("named.grd"));
    const std::string longer(converted.size() + 1000, 'x');
    ASSERT_TRUE(work.file().write_all(longer.data(), longer.size()));
    ASSERT_EQ(grdrdg::convert_to_handle(in, work.fd(), held_igr, held_rgr, RGR(1), RGR(2), 1, RGR(3), RGR(4), 1), 0);
    std::string held(converted.size(), '\0');
    EXPECT_EQ(plat::handle_size(work.fd()), static_cast<std::int64_t>(converted.size()));
    ASSERT_TRUE(plat::read_at(work.fd(), 0, held.data(), held.size()));
    EXPECT_TRUE(held == converted) << "the work grid is not the conversion the name gives";
    EXPECT_EQ(held_igr.raw(), named_igr.raw());
    EXPECT_EQ(held_rgr.raw(), named_rgr.raw());
    ASSERT_EQ(CONTGRID(work.fd(), held_igr, held_rgr, dir.file("held.cnt"), nlev, levels), 0);
    EXPECT_EQ(testutil::read_file(dir.file("held.cnt")), testutil::read_file(dir.file("named.cnt")));

    // A handle that is not open is a file that cannot be written or opened.
    EXPECT_EQ(grdrdg::convert_to_handle(in, -1, held_igr, held_rgr, RGR(1), RGR(2), 1, RGR(3), RGR(4), 1),
              grdrdg::kWriteFailed);
    EXPECT_EQ(CONTGRID(-1, held_igr, held_rgr, dir.file("none.cnt"), nlev, levels), contgrid::kCannotOpen);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.cnt")));
}

TEST(ContGrid, NoLevelsGiveHeaderBoundsAndEndOnly) {
    testutil::TempDir dir;
    const Rows rows = make(4, 3, [](int i, int j) { return static_cast<float>(i + j); });
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    EXPECT_EQ(CONTGRID(dir.file("g.grd"), IGR, RGR, dir.file("c.cnt"), 0, std::vector<float>{}), 0);
    EXPECT_EQ(plat::file_size(dir.file("c.cnt")), 84);
    cntfile::Contents c;
    ASSERT_EQ(cntfile::read(dir.file("c.cnt"), c), cntfile::kReadOk);
    EXPECT_EQ(c.bounds[1], 3.0f);
    EXPECT_EQ(c.bounds[3], 2.0f);
}

TEST(ContGrid, LevelLoopStopsAboveTheRangeAndSkipsBelowTheFloor) {
    // Values 0..100 along the columns.
    const Rows rows = make(11, 4, [](int i, int) { return 10.0f * static_cast<float>(i - 1); });
    struct Case {
        std::vector<float> levels;
        std::vector<std::string> traced;
    } cases[] = {
        {{5, 500, 10}, {"    5.0000"}},            // 500 ends the loop
        {{20, 2}, {"   20.0000"}},                 // 2 is below the floor 20 - 2 - 1
        {{20, 18}, {"   20.0000", "   18.0000"}},  // 18 is above it
        {{-50, 50}, {"   50.0000"}},               // below the padded minimum: skipped
    };
    for (const Case& c : cases) {
        const Outcome r = contour_rows(rows, c.levels);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.read_status, cntfile::kReadOk);
        EXPECT_EQ(labels(r), c.traced) << c.levels[0] << " " << c.levels[1];
    }
}

TEST(ContGrid, GridWithoutRunsWritesNoLines) {
    struct Case {
        Rows rows;
    } cases[] = {
        {make(6, 1, [](int i, int) { return static_cast<float>(i); })},               // one row
        {make(6, 4, [](int i, int) { return i % 2 ? 5.0f : B; })},                    // no two valid columns side by side
        {make(6, 4, [](int i, int j) { return (i <= 2 || j == 2) ? 1.0f * i : B; })},  // runs of one cell only
    };
    for (const Case& c : cases) {
        const Outcome r = contour_rows(c.rows, {1.5f, 2.5f, 3.5f});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.read_status, cntfile::kReadOk);
        EXPECT_TRUE(r.file.lines.empty());
    }
}

TEST(ContGrid, StraightContourAcrossRowsIsJoinedFromItsPieces) {
    // z = column - 3.5 over 4 rows: the contour x = 2.5 crosses each cell row
    // top to bottom within one cell, three pieces joined into one line.
    const Rows rows = make(6, 4, [](int i, int) { return static_cast<float>(i) - 3.5f; });
    const Outcome r = contour_rows(rows, {0.0f});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.file.lines.size(), 1u);
    const auto& l = r.file.lines[0];
    EXPECT_EQ(l.pieces, 3);
    ASSERT_EQ(l.x.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(l.x[k], 2.5f, 1e-6f);
        EXPECT_NEAR(l.w[k], 1.0f, 1e-6f) << "slope of the plane";
    }
    // Followed from its open end with the smallest place in the end table.
    EXPECT_EQ(l.y.front(), 3.0f);
    EXPECT_EQ(l.y.back(), 0.0f);
}

TEST(ContGrid, NodeOnTheLevelTakesTheCrossing) {
    // z = column: level 3 lies on the nodes of column 3; they count as just
    // above the level, so the line runs through them (t = 1 on the edges
    // from column 2).
    const Rows rows = make(6, 3, [](int i, int) { return static_cast<float>(i); });
    const Outcome r = contour_rows(rows, {3.0f});
    ASSERT_EQ(r.file.lines.size(), 1u);
    for (float x : r.file.lines[0].x) EXPECT_EQ(x, 2.0f);
}

TEST(ContGrid, SaddleFollowsTheCentreMean) {
    // One cell row, cell 2 a saddle (tl +1, tr -1, bl -1, br). Entered from
    // its top edge the piece turns right when the mean of the corners has
    // the top-left corner's sign, left otherwise.
    struct Case {
        float br;
        float second_x;
    } cases[] = {{2.0f, 2.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases) {
        const Rows rows = {{1, 1, -1, -1}, {1, -1, c.br, -1}};
        const Outcome r = contour_rows(rows, {0.0f});
        ASSERT_EQ(r.status, 0);
        // The first line is the piece started on the saddle's top edge; the
        // second joins the other two sign changes of the bottom row.
        ASSERT_EQ(r.file.lines.size(), 2u) << c.br;
        const auto& l = r.file.lines[0];
        ASSERT_EQ(l.x.size(), 3u);
        EXPECT_EQ(l.y[0], 1.0f) << "starts on the top edge";
        EXPECT_EQ(l.x[1], c.second_x) << c.br;
        EXPECT_EQ(l.y[2], 0.0f) << "leaves by the bottom edge";
    }
}

TEST(ContGrid, LinesOverNinehundredSixtyPointsAreChunked) {
    // A contour along a 1400-column grid, inside one cell row: one piece
    // open at both ends, written as chunks that share their junction.
    const int nx = 1400;
    const Rows rows = make(nx, 3, [](int, int j) { return static_cast<float>(j); });
    const Outcome r = contour_rows(rows, {1.5f});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.file.lines.size(), 2u);
    EXPECT_EQ(r.file.lines[0].x.size(), 860u);
    EXPECT_EQ(r.file.lines[1].x.size(), static_cast<std::size_t>(nx - 860 + 1));
    EXPECT_EQ(r.file.lines[1].x.front(), r.file.lines[0].x.back());
}

TEST(ContGrid, BlankHoleCutsTheRingIntoLinesEndingOnItsBorder) {
    // Paraboloid around the grid's centre, with a blank hole on the ring's
    // right-hand side: the ring becomes open lines.
    const Rows rows = make(21, 21, [](int i, int j) {
        if (i >= 16 && i <= 18 && j >= 9 && j <= 13) return B;
        const float x = static_cast<float>(i - 11), y = static_cast<float>(j - 11);
        return x * x + y * y;
    });
    const Outcome r = contour_rows(rows, {36.0f});
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.file.lines.empty());
    for (const auto& l : r.file.lines) {
        const bool closed = l.x.front() == l.x.back() && l.y.front() == l.y.back();
        EXPECT_FALSE(closed);
        for (std::size_t k = 0; k < l.x.size(); ++k) {
            const float x = l.x[k] - 10.0f, y = 10.0f - l.y[k];
            EXPECT_NEAR(std::hypot(x, y), 6.0f, 0.05f);  // straight-line borders beside the hole
        }
    }
}

TEST(ContGrid, FailuresLeaveNoContourFile) {
    testutil::TempDir dir;
    const Rows rows = make(5, 5, [](int i, int j) { return static_cast<float>(i * j); });
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    const std::vector<float> levels{4.5f};

    // Missing grid: an existing file of the output name stays as it was.
    testutil::write_file(dir.file("old.cnt"), "older contents");
    EXPECT_EQ(CONTGRID(dir.file("none.grd"), IGR, RGR, dir.file("old.cnt"), 1, levels), contgrid::kCannotOpen);
    EXPECT_EQ(testutil::read_file(dir.file("old.cnt")), "older contents");
    // Output in a directory that does not exist.
    EXPECT_EQ(CONTGRID(dir.file("g.grd"), IGR, RGR, dir.file("no/c.cnt"), 1, levels), contgrid::kCannotOpen);
    // A grid shorter than its header promises: the run scan's status.
    const std::string whole = testutil::read_file(dir.file("g.grd"));
    testutil::write_file(dir.file("short.grd"), whole.substr(0, whole.size() - 4));
    EXPECT_EQ(CONTGRID(dir.file("short.grd"), IGR, RGR, dir.file("c.cnt"), 1, levels), contour::kReadFailed);
    EXPECT_NE(plat::file_at(dir.file("c.cnt")), plat::Look::Yes);
    // Sound run for comparison.
    EXPECT_EQ(CONTGRID(dir.file("g.grd"), IGR, RGR, dir.file("c.cnt"), 1, levels), 0);
    EXPECT_EQ(plat::file_at(dir.file("c.cnt")), plat::Look::Yes);
    // Nothing but the files above: no work file of a failed run is left.
    EXPECT_EQ(testutil::folder_names(dir.path().string()),
              (std::vector<std::string>{"c.cnt", "g.grd", "old.cnt", "short.grd"}));
    // An input of the run is never the contour file.
    {
        plat::RunScope run;
        plat::register_input(dir.file("g.grd"));
        EXPECT_EQ(CONTGRID(dir.file("g.grd"), IGR, RGR, dir.file("g.grd"), 1, levels), contgrid::kCannotOpen);
    }
    EXPECT_EQ(testutil::read_file(dir.file("g.grd")), whole);
}

TEST(ContGrid, WriteFailureIsReportedAndRemovesTheFile) {
    testutil::TempDir dir;
    const Rows rows = make(30, 30, [](int i, int j) { return static_cast<float>((i - 15) * (i - 15) + (j - 15) * (j - 15)); });
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    const std::string out = dir.file("c.cnt");
    // Files may not grow past 200 bytes in the child: the line records fail.
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{200, 200};
        setrlimit(RLIMIT_FSIZE, &lim);
        const std::vector<float> levels{10.0f, 50.0f, 100.0f};
        const int st = CONTGRID(dir.file("g.grd"), IGR, RGR, out, 3, levels);
        std::exit(st == contgrid::kWriteFailed && plat::file_at(out) != plat::Look::Yes ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(ContGrid, PiecesJoinOnGridsWiderThanTenThousandColumns) {
    // Two straight contours over four rows, at columns 5.5 and 10005.5 of a
    // 10,010-column grid: identifiers of the form 100000 j + 10 c + 1 would
    // make the far column of one row equal the near column of the next.
    const int nx = 10010;
    const Rows rows = make(nx, 4, [](int i, int) {
        return i < 5000 ? static_cast<float>(i) - 5.5f : 10005.5f - static_cast<float>(i);
    });
    const Outcome r = contour_rows(rows, {0.0f});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.file.lines.size(), 2u);
    for (const auto& l : r.file.lines) {
        ASSERT_EQ(l.x.size(), 4u);
        for (float x : l.x) EXPECT_EQ(x, l.x[0]) << "one straight line per contour";
        EXPECT_EQ(l.y.front() - l.y.back(), 3.0f);
    }
    EXPECT_NE(r.file.lines[0].x[0], r.file.lines[1].x[0]);
}

TEST(ContGrid, GridTooLargeForMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    testutil::TempDir dir;
    const Rows rows = make(4, 4, [](int i, int j) { return static_cast<float>(i + j); });
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    IGR(igr::NCOLS) = 40000;  // 6.4 GB of values
    IGR(igr::NROWS) = 40000;
    const std::string out = dir.file("c.cnt");
    const auto child = [&] {
        const rlimit lim{std::size_t{1} << 30, std::size_t{1} << 30};
        setrlimit(RLIMIT_AS, &lim);
        const std::vector<float> levels{5.0f};
        const int st = CONTGRID(dir.file("g.grd"), IGR, RGR, out, 1, levels);
        std::exit(st == contgrid::kNoMemory && plat::file_at(out) != plat::Look::Yes ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
#endif
}

// The contouring of a grid held in memory writes the file that the
// contouring of the same grid in a file writes, byte for byte; a grid
// shorter than its counts is refused and leaves no file.
TEST(ContGrid, GridInMemoryGivesTheSameFile) {
    const Rows rows = make(23, 17, [](int i, int j) {
        if ((i * 7 + j * 3) % 29 == 0) return B;
        return std::sin(static_cast<float>(i) / 3.0f) * 10.0f + static_cast<float>(j * j) / 8.0f;
    });
    const std::vector<float> levels{-5.0f, 0.0f, 2.5f, 10.0f, 20.0f, 30.0f};
    testutil::TempDir dir;
    contourtest::write_converted_grid(dir.file("g.grd"), rows);
    Igr IGR;
    Rgr RGR;
    header(rows, IGR, RGR);
    ASSERT_EQ(CONTGRID(dir.file("g.grd"), IGR, RGR, dir.file("file.cnt"), 6, levels), 0);
    std::vector<float> values;
    for (const auto& r : rows) values.insert(values.end(), r.begin(), r.end());
    ASSERT_EQ(contgrid::contour_values(values, IGR, RGR, dir.file("memory.cnt"), 6, levels), 0);
    const std::string file = testutil::read_file(dir.file("file.cnt"));
    EXPECT_GT(file.size(), 200u);
    EXPECT_EQ(testutil::read_file(dir.file("memory.cnt")), file);

    values.pop_back();
    EXPECT_EQ(contgrid::contour_values(values, IGR, RGR, dir.file("short.cnt"), 6, levels), contour::kBadSize);
    EXPECT_NE(plat::file_at(dir.file("short.cnt")), plat::Look::Yes);
}
