// Sub-grids and resampled grids: window snapping, the data-extent trim,
// row orders, the output header and the status codes. Windows are compared
// with gdal_translate and gmt grdcut by test_sampling_subgrids.py.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "grid/geosoft.hpp"
#include "platform/file.hpp"
#include "sampling/grdsub.hpp"
#include "sampling_fixture.hpp"

using testutil::TempDir;

namespace {

using sampfix::B;
// 12 columns start at x = 1000, 10 apart, and 9 rows start at y = 7,000,000, 5 apart, so the last
// node is at (1110, 7,000,040).
const sampfix::Frame kFrame{12, 9, 1000.0f, 7000000.0f, 10.0f, 5.0f};

// 100 j + i is unique per node; for example, node (2, 2) holds 202 and node (6, 6) holds 606.
float node_value(int i, int j) { return static_cast<float>(100 * j + i); }

geosoft::Header header_of(const std::string& path) {
    const std::string all = testutil::read_file(path);
    geosoft::HeaderBytes b{};
    std::memcpy(b.data(), all.data(), b.size());
    return geosoft::parse(b);
}

// Values of an output grid by row from the south.
std::vector<std::vector<float>> rows_of(const std::string& path) {
    // This reads line_length × line_count floats after the 512-byte header. Stored row s is row s
    // from the south, or row count - 1 - s when the scan sense is -2; for example, the first of 8
    // stored rows is then row 7.
    const geosoft::Header h = header_of(path);
    const auto v = rowfix::read_floats(path, 512, static_cast<std::size_t>(h.line_length) * h.line_count);
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(h.line_count));
    for (int s = 0; s < h.line_count; ++s) {
        const int t = h.scan_sense == -2 ? h.line_count - 1 - s : s;
        rows[static_cast<std::size_t>(t)].assign(v.begin() + s * h.line_length, v.begin() + (s + 1) * h.line_length);
    }
    return rows;
}

struct Grid {
    std::string path;
    Igr igr;
    Rgr rgr;
};

// The record and the file share the same row order, so the records describe the file as written.
Grid make(const TempDir& dir, const std::string& name, int sense,
          const std::function<float(int, int)>& z = node_value) {
    Grid g{dir.file(name), sampfix::record_igr(kFrame, sense), sampfix::record_rgr(kFrame)};
    sampfix::write(g.path, kFrame, sampfix::stored(kFrame, z, sense), sense);
    return g;
}

// Both senses run the same cases with one output name, and each call overwrites it. In the first
// case 1029 is 2.9 cells east of the origin, giving column 2; 1092 gives column 9, and the y
// bounds give rows 1 and 8. Row 8 is kept although it holds no data. When min is not below max,
// that axis has no window: in the x-only case ymin 1 > ymax 0, so the rows come from the data in
// columns 0..11.
TEST(Grdsub, WindowsAndExtents) {
    // Data only in columns 2..9 and rows 1..7 (from 0), one node of -1.0E30
    // outside them, which does not count as data but is copied.
    auto z = [](int i, int j) -> float {
        // In the no-window case the expected columns stop at 9, so this node at column 10 does not
        // widen the data extent. In the x-only case it lies inside the selection and is copied.
        if (i == 10 && j == 4) return -1.0E30f;
        return (i >= 2 && i <= 9 && j >= 1 && j <= 7) ? node_value(i, j) : B;
    };
    struct Case {
        const char* what;
        float xmin, xmax, ymin, ymax;
        int i1, i2, j1, j2;  // expected selection, columns and rows from 0
    } cases[] = {
        {"window snapped to the node at or west of each bound", 1029.0f, 1092.0f, 7000005.0f, 7000040.0f, 2, 9, 1, 8},
        {"no window: the data extent", 0, 0, 0, 0, 2, 9, 1, 7},
        {"x window only: rows trimmed to the data in it", 1000.0f, 1110.0f, 1, 0, 0, 11, 1, 7},
        {"y window only", 0, 0, 7000000.0f, 7000040.0f, 2, 9, 0, 8},
        {"bounds beyond the grid are limited to it", 900.0f, 2000.0f, 6999000.0f, 7001000.0f, 0, 11, 0, 8},
    };
    for (int sense : {1, -2}) {
        TempDir dir;
        const Grid g = make(dir, "in.grd", sense, z);
        for (const Case& c : cases) {
            const std::string out = dir.file("out.grd");
            // These are copies because GRDSUB writes bounds back through these arguments.
            float xmin = c.xmin, xmax = c.xmax, ymin = c.ymin, ymax = c.ymax;
            int ierr = 99;
            GRDSUB(g.path, g.igr, g.rgr, out, xmin, xmax, ymin, ymax, ierr);
            ASSERT_EQ(ierr, 0) << c.what;
            const geosoft::Header h = header_of(out);
            EXPECT_EQ(h.line_length, c.i2 - c.i1 + 1) << c.what;
            EXPECT_EQ(h.line_count, c.j2 - c.j1 + 1) << c.what;
            EXPECT_EQ(h.scan_sense, sense) << c.what;
            // The output origin is the first selected node, compared in double; for example,
            // column 2 gives 1020.
            EXPECT_EQ(h.x0, 1000.0 + 10.0 * c.i1) << c.what;
            EXPECT_EQ(h.y0, 7000000.0 + 5.0 * c.j1) << c.what;
            EXPECT_EQ(h.line_spacing, 10.0);
            EXPECT_EQ(h.between_lines, 5.0);
            const auto rows = rows_of(out);
            for (int t = 0; t < h.line_count; ++t)
                for (int m = 0; m < h.line_length; ++m)
                    EXPECT_EQ(rows[t][m], z(c.i1 + m, c.j1 + t)) << c.what << " node " << m << "," << t;
            // With no x window, the bounds come back as the x of the first and last selected
            // columns: 1020 and 1090 in the no-window case. With a window, xmin comes back as
            // given: 1029 in the first case, not the snapped 1020.
            if (c.xmin >= c.xmax) {
                EXPECT_EQ(xmin, kFrame.x(c.i1)) << c.what;
                EXPECT_EQ(xmax, kFrame.x(c.i2)) << c.what;
            } else {
                EXPECT_EQ(xmin, c.xmin) << c.what;
            }
            // y works the same way: the x-only case returns 7,000,005 and 7,000,035, the y of rows
            // 1 and 7.
            if (c.ymin >= c.ymax) {
                EXPECT_EQ(ymin, kFrame.y(c.j1)) << c.what;
                EXPECT_EQ(ymax, kFrame.y(c.j2)) << c.what;
            }
        }
    }
}

TEST(Grdsub, HeaderStatisticsAndCopiedFields) {
    TempDir dir;
    const Grid g = make(dir, "in.grd", 1);
    // Rotation, base and multiplier in the input's header are carried over.
    std::string bytes = testutil::read_file(g.path);
    const double rot = 12.5, base = 3.25, mult = 10.0;
    std::memcpy(bytes.data() + 52, &rot, 8);
    std::memcpy(bytes.data() + 60, &base, 8);
    std::memcpy(bytes.data() + 68, &mult, 8);
    testutil::write_file(g.path, bytes);
    float xmin = 1020.0f, xmax = 1060.0f, ymin = 7000010.0f, ymax = 7000030.0f;
    int ierr = 99;
    const std::string out = dir.file("o.grd");
    GRDSUB(g.path, g.igr, g.rgr, out, xmin, xmax, ymin, ymax, ierr);
    ASSERT_EQ(ierr, 0);
    const geosoft::Header h = header_of(out);
    EXPECT_EQ(h.rotation, rot);
    EXPECT_EQ(h.base, base);
    EXPECT_EQ(h.multiplier, mult);
    // The window x 1020..1060, y 7,000,010..7,000,030 selects columns 2..6 and rows 2..6: 25
    // nodes, the smallest 202 at (2, 2) and the largest 606 at (6, 6).
    EXPECT_EQ(h.valid_count, 25);
    EXPECT_EQ(h.zmin(), node_value(2, 2));
    EXPECT_EQ(h.zmax(), node_value(6, 6));
    EXPECT_EQ(h.element_size, 4);
    EXPECT_EQ(h.value_kind, 2);
    EXPECT_EQ(h.label, std::string(48, ' '));
    EXPECT_EQ(h.mean, -1.0E32f);

    // All values equal: no range, count 0.
    const Grid flat = make(dir, "flat.grd", 1, [](int, int) { return 4.0f; });
    GRDSUB(flat.path, flat.igr, flat.rgr, out, xmin, xmax, ymin, ymax, ierr);
    ASSERT_EQ(ierr, 0);
    const geosoft::Header hf = header_of(out);
    EXPECT_EQ(hf.valid_count, 0);
    EXPECT_EQ(hf.zmin(), -1.0E32f);
    EXPECT_EQ(hf.zmax(), -1.0E32f);
}

// The cases show that at least 5 columns and 5 rows are needed. 1039 snaps to column 3, leaving
// columns 0..3, and 7,000,019 snaps to row 3; both are refused with -1, while 1040 and 7,000,020
// give 5 x 5. Name, window and data checks give -1, a missing input gives -2 even with windows, a
// 16-bit input gives -3, and an output in a missing directory gives -5.
TEST(Grdsub, StatusCodes) {
    TempDir dir;
    const Grid g = make(dir, "in.grd", 1);
    const std::string empty = make(dir, "empty.grd", 1, [](int, int) { return B; }).path;
    const std::string int16 = dir.file("int16.grd");
    rowfix::write_geosoft(int16, sampfix::stored(kFrame, node_value), kFrame.nx, kFrame.ny, 1, 2, 1);
    struct Case {
        const char* what;
        std::string in, out;
        float xmin, xmax, ymin, ymax;
        int ierr;
    } cases[] = {
        {"5 x 5 nodes", g.path, "o.grd", 1000.0f, 1040.0f, 7000000.0f, 7000020.0f, 0},
        {"4 columns", g.path, "o.grd", 1000.0f, 1039.0f, 7000000.0f, 7000020.0f, -1},
        {"4 rows", g.path, "o.grd", 1000.0f, 1040.0f, 7000000.0f, 7000019.0f, -1},
        {"equal y bounds with an x window: one row", g.path, "o.grd", 1000.0f, 1040.0f, 7000000.0f, 7000000.0f,
         -1},
        {"window outside the grid", g.path, "o.grd", 5000.0f, 6000.0f, 7000000.0f, 7000020.0f, -1},
        {"grid without data", empty, "o.grd", 0, 0, 0, 0, -1},
        {"blank input name", "  ", "o.grd", 1000.0f, 1040.0f, 7000000.0f, 7000020.0f, -1},
        {"blank output name", g.path, "", 1000.0f, 1040.0f, 7000000.0f, 7000020.0f, -1},
        {"missing input", dir.file("none.grd"), "o.grd", 0, 0, 0, 0, -2},
        {"missing input, windows given", dir.file("none.grd"), "o.grd", 1000.0f, 1040.0f, 7000000.0f,
         7000020.0f, -2},
        {"16-bit input", int16, "o.grd", 0, 0, 0, 0, -3},
        {"output in a missing directory", g.path, "nodir/o.grd", 1000.0f, 1040.0f, 7000000.0f, 7000020.0f, -5},
    };
    for (const Case& c : cases) {
        // An empty output name is passed unchanged; every other output name is placed under the
        // test directory.
        const std::string out = c.out.empty() ? c.out : dir.file(c.out);
        // Removing o.grd first lets the check below tell whether this call created it; only status
        // 0 may leave it behind.
        std::remove(dir.file("o.grd").c_str());
        float xmin = c.xmin, xmax = c.xmax, ymin = c.ymin, ymax = c.ymax;
        int ierr = 99;
        GRDSUB(c.in, g.igr, g.rgr, out, xmin, xmax, ymin, ymax, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        EXPECT_EQ((plat::file_at(dir.file("o.grd")) == plat::Look::Yes), c.ierr == 0) << c.what;
        // For -2 and the two cases whose description begins with "blank", the bounds must come
        // back untouched.
        if (c.ierr == -2 || std::string(c.what).find("blank") == 0) {
            EXPECT_EQ(xmin, c.xmin) << c.what;
            EXPECT_EQ(xmax, c.xmax) << c.what;
        }
    }
    // A grid without data returns the empty extent.
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int ierr = 99;
    // With no window and no data the bounds come back inverted. xmin 1110 and xmax 1000 are the
    // last and first columns; ymin 7,000,040 and ymax 7,000,000 are the last and first rows. The
    // status is not checked here.
    GRDSUB(empty, g.igr, g.rgr, dir.file("o.grd"), xmin, xmax, ymin, ymax, ierr);
    EXPECT_EQ(xmin, kFrame.x(kFrame.nx - 1));
    EXPECT_EQ(xmax, kFrame.x(0));
    EXPECT_EQ(ymin, kFrame.y(kFrame.ny - 1));
    EXPECT_EQ(ymax, kFrame.y(0));
}

// The expected counts match floor(11 × 2 / new spacing) for the 11 selected nodes: 22/1 = 22, 22/4
// = 5.5 gives 5, 22/3 gives 7, and 22/30 gives 0, which is refused. The plane 3 i - 2 j + 1, with
// nodes 2 apart, is 1.5 x - y + 1.
TEST(Grdresamp, CopyPathAndSizes) {
    TempDir dir;
    const sampfix::Frame f{11, 11, 0.0f, 0.0f, 2.0f, 2.0f};
    auto plane = [](int i, int j) { return static_cast<float>(3 * i - 2 * j + 1); };
    Grid g{dir.file("p.grd"), sampfix::record_igr(f), sampfix::record_rgr(f)};
    sampfix::write(g.path, f, sampfix::stored(f, plane));
    struct Case {
        const char* what;
        float dxnew, dynew;
        int ierr, nx, ny;
    } cases[] = {
        {"same spacing: copied", 2.0f, 2.0f, 0, 11, 11},
        {"half the spacing", 1.0f, 1.0f, 0, 22, 22},
        {"double the spacing", 4.0f, 4.0f, 0, 5, 5},
        {"only y changed", 2.0f, 3.0f, 0, 11, 7},
        {"zero spacing", 0.0f, 2.0f, -1, 0, 0},
        {"negative spacing", 2.0f, -1.0f, -1, 0, 0},
        {"spacing beyond the selection", 30.0f, 2.0f, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file("o.grd");
        // The output is removed first so a failing call is shown to create no file.
        std::remove(out.c_str());
        // The bounds are reset for each case since the call may write them back.
        float xmin = 0, xmax = 20, ymin = 0, ymax = 20;
        int ierr = 99;
        GRDRESAMP(g.path, g.igr, g.rgr, out, xmin, xmax, c.dxnew, ymin, ymax, c.dynew, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        if (c.ierr != 0) {
            EXPECT_NE(plat::file_at(out), plat::Look::Yes) << c.what;
            continue;
        }
        const geosoft::Header h = header_of(out);
        EXPECT_EQ(h.line_length, c.nx) << c.what;
        EXPECT_EQ(h.line_count, c.ny) << c.what;
        EXPECT_EQ(h.line_spacing, c.dxnew) << c.what;
        EXPECT_EQ(h.between_lines, c.dynew) << c.what;
        // A plane is reproduced everywhere, also half a cell beyond the last
        // node (22 columns of spacing 1 end at x = 21).
        const auto rows = rows_of(out);
        for (int t = 0; t < c.ny; ++t)
            for (int m = 0; m < c.nx; ++m) {
                const double x = m * c.dxnew, y = t * c.dynew;
                EXPECT_NEAR(rows[t][m], 1.5 * x - y + 1, 1e-4) << c.what << " " << m << "," << t;
            }
    }
    // A selection of 9 columns doubled gives 4 columns, still written.
    float xmin = 0, xmax = 16, ymin = 0, ymax = 16;
    int ierr = 99;
    // x 0..16 selects 9 columns, and 9 × 2 / 4 = 4.5 gives 4. GRDSUB refuses 4 columns, but
    // GRDRESAMP writes them.
    GRDRESAMP(g.path, g.igr, g.rgr, dir.file("n.grd"), xmin, xmax, 4.0f, ymin, ymax, 4.0f, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(header_of(dir.file("n.grd")).line_length, 4);
}

// Resampling at the input's own spacings, 10 and 5, must give a file byte-for-byte equal to
// GRDSUB's over the same window: columns 2..9 and rows 1..6.
TEST(Grdresamp, MatchesSubgridAndKeepsRowOrder) {
    TempDir dir;
    for (int sense : {1, -2}) {
        const Grid g = make(dir, "in" + std::to_string(sense) + ".grd", sense);
        // Separate bound arrays are used because each call can write its bounds back.
        float a[4] = {1020.0f, 1090.0f, 7000005.0f, 7000030.0f}, b[4] = {1020.0f, 1090.0f, 7000005.0f, 7000030.0f};
        int e1 = 99, e2 = 99;
        GRDSUB(g.path, g.igr, g.rgr, dir.file("s.grd"), a[0], a[1], a[2], a[3], e1);
        GRDRESAMP(g.path, g.igr, g.rgr, dir.file("r.grd"), b[0], b[1], 10.0f, b[2], b[3], 5.0f, e2);
        ASSERT_EQ(e1, 0);
        ASSERT_EQ(e2, 0);
        EXPECT_EQ(testutil::read_file(dir.file("s.grd")), testutil::read_file(dir.file("r.grd")));
        // Resampled at half the spacing: nodes on input nodes keep their values.
        GRDRESAMP(g.path, g.igr, g.rgr, dir.file("h.grd"), b[0], b[1], 5.0f, b[2], b[3], 2.5f, e2);
        ASSERT_EQ(e2, 0);
        const geosoft::Header h = header_of(dir.file("h.grd"));
        EXPECT_EQ(h.scan_sense, sense);
        EXPECT_EQ(h.y0, 7000005.0);
        const auto rows = rows_of(dir.file("h.grd"));
        // At half spacing, even output nodes fall on input nodes: output (m, t) is input (2 + m/2,
        // 1 + t/2). For example, output (4, 2) is node (4, 2), holding 204.
        for (int t = 0; t < h.line_count; t += 2)
            for (int m = 0; m < h.line_length; m += 2)
                EXPECT_EQ(rows[t][m], node_value(2 + m / 2, 1 + t / 2)) << sense << " " << m << "," << t;
    }
}

TEST(Grdresamp, ImageCodeGivesBlankOutput) {
    TempDir dir;
    Grid g = make(dir, "in.grd", 1);
    // IGR(1) = 5 makes the sampling call fail with -1 yet still leave an output of blanks. At the
    // input spacings, the copy call succeeds.
    g.igr(1) = 5;
    float xmin = 1000, xmax = 1100, ymin = 7000000, ymax = 7000040;
    int ierr = 99;
    GRDRESAMP(g.path, g.igr, g.rgr, dir.file("o.grd"), xmin, xmax, 5.0f, ymin, ymax, 5.0f, ierr);
    EXPECT_EQ(ierr, -1);
    const auto rows = rows_of(dir.file("o.grd"));
    for (const auto& r : rows)
        for (float v : r) EXPECT_EQ(v, B);
    // The copy path copies such a file.
    GRDRESAMP(g.path, g.igr, g.rgr, dir.file("o.grd"), xmin, xmax, 10.0f, ymin, ymax, 5.0f, ierr);
    EXPECT_EQ(ierr, 0);
}

}  // namespace

namespace {

TEST(Grdsub, OriginInDoublePrecision) {
    // y of the bottom row 7,000,000.5 with rows 0.25 apart: the new origin
    // 7,000,000.75 is not a single-precision number (spacing 0.5 there).
    TempDir dir;
    // With x0 0.5 and spacing 0.25, a selection starting at column 1 gives an origin of 0.75;
    // starting at row 1 gives 7,000,000.75.
    const sampfix::Frame f{6, 8, 0.5f, 7000000.5f, 0.25f, 0.25f};
    Grid g{dir.file("n.grd"), sampfix::record_igr(f), sampfix::record_rgr(f)};
    // This first write is overwritten by the next one; only the second grid is sampled.
    sampfix::write(g.path, f, sampfix::stored(f, node_value));
    // Selected by the data extent: columns 1..5 and rows 1..7 hold data.
    auto z = [](int i, int j) { return (i >= 1 && j >= 1) ? node_value(i, j) : B; };
    sampfix::write(g.path, f, sampfix::stored(f, z));
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int ierr = 99;
    GRDSUB(g.path, g.igr, g.rgr, dir.file("o.grd"), xmin, xmax, ymin, ymax, ierr);
    ASSERT_EQ(ierr, 0);
    const geosoft::Header h = header_of(dir.file("o.grd"));
    EXPECT_EQ(h.y0, 7000000.75);
    EXPECT_EQ(h.x0, 0.75);
}

}  // namespace

namespace {

// Four names reach the input: its path, a form with ./ in it, a hard link and a symbolic link.
// Each is tried with GRDSUB, with GRDRESAMP at the input spacing 10, and with GRDRESAMP at 5.
TEST(Grdsub, OutputThatIsTheInputIsRefused) {
    // Creating the output would truncate the input: the call is refused
    // with -6 and the input keeps every byte, whatever name reaches it.
    TempDir dir;
    const Grid g = make(dir, "in.grd", 1);
    const std::string before = testutil::read_file(g.path);
    ASSERT_EQ(::link(g.path.c_str(), dir.file("hard.grd").c_str()), 0);
    ASSERT_EQ(::symlink(g.path.c_str(), dir.file("soft.grd").c_str()), 0);
    const std::string names[] = {g.path, dir.file("./in.grd"), dir.file("hard.grd"), dir.file("soft.grd")};
    for (const std::string& out : names) {
        for (int path = 0; path < 3; ++path) {  // GRDSUB, GRDRESAMP copying, GRDRESAMP sampling
            float xmin = 1000, xmax = 1100, ymin = 7000000, ymax = 7000040;
            int ierr = 99;
            if (path == 0) GRDSUB(g.path, g.igr, g.rgr, out, xmin, xmax, ymin, ymax, ierr);
            else
                GRDRESAMP(g.path, g.igr, g.rgr, out, xmin, xmax, path == 1 ? 10.0f : 5.0f, ymin, ymax, 5.0f, ierr);
            EXPECT_EQ(ierr, -6) << out << " path " << path;
            EXPECT_EQ(testutil::read_file(g.path), before) << out << " path " << path;
        }
    }
    // An existing output that is another file is still overwritten.
    const std::string other = dir.file("other.grd");
    testutil::write_file(other, "old");
    float xmin = 1000, xmax = 1100, ymin = 7000000, ymax = 7000040;
    int ierr = 99;
    // The window x 1000..1100 covers columns 0..10, so the overwritten file has 11 columns.
    GRDSUB(g.path, g.igr, g.rgr, other, xmin, xmax, ymin, ymax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(header_of(other).line_length, 11);
}

}  // namespace
