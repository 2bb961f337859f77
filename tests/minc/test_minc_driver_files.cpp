// The gridding driver's names and log end to end: point-file names and
// rotation, the log's place, name and lines in both editions, and array mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "minc/minc.hpp"
#include "minc/minc_driver_cases.hpp"
#include "minc/minclog.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using namespace driver_cases;

TEST(Driver, PointFileNamesAndRotation) {
    Sparse s;
    float dmin = 0, dmax = 0;
    int ierr = 0;
    // A point-file name of only a blank is refused with -1000 before any file is opened, while a
    // name that is well formed but absent gives the I/O status.
    MINC(s.out, s.g.x0, s.g.y0, 2, 2, 60, 50, 0, " ", 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, -1000);
    ierr = 0;
    MINC(s.out, s.g.x0, s.g.y0, 2, 2, 60, 50, 0, s.dir.file("missing.dat"), 2, -99999.0f, 2, 0, 1, dmin, dmax, 0.0f,
         ierr);
    EXPECT_EQ(ierr, minc_status::IO_FAIL);
    // The point file name ends at a NUL.
    ierr = 0;
    // Only the part before the NUL is used as the path, so the trailing "junk" is never read and
    // the run succeeds on the real point file.
    MINC(s.out, s.g.x0, s.g.y0, 2, 2, 60, 50, 0, s.pts + std::string(1, '\0') + "junk", 2, -99999.0f, 2, 0, 1, dmin,
         dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    // Below 2 degrees the grid is not rotated; 2 degrees and more rotate.
    EXPECT_EQ(s.run(0.0f, 0, 1.9f), 0);
    // 270 degrees folds to 0, so this run is unrotated. The size check after it is a 512-byte
    // header plus 60 x 50 four-byte values, 12,512 bytes.
    EXPECT_EQ(s.run(0.0f, 0, 270.0f), 0);
    ASSERT_EQ(testutil::read_file(s.out).size(), 512u + 60u * 50u * 4u);
    // 2 degrees is the first angle that rotates, yet the written grid keeps the requested 60 x 50
    // size.
    EXPECT_EQ(s.run(0.0f, 0, 2.0f), 0);
    EXPECT_EQ(testutil::read_file(s.out).size(), 512u + 60u * 50u * 4u);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
    // A rotated run that fails leaves the grid of the run before as it was.
    write_points(s.pts, {110, 210, 1, 1, 114, 210, 1, 2});  // rotated by 30 degrees they span both axes
    // This successful rotated run gives the reference grid that the failing run below must leave
    // untouched.
    EXPECT_EQ(s.run(0.0f, 0, 30.0f), 0);
    const std::string before = testutil::read_file(s.out);
    // The only point's value equals the null value -99999 passed to the run, so no point is usable
    // and the rotated data range is empty.
    write_points(s.pts, {110, 210, 1, -99999.0f});  // no usable point: empty rotated range
    EXPECT_EQ(s.run(0.0f, 0, 30.0f), -1000);
    EXPECT_EQ(testutil::read_file(s.out), before);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
}

// The log's parameter lines for the Sparse case, the same in both editions.
const std::string kSparseParameterLines =
    " x origin             100.00\r\n"
    " y origin             200.00\r\n"
    " x cell size          2.0000\r\n"
    " y cell size          2.0000\r\n"
    " num columns             60.\r\n"
    " num rows                50.\r\n"
    " z channel                2.\r\n"
    " max chan                 2.\r\n"
    " search radius         0.000\r\n"
    " rotation angle        0.000 \r\n"
    " null data        -99999.000\r\n"
    " half window              1.\r\n"
    " total columns           62.\r\n"
    " total rows              52.\r\n"
    " number tiers             1.\r\n"
    " sections/tier            1.\r\n"
    " columns/block           64.\r\n"
    " rows/block              54.\r\n";

// With the default edition the log is named from the grid's base name plus "_minc.log" in the
// grid's folder. It holds the folder with a trailing slash, the grid name, the parameters, the
// data range and the block header, and then one line per block.
TEST(Driver, LogNamePlaceAndLines) {
    Sparse s;
    ASSERT_EQ(s.run(0.0f), 0);
    const std::string dirp = s.dir.path().string() + "/";
    const std::string log = testutil::read_file(s.dir.file("grid_minc.log"));
    const std::string head = "Path: " + dirp + "\r\n" + "Grid: " + s.out + "\r\n" + kSparseParameterLines +
                             " data minimum         1.0000\r\n"
                             " data maximum         4.0000\r\n"
                             "\r\n"
                             " tier  sect      init err       end err    #iterations\r\n";
    EXPECT_EQ(log.substr(0, head.size()), head);
    // Then one 60-character block line.
    EXPECT_EQ(log.size(), head.size() + 62);
    // Every log line, including the last, ends in CR LF.
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

TEST(Driver, DirectoryIsTakenFromTheNameBeforeItsNul) {
    Sparse s;
    // The part after the NUL, including another folder and trailing blanks, plays no part in the
    // grid's name, folder or log.
    s.out = s.dir.file("line1.grd") + std::string(1, '\0') + "/elsewhere/x.grd  ";
    ASSERT_EQ(s.run(0.0f), 0);
    EXPECT_EQ(plat::file_at(s.dir.file("line1.grd")), plat::Look::Yes);
    EXPECT_EQ(plat::file_at(s.dir.file("line1_minc.log")), plat::Look::Yes);
    // The prefix length is 6 for "Path: ", plus the folder, plus 3 for "/\r\n".
    EXPECT_EQ(testutil::read_file(s.dir.file("line1_minc.log")).substr(0, 6 + s.dir.path().string().size() + 3),
              "Path: " + s.dir.path().string() + "/\r\n");
}

// The grid goes to a folder other than the Sparse one, so the log and the work-file checks look in
// that folder.
TEST(Driver, LogBesideAnOutputWhoseBaseBeginsWithTilde) {
    TempDir dir;
    Sparse s;
    s.out = dir.file("~tmpgrid.grd");
    ASSERT_EQ(s.run(0.0f), 0);
    // A base beginning with "~" gives the plain name "minc.log" beside the grid, not
    // "~tmpgrid_minc.log".
    EXPECT_EQ(plat::file_at(dir.file("minc.log")), plat::Look::Yes);
    // No "Grid: " line for a name holding "~".
    EXPECT_EQ(testutil::read_file(dir.file("minc.log")).find("Grid: "), std::string::npos);
    EXPECT_TRUE(work_files(dir.path()).empty());
}

TEST(Driver, OutputWithoutDirectoryLogsInTheCurrentDirectory) {
    Sparse s;
    // With no folder in the output name, the grid and "minc.log" land in the current directory, so
    // the test moves there first.
    testutil::ChangeDir cd(s.dir.path());
    s.out = "plain.grd";
    ASSERT_EQ(s.run(0.0f), 0);
    const std::string log = testutil::read_file("minc.log");
    EXPECT_EQ(log.substr(0, 6 + s.dir.path().string().size() + 3), "Path: " + s.dir.path().string() + "/\r\n");
    EXPECT_EQ(plat::file_at("plain.grd"), plat::Look::Yes);
    // A blank name writes "outfile.grd".
    s.out = " ";
    ASSERT_EQ(s.run(0.0f), 0);
    EXPECT_EQ(plat::file_at("outfile.grd"), plat::Look::Yes);
}

TEST(Driver, EarlierEditionLogAndBlankingRule) {
    Sparse s;
    // The earlier edition writes "minc.log" in the current directory whatever the grid's folder
    // is, which is why the test changes directory here.
    testutil::ChangeDir cd(s.dir.path());
    float dmin = 0, dmax = 0;
    int ierr = 0;
    MINC(MincEdition::obsmerge(), s.dir.file("sub.grd"), s.g.x0, s.g.y0, 2, 2, 60, 50, 0.0f, s.pts, 2, -99999.0f, 2,
         0, 1, dmin, dmax, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    const std::string log = testutil::read_file("minc.log");
    // The current edition's lines less "Path: ", "Grid: " and the data range,
    // then the older block header and one 41-character block line.
    const std::string head = kSparseParameterLines +
                             "\r\n"
                             " tier  sect   init err    end err    #iterations\r\n";
    EXPECT_EQ(log.substr(0, head.size()), head);
    // 43 is one 41-character block line plus its CR LF.
    ASSERT_EQ(log.size(), head.size() + 43);
    // A single block is logged as tier 1, section 1.
    EXPECT_EQ(log.substr(head.size(), 12), "   1.    1. ");
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_NE(plat::file_at(s.dir.file("sub_minc.log")), plat::Look::Yes);
    EXPECT_TRUE(work_files(s.dir.path()).empty());
    // ipdgrids: half window = int(radius + 0.5) and blanking from a half window of 1.
    ierr = 0;
    // A radius of 1.2 with cell size 2 is 0.6 cell, and int(0.6 + 0.5) = 1. This edition still
    // blanks at that half window, unlike the current edition, which at 0.4 cell and half window 1
    // blanks nothing.
    MINC(MincEdition::ipdgrids(), s.out, s.g.x0, s.g.y0, 2, 2, 60, 50, 1.2f, s.pts, 2, -99999.0f, 2, 0, 1, dmin, dmax,
         0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NE(testutil::read_file("minc.log").find(" half window              1.\r\n"), std::string::npos);
    EXPECT_GT(s.blanks(), 2500);
}

// In array mode the points come from the data vector and the grid is returned in the grid vector.
// The grid and point file names passed are not used for any file.
TEST(Driver, ArrayModeReturnsTheGridAndLogsAnEmptyGridLine) {
    Sparse s;
    testutil::ChangeDir cd(s.dir.path());
    Geometry g;
    g.nc = 50;
    g.nr = 40;
    const auto data = node_points(g);
    for (int idir : {1, 2}) {
        // The grid array holds exactly nc x nr values.
        std::vector<float> grid(static_cast<std::size_t>(g.nc * g.nr), 0.0f);
        float dmin = 0, dmax = 0;
        int ierr = 0;
        MINC_V2(1, g.nc * g.nr, data, grid, "ignored.grd", g.x0, g.y0, g.dx, g.dy, g.nc, g.nr, 0.0f, "ignored.dat", 2,
                -99999.0f, 2, 0, idir, dmin, dmax, 0.0f, ierr);
        ASSERT_EQ(ierr, 0);
        float worst = 0;
        for (int j = 0; j < g.nr; ++j)
            for (int i = 0; i < g.nc; ++i) {
                // With idir 1 the bottom row is stored first; with idir 2 the rows are stored top
                // row first.
                const int row = idir == 1 ? j : g.nr - 1 - j;
                const float want = surface(g.x0 + g.dx * static_cast<float>(i), g.y0 + g.dy * static_cast<float>(j));
                worst = std::max(worst, std::fabs(grid[static_cast<std::size_t>(row * g.nc + i)] - want));
            }
        EXPECT_LT(worst, 1e-6f) << idir;
        EXPECT_NE(plat::file_at("ignored.grd"), plat::Look::Yes);
        // The log still opens with a "Grid: " line, left empty because no grid file is named.
        EXPECT_EQ(testutil::read_file("minc.log").substr(0, 8), "Grid: \r\n");
        EXPECT_TRUE(work_files(s.dir.path()).empty());
    }
}

}  // namespace
