// Grid masking by polygon on grid files written here. Random polygons and
// grids are compared with matplotlib by test_polygon_inpoly.py.
#include <gtest/gtest.h>

#include <functional>
#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grid/test_grdrow_fixture.hpp"
#include "polygon/grdmsk.hpp"
#include "polygon/polygon.hpp"

using testutil::TempDir;

namespace {

constexpr float B = -1.0E32f;

struct Poly {
    int n = 0;
    std::vector<double> tab;
};

// The triangle (-0.5,-0.5), (2.6,-0.5), (-0.5,2.6): nodes with x + y <= 2.1 inside.
Poly triangle() {
    Poly p;
    p.n = 3;
    p.tab.resize(polytab_size(3));
    CNVPOL(p.n, p.tab, std::vector<float>{-0.5f, 2.6f, -0.5f}, std::vector<float>{-0.5f, -0.5f, 2.6f}, 0.0f);
    return p;
}

// Modification time of a file, set back to a fixed past time by age().
struct timespec mtime(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}
void age(const std::string& path) {
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(Grdmsk, TriangleOnAThreeByThreeGrid) {
    // Stored rows are listed from the file's first; node (x, y) = (c - 1, k).
    struct Case { const char* what; int sense, iflag; std::vector<float> want; bool written; } cases[] = {
        {"bottom row first, outside blanked", 1, 1, {1, 1, 1, 1, 1, B, 1, B, B}, true},
        {"bottom row first, inside blanked", 1, 2, {B, B, B, B, B, 1, B, 1, 1}, true},
        {"flag 0 blanks nothing", 1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"flag 3 blanks nothing", 1, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"top row first, outside blanked", -2, 1, {1, B, B, 1, 1, B, 1, 1, 1}, true},
    };
    const Poly tri = triangle();
    ASSERT_EQ(tri.n, 3);
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("g.grd");
        rowfix::write_grid(path, std::vector<float>(9, 1.0f));
        age(path);
        int ierr = 99;
        GRDMSK(path + "   ", rowfix::geosoft_igr(3, 3, c.sense), rowfix::geosoft_rgr(0, 0, 1, 1), c.iflag, tri.n,
               tri.tab, 0.0f, ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        EXPECT_EQ(rowfix::read_floats(path, 512, 9), c.want) << c.what;
        EXPECT_EQ(mtime(path).tv_sec != 1000000000, c.written) << c.what;
    }
}

TEST(Grdmsk, NodesAtOrBelowTheBlankValueAreLeftAlone) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    // Outside the triangle: (1,2) holds the blank value, (2,2) less than it.
    rowfix::write_grid(path, {1, 1, 1, 1, 1, 5, 1, B, -3.0E32f});
    Rgr rgr = rowfix::geosoft_rgr(0, 0, 1, 1);
    const Poly tri = triangle();
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rgr, 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rowfix::read_floats(path, 512, 9), (std::vector<float>{1, 1, 1, 1, 1, B, 1, B, -3.0E32f}));

    // Another blank value: the nodes blanked take it, values at or below it stay.
    rowfix::write_grid(path, {1, 1, 1, 1, 1, 5, 1, -99999.0f, -100000.0f});
    rgr(7) = -99999.0f;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rgr, 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rowfix::read_floats(path, 512, 9),
              (std::vector<float>{1, 1, 1, 1, 1, -99999.0f, 1, -99999.0f, -100000.0f}));
}

TEST(Grdmsk, GridWiderThan20480Columns) {
    // 30000 columns from x = 0 by 1, two rows; the square 0..100 keeps 101
    // nodes of each row.
    TempDir dir;
    const std::string path = dir.file("wide.grd");
    const int nx = 30000;
    rowfix::write_grid(path, std::vector<float>(2 * nx, 2.0f));
    Poly sq;
    sq.n = 4;
    sq.tab.resize(polytab_size(4));
    CNVPOL(sq.n, sq.tab, std::vector<float>{0, 100, 100, 0}, std::vector<float>{-5, -5, 5, 5}, 0.0f);
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(nx, 2), rowfix::geosoft_rgr(0, 0, 1, 1), 1, sq.n, sq.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    const std::vector<float> v = rowfix::read_floats(path, 512, 2 * nx);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < nx; ++c)
            ASSERT_EQ(v[static_cast<std::size_t>(r * nx + c)], c <= 100 ? 2.0f : B) << r << "," << c;
}

TEST(Grdmsk, FailuresAreReported) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(9, 1.0f));
    const Poly tri = triangle();
    struct Case { const char* what; std::string name; std::function<void(Igr&)> change; int want; } cases[] = {
        {"all blanks", "      ", [](Igr&) {}, -1},
        {"empty name", "", [](Igr&) {}, -1},
        {"missing file", dir.file("none.grd"), [](Igr&) {}, -2},
        {"format code 0 (record without a format)", path, [](Igr& g) { g(1) = 0; }, -3},
        {"compressed grid", path, [](Igr& g) { g(5) = -4; }, -3},
        {"stored by columns", path, [](Igr& g) { g(6) = -1; }, -3},
        {"row order 3", path, [](Igr& g) { g(6) = 3; }, -3},
    };
    for (const Case& c : cases) {
        Igr igr = rowfix::geosoft_igr(3, 3);
        c.change(igr);
        int ierr = 99;
        GRDMSK(c.name, igr, rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_EQ(rowfix::read_floats(path, 512, 9), std::vector<float>(9, 1.0f)) << c.what;
    }
}

TEST(Grdmsk, ShortFileWritesNoStaleRow) {
    // The third row is cut after two values: the file is refused before any
    // row is changed, and nothing is appended.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(8, 1.0f));
    const Poly tri = triangle();
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, -4);
    EXPECT_EQ(testutil::read_file(path).size(), 512u + 32u);
    EXPECT_EQ(rowfix::read_floats(path, 512, 8), std::vector<float>(8, 1.0f));
}

TEST(Grdmsk, FailedWriteIsReported) {
    // In a child process whose file-size limit stops every write past the
    // header, the first changed row cannot be written back.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(9, 1.0f));
    const Poly tri = triangle();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        int ierr = 99;
        GRDMSK(path, rowfix::geosoft_igr(3, 3), rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
        ::_exit(-ierr);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(rowfix::read_floats(path, 512, 9), std::vector<float>(9, 1.0f));
}

TEST(Grdmsk, ReadOnlyFileIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_grid(path, std::vector<float>(9, 1.0f));
    ::chmod(path.c_str(), 0444);
    const Poly tri = triangle();
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, -2);
}

}  // namespace
