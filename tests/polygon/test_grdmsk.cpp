// Grid masking by polygon on grid files written here. Random polygons and
// grids are compared with matplotlib by test_polygon_inpoly.py.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grid/test_grdrow_fixture.hpp"
#include "polygon/grdmsk.hpp"
#include "polygon/polygon.hpp"
#include "polygon_fixture.hpp"

using testutil::TempDir;

namespace {

constexpr float B = -1.0E32f;

using polytest::Poly;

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
        rowfix::write_geosoft(path, std::vector<float>(9, 1.0f), 3, 3, c.sense);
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
    rowfix::write_geosoft(path, {1, 1, 1, 1, 1, 5, 1, B, -3.0E32f}, 3, 3);
    Rgr rgr = rowfix::geosoft_rgr(0, 0, 1, 1);
    const Poly tri = triangle();
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rgr, 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rowfix::read_floats(path, 512, 9), (std::vector<float>{1, 1, 1, 1, 1, B, 1, B, -3.0E32f}));

    // Another blank value: the nodes blanked take it, values at or below it stay.
    rowfix::write_geosoft(path, {1, 1, 1, 1, 1, 5, 1, -99999.0f, -100000.0f}, 3, 3);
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
    rowfix::write_geosoft(path, std::vector<float>(2 * nx, 2.0f), nx, 2);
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

TEST(Grdmsk, HandBuiltRecordOfAGridJustWritten) {
    // Exactly the record that meshslice and ipmslice build, every other slot
    // 0 (no format code, data start, element size or value kind): the file's
    // own header says that it is a grid of 4-byte reals stored by rows.
    const Poly tri = triangle();
    struct Case { const char* what; int iflag; std::vector<float> want; } cases[] = {
        {"outside blanked", 1, {1, 1, 1, 1, 1, B, 1, B, B}},
        {"inside blanked", 2, {B, B, B, B, B, 1, B, 1, 1}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("g.grd");
        rowfix::write_geosoft(path, std::vector<float>(9, 1.0f), 3, 3);
        int ierr = 99;
        GRDMSK(path, rowfix::hand_built_igr(3, 3), rowfix::hand_built_rgr(0, 0, 1, 1), c.iflag, tri.n, tri.tab,
               0.0f, ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        EXPECT_EQ(rowfix::read_floats(path, 512, 9), c.want) << c.what;
    }
}

TEST(Grdmsk, FailuresAreReported) {
    TempDir dir;
    const Poly tri = triangle();
    struct File { int nx, ny, sense, element, kind; };
    const File good{3, 3, 1, 4, 2};
    struct Case { const char* what; bool named; File file; std::function<void(Igr&)> change; int want; } cases[] = {
        {"all blanks", false, good, [](Igr&) {}, -1},
        {"missing file", false, good, [](Igr&) {}, -2},
        {"header: compressed grid", true, {3, 3, 1, 1028, 2}, [](Igr&) {}, -3},
        {"header: 2-byte values", true, {3, 3, 1, 2, 1}, [](Igr&) {}, -3},
        {"header: integer values", true, {3, 3, 1, 4, 1}, [](Igr&) {}, -3},
        {"header: stored by columns", true, {3, 3, -1, 4, 2}, [](Igr&) {}, -3},
        {"header: other column count", true, {4, 3, 1, 4, 2}, [](Igr&) {}, -3},
        {"header: other row count", true, {3, 2, 1, 4, 2}, [](Igr&) {}, -3},
        {"header top row first, record bottom row first", true, {3, 3, -2, 4, 2}, [](Igr&) {}, -3},
        {"header bottom row first, record top row first", true, good, [](Igr& g) { g(6) = -2; }, -3},
        {"record: stored by columns", true, good, [](Igr& g) { g(6) = -1; }, -3},
        {"record: no columns", true, good, [](Igr& g) { g(8) = 0; }, -3},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("g.grd");
        rowfix::write_geosoft(path, std::vector<float>(9, 1.0f), c.file.nx, c.file.ny, c.file.sense, c.file.element,
                              c.file.kind);
        const std::string name = c.named ? path : (c.want == -1 ? std::string("      ") : dir.file("none.grd"));
        Igr igr = rowfix::hand_built_igr(3, 3);
        c.change(igr);
        int ierr = 99;
        GRDMSK(name, igr, rowfix::hand_built_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_EQ(rowfix::read_floats(path, 512, 9), std::vector<float>(9, 1.0f)) << c.what;
    }
    int ierr = 99;
    GRDMSK("", rowfix::hand_built_igr(3, 3), rowfix::hand_built_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, -1) << "empty name";
}

TEST(Grdmsk, ShortFileWritesNoStaleRow) {
    // The third row is cut after two values: the file is refused before any
    // row is changed, and nothing is appended.
    TempDir dir;
    const std::string path = dir.file("g.grd");
    rowfix::write_geosoft(path, std::vector<float>(8, 1.0f), 3, 3);
    const Poly tri = triangle();
    int ierr = 99;
    GRDMSK(path, rowfix::geosoft_igr(3, 3), rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
    EXPECT_EQ(ierr, -4);
    EXPECT_EQ(testutil::read_file(path).size(), 512u + 32u);
    EXPECT_EQ(rowfix::read_floats(path, 512, 8), std::vector<float>(8, 1.0f));
}

TEST(Grdmsk, FailedWriteOrReadOnlyFileIsReported) {
    // A file-size limit that stops every write past the header: the first
    // changed row cannot be written back (5), and the grid stays whole. A
    // grid the run may not write (as an ordinary user, in a folder that user
    // can reach): it cannot be opened (2).
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    TempDir dir(user.parent.empty() ? std::filesystem::temp_directory_path() : user.parent);
    const std::string path = dir.file("g.grd");
    rowfix::write_geosoft(path, std::vector<float>(9, 1.0f), 3, 3);
    const Poly tri = triangle();
    const auto mask = [&] {
        int ierr = 99;
        GRDMSK(path, rowfix::geosoft_igr(3, 3), rowfix::geosoft_rgr(0, 0, 1, 1), 1, tri.n, tri.tab, 0.0f, ierr);
        return -ierr;
    };
    EXPECT_EQ(testutil::with_file_size_limit(512, mask), 5);
    EXPECT_EQ(rowfix::read_floats(path, 512, 9), std::vector<float>(9, 1.0f));
    ::chmod(path.c_str(), 0444);
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    EXPECT_EQ(testutil::as_ordinary_user(mask), 2);
}

TEST(Grdmsk, SameAsInpolyNodeByNode) {
    // Random polygons with corners at nodes and between them, over grids
    // stored either way up, with negative as well as positive spacing,
    // some nodes blank already: every node is blanked exactly when
    // IFLAG + INPOLY(x, y) = 1, x and y computed in single precision.
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TempDir dir;
    const std::string path = dir.file("g.grd");
    for (int trial = 0; trial < 60; ++trial) {
        const int nx = 23 + pick(20), ny = 17 + pick(12), sense = trial % 2 ? 1 : -2;
        const float x0 = -2.5f + 0.1f * static_cast<float>(pick(10)), y0 = 1.25f;
        const float dx = trial % 5 == 4 ? -0.3f : 0.3f, dy = trial % 3 == 2 ? -0.45f : 0.45f;
        auto node_x = [&](int c) { return static_cast<float>(c) * dx + x0; };
        auto node_y = [&](int k) { return static_cast<float>(k) * dy + y0; };
        const int n = 3 + pick(12);
        std::vector<float> px, py;
        for (int i = 0; i < n; ++i) {
            const bool on_node = pick(2) == 0;
            px.push_back(on_node ? node_x(pick(nx)) : node_x(0) + dx * 0.37f * static_cast<float>(pick(3 * nx)));
            py.push_back(on_node ? (i > 0 && pick(3) == 0 ? py.back() : node_y(pick(ny)))
                                 : node_y(0) + dy * 0.41f * static_cast<float>(pick(3 * ny)));
        }
        const float tol = trial % 4 == 3 ? 0.1f : 0.0f;
        Poly p;
        p.n = trial % 7 == 6 ? -n : n;
        p.tab.assign(polytab_size(n), 0.0);
        CNVPOL(p.n, p.tab, px, py, tol);
        std::vector<float> stored(static_cast<std::size_t>(nx * ny));
        for (float& v : stored) v = pick(9) == 0 ? B : 1.0f + static_cast<float>(pick(5));
        for (const int iflag : {1, 2}) {
            rowfix::write_geosoft(path, stored, nx, ny, sense);
            int ierr = 99;
            GRDMSK(path, rowfix::geosoft_igr(nx, ny, sense), rowfix::geosoft_rgr(x0, y0, dx, dy), iflag, p.n, p.tab,
                   tol, ierr);
            ASSERT_EQ(ierr, 0);
            const std::vector<float> got = rowfix::read_floats(path, 512, stored.size());
            for (int r = 0; r < ny; ++r) {
                const int k = sense == 1 ? r : ny - 1 - r;
                for (int c = 0; c < nx; ++c) {
                    const std::size_t at = static_cast<std::size_t>(r * nx + c);
                    const bool blank =
                        stored[at] > B && iflag + INPOLY(node_x(c), node_y(k), p.n, p.tab, tol) == 1;
                    ASSERT_EQ(got[at], blank ? B : stored[at])
                        << "trial " << trial << " flag " << iflag << " node (" << c << ", " << k << ")";
                }
            }
        }
    }
}

}  // namespace
