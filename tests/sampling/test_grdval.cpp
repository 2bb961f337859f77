// Point sampling: quadratic surfaces reproduced by the biquadratic block
// (also half a cell beyond the outermost nodes), the nearest-node rules,
// log mode, row orders, file and memory modes, and the status codes.
// Random grids are compared with a NumPy reference by test_sampling_points.py.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "sampling/grdval.hpp"
#include "sampling_fixture.hpp"

using testutil::TempDir;

namespace {

using sampfix::B;
const sampfix::Frame kValueFrame{7, 6, 100.0f, 50.0f, 2.0f, 4.0f};

// A product of quadratics in x and y: the biquadratic block is exact for it.
double tensor(double x, double y) {
    const double u = (x - 100.0) / 2.0, v = (y - 50.0) / 4.0;
    return (1.5 + 0.4 * u - 0.05 * u * u) * (2.0 - 0.3 * v + 0.08 * v * v);
}

struct Points {
    std::vector<float> x, y;
};

// Random points inside the sampling window (half a cell beyond the nodes).
Points random_points(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> ux(99.0f, 113.0f), uy(48.0f, 72.0f);
    Points p;
    for (int k = 0; k < n; ++k) p.x.push_back(ux(gen)), p.y.push_back(uy(gen));
    // Corners of the window: extrapolation by 1.5 cells from the edge blocks.
    for (float x : {99.0f, 113.0f})
        for (float y : {48.0f, 72.0f}) p.x.push_back(x), p.y.push_back(y);
    return p;
}

TEST(Grdval, QuadraticSurfaceInEveryModeAndRowOrder) {
    TempDir dir;
    const Points pts = random_points(200, 3);
    const int n = static_cast<int>(pts.x.size());
    const std::vector<double> xd(pts.x.begin(), pts.x.end()), yd(pts.y.begin(), pts.y.end());
    for (int sense : {1, -2}) {
        const auto values = sampfix::stored(kValueFrame, [](int i, int j) {
            return static_cast<float>(tensor(kValueFrame.x(i), kValueFrame.y(j)));
        }, sense);
        const std::string path = dir.file("q" + std::to_string(sense) + ".grd");
        sampfix::write(path, kValueFrame, values, sense);
        const Igr igr = sampfix::record_igr(kValueFrame, sense);
        const Rgr rgr = sampfix::record_rgr(kValueFrame);
        for (int imem : {0, 1}) {
            for (bool dbl : {false, true}) {
                std::vector<float> z(pts.x.size(), 7.0f);
                int ierr = 99;
                if (dbl) GRDVALD(imem, path, igr, rgr, values, n, xd, yd, z, ierr);
                else GRDVAL(imem, path, igr, rgr, values, n, pts.x, pts.y, z, ierr);
                ASSERT_EQ(ierr, 0);
                for (int k = 0; k < n; ++k) {
                    const double want = tensor(pts.x[k], pts.y[k]);
                    EXPECT_NEAR(z[k], want, 2e-5 * (1 + std::fabs(want)))
                        << "sense " << sense << " mem " << imem << " double " << dbl << " point " << k;
                }
            }
        }
    }
}

TEST(Grdval, NearestNodeRulesAndWindow) {
    TempDir dir;
    const std::string path = dir.file("g.grd");
    // z = 10 i + j, node (2, 3) blank, node (5, 1) holding -1.0E30 (a value).
    auto z = [](int i, int j) -> float {
        if (i == 2 && j == 3) return B;
        if (i == 5 && j == 1) return -1.0E30f;
        return static_cast<float>(10 * i + j);
    };
    const auto values = sampfix::stored(kValueFrame, z);
    sampfix::write(path, kValueFrame, values);
    const Igr igr = sampfix::record_igr(kValueFrame);
    const Rgr rgr = sampfix::record_rgr(kValueFrame);
    struct Case { const char* what; float x, y, want; } cases[] = {
        {"on a node", kValueFrame.x(3), kValueFrame.y(2), 32.0f},
        {"within 0.001 cell of a node", kValueFrame.x(3) + 0.0008f, kValueFrame.y(2) + 0.0016f, 32.0f},
        {"on a blank node: the stored blank", kValueFrame.x(2), kValueFrame.y(3), B},
        {"on a node holding -1.0E30", kValueFrame.x(5), kValueFrame.y(1), -1.0E30f},
        {"nearest node blank, its neighbours full", kValueFrame.x(2) + 0.6f, kValueFrame.y(3) - 1.0f, B},
        {"half a cell west of the first column", 99.0f, kValueFrame.y(2), 2.0f - 5.0f},
        {"just beyond half a cell west", 98.99f, kValueFrame.y(2), B},
        {"just beyond half a cell north", kValueFrame.x(1), 72.01f, B},
        {"east of the grid", 200.0f, 60.0f, B},
    };
    for (const auto& c : cases) {
        std::vector<float> x{c.x}, y{c.y}, out{5.0f};
        int ierr = 99;
        GRDVAL(0, path, igr, rgr, {}, 1, x, y, out, ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        if (c.want == B || c.want == -1.0E30f || c.want == 32.0f) EXPECT_EQ(out[0], c.want) << c.what;
        else EXPECT_NEAR(out[0], c.want, 1e-4) << c.what;
    }
}

TEST(Grdval, LogMode) {
    TempDir dir;
    const std::string path = dir.file("l.grd");
    // 10 to the power of a quadratic: reproduced in log mode; node (4, 4) is 0.
    auto e = [](int i, int j) { return 0.1 * i - 0.02 * i * i + 0.05 * j; };
    const auto values = sampfix::stored(kValueFrame, [&](int i, int j) {
        return (i == 4 && j == 4) ? 0.0f : static_cast<float>(std::pow(10.0, e(i, j)));
    });
    sampfix::write(path, kValueFrame, values);
    const Igr igr = sampfix::record_igr(kValueFrame);
    const Rgr rgr = sampfix::record_rgr(kValueFrame);
    // Points near (1.3, 1.6) in cells, away from the zero node, and on nodes.
    std::vector<float> x{kValueFrame.x(1) + 0.6f, kValueFrame.x(3), kValueFrame.x(4), kValueFrame.x(4) + 1.0f},
        y{kValueFrame.y(1) + 2.4f, kValueFrame.y(2), kValueFrame.y(4), kValueFrame.y(4) + 0.5f};
    std::vector<float> z(4);
    int ierr = 99;
    GRDVAL(0, path, igr, rgr, {}, -4, x, y, z, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(z[0], std::pow(10.0, e(1, 1) + 0.3 * 0.1 - 0.02 * (1.3 * 1.3 - 1) + 0.05 * 0.6), 1e-4);
    EXPECT_NEAR(z[1], std::pow(10.0, e(3, 2)), 1e-5);
    EXPECT_EQ(z[2], B) << "a node of value 0 has no logarithm";
    // The zero node enters its block as 1.0E-8: the value at a quarter cell
    // from it lies far below the data around it.
    std::vector<float> zn(1);
    GRDVAL(0, path, igr, rgr, {}, 1, std::vector<float>{x[3]}, std::vector<float>{y[3]}, zn, ierr);
    EXPECT_LT(z[3], 0.5f * zn[0]);
    EXPECT_GT(z[3], 0.0f);
}

TEST(Grdval, StatusCodes) {
    TempDir dir;
    const std::string good = dir.file("g.grd");
    const auto values = sampfix::stored(kValueFrame, [](int i, int j) { return static_cast<float>(i + j); });
    sampfix::write(good, kValueFrame, values);
    const std::string narrow_elems = dir.file("int16.grd");
    rowfix::write_geosoft(narrow_elems, values, kValueFrame.nx, kValueFrame.ny, 1, 2, 1);
    const std::string cut = dir.file("cut.grd");
    testutil::write_file(cut, testutil::read_file(good).substr(0, 512 + 4 * 20));
    const Rgr rgr = sampfix::record_rgr(kValueFrame);
    auto igr_with = [](int slot, int v) {
        Igr g = sampfix::record_igr(kValueFrame);
        g(slot) = v;
        return g;
    };
    const std::vector<float> x{101.0f, 105.0f}, y{52.0f, 60.0f};
    struct Case {
        const char* what;
        int imem;
        std::string name;
        Igr igr;
        int npts;
        std::size_t zgrid, zsize;
        int ierr;
        bool untouched;
    } cases[] = {
        {"file mode", 0, good, sampfix::record_igr(kValueFrame), 2, 0, 2, 0, false},
        {"memory mode", 1, "grid", sampfix::record_igr(kValueFrame), 2, values.size(), 2, 0, false},
        {"no points: the file is still checked", 0, good, sampfix::record_igr(kValueFrame), 0, 0, 2, 0, true},
        {"blank name, memory mode", 1, "   ", sampfix::record_igr(kValueFrame), 2, values.size(), 2, -1, true},
        {"name starting with NUL", 1, std::string("\0abc", 4), sampfix::record_igr(kValueFrame), 2, values.size(), 2, -1,
         true},
        {"image format code", 1, "grid", igr_with(1, 5), 2, values.size(), 2, -1, false},
        {"two columns", 1, "grid", igr_with(14, 2), 2, values.size(), 2, -1, false},
        {"two rows", 0, good, igr_with(15, 2), 2, 0, 2, -1, false},
        {"missing file", 0, dir.file("none.grd"), sampfix::record_igr(kValueFrame), 2, 0, 2, -2, false},
        {"16-bit grid", 0, narrow_elems, sampfix::record_igr(kValueFrame), 2, 0, 2, -3, false},
        {"truncated file", 0, cut, sampfix::record_igr(kValueFrame), 2, 0, 2, -3, false},
        {"more rows in the record than the file", 0, good, igr_with(15, 7), 2, 0, 2, -3, false},
        {"ZGRID shorter than the grid", 1, "grid", sampfix::record_igr(kValueFrame), 2, values.size() - 1, 2, -5, false},
        {"Z shorter than the points", 1, "grid", sampfix::record_igr(kValueFrame), 2, values.size(), 1, -5, true},
        {"log mode counts |NPTS|", 1, "grid", sampfix::record_igr(kValueFrame), -3, values.size(), 2, -5, true},
    };
    for (const Case& c : cases) {
        std::vector<float> z(c.zsize, 7.0f);
        int ierr = 99;
        GRDVAL(c.imem, c.name, c.igr, rgr, std::span<const float>(values).first(c.zgrid), c.npts, x, y, z, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        if (c.untouched) {
            for (float v : z) EXPECT_EQ(v, 7.0f) << c.what;
        } else if (c.ierr != 0) {
            for (float v : z) EXPECT_EQ(v, B) << c.what;
        } else {
            EXPECT_NEAR(z[0], 1.0f, 1e-5) << c.what;
            EXPECT_NEAR(z[1], 5.0f, 1e-5) << c.what;
        }
    }
}

// Cubic convolution weights of the nodes at -1, 0, 1, 2 (a = -0.5).
std::array<double, 4> catmull_rom(double t) {
    auto k = [](double s) {
        s = std::fabs(s);
        if (s <= 1) return 1.5 * s * s * s - 2.5 * s * s + 1;
        if (s < 2) return -0.5 * s * s * s + 2.5 * s * s - 4 * s + 2;
        return 0.0;
    };
    return {k(t + 1), k(t), k(t - 1), k(t - 2)};
}

TEST(Bicubic, QuadraticInsideAndEdgeFill) {
    TempDir dir;
    const std::string path = dir.file("b.grd");
    const sampfix::Frame f{8, 7, 0.0f, 0.0f, 1.0f, 1.0f};
    auto q = [](double x, double y) { return 3 + 0.5 * x - 0.2 * y + 0.03 * x * x - 0.02 * x * y + 0.04 * y * y; };
    for (int sense : {1, -2}) {
        const auto values = sampfix::stored(f, [&](int i, int j) { return static_cast<float>(q(i, j)); }, sense);
        sampfix::write(path, f, values, sense);
        const Igr igr = sampfix::record_igr(f, sense);
        const Rgr rgr = sampfix::record_rgr(f);
        // Interior points: the 4 x 4 nodes lie inside, so the quadratic is exact.
        std::vector<float> x{1.5f, 2.25f, 4.7f, 5.9f}, y{1.2f, 4.5f, 3.3f, 4.95f};
        // Top edge: rows beyond the grid are filled with the nearest node.
        x.push_back(3.0f), y.push_back(5.6f);
        // On a node.
        x.push_back(6.0f), y.push_back(2.0f);
        std::vector<float> z(x.size());
        for (int imem : {0, 1}) {
            int ierr = 99;
            BICUBIC_GRID_INTERPOLATION(imem, path, igr, rgr, f.nx, f.ny, values, static_cast<int>(x.size()), x, y, z,
                                       ierr);
            ASSERT_EQ(ierr, 0);
            for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(z[k], q(x[k], y[k]), 2e-5) << k;
            // Column 3 (p = 0): rows 4, 5, 6 and, beyond the grid, the nearest node (row 6).
            const auto w = catmull_rom(0.6);
            const double want = w[0] * q(3, 4) + w[1] * q(3, 5) + w[2] * q(3, 6) + w[3] * q(3, 6);
            EXPECT_NEAR(z[4], want, 2e-5);
            EXPECT_EQ(z[5], static_cast<float>(q(6, 2)));
        }
    }
}

TEST(Bicubic, BlankFillOrderInARow) {
    // Point (2.4, 2.4): nearest node (2, 2) holds 8, every other node 0
    // except the row below the cell (row 1, columns 1..4), whose blanks are
    // filled in order: T2 from the nearest node, T1 and T3 from T2, T4 from
    // T3. A fill taken in another order leaves a blank in the sum.
    const sampfix::Frame f{6, 6, 0.0f, 0.0f, 1.0f, 1.0f};
    const Igr igr = sampfix::record_igr(f);
    const Rgr rgr = sampfix::record_rgr(f);
    struct Case {
        const char* what;
        std::array<float, 4> row;     // T1..T4 as stored
        std::array<double, 4> filled;  // T1..T4 after the fill
    } cases[] = {
        {"T1 and T2 blank, T4 blank", {B, B, 4, B}, {8, 8, 4, 4}},
        {"T2, T3 and T4 blank", {2, B, B, B}, {2, 8, 8, 8}},
        {"whole row blank: the nearest node", {B, B, B, B}, {8, 8, 8, 8}},
        {"only T3 blank: from T2", {1, 3, B, 5}, {1, 3, 3, 5}},
    };
    const auto w = catmull_rom(0.4);
    for (const Case& c : cases) {
        std::vector<float> v = sampfix::stored(f, [&](int i, int j) -> float {
            if (i == 2 && j == 2) return 8;
            if (j == 1 && i >= 1 && i <= 4) return c.row[static_cast<std::size_t>(i - 1)];
            return 0;
        });
        std::vector<float> x{2.4f}, y{2.4f}, z(1);
        int ierr = 99;
        BICUBIC_GRID_INTERPOLATION(1, "mem", igr, rgr, f.nx, f.ny, v, 1, x, y, z, ierr);
        ASSERT_EQ(ierr, 0);
        double below = 0;
        for (std::size_t k = 0; k < 4; ++k) below += w[k] * c.filled[k];
        const double want = w[0] * below + w[1] * (w[1] * 8);
        EXPECT_NEAR(z[0], want, 1e-5) << c.what;
    }
}

TEST(Bicubic, HalfCellWeightsAndBlanks) {
    const sampfix::Frame f{5, 5, 0.0f, 0.0f, 1.0f, 1.0f};
    // A single 1 at node (2, 2) among zeros: the value at (1.5, 2) is the
    // weight of a node half a cell away, 0.5625; at (2.5, 2.5) its square.
    std::vector<float> v = sampfix::stored(f, [](int i, int j) { return i == 2 && j == 2 ? 1.0f : 0.0f; });
    const Igr igr = sampfix::record_igr(f);
    const Rgr rgr = sampfix::record_rgr(f);
    std::vector<float> x{1.5f, 2.5f, 0.5f}, y{2.0f, 2.5f, 0.5f}, z(3);
    int ierr = 99;
    BICUBIC_GRID_INTERPOLATION(1, "mem", igr, rgr, f.nx, f.ny, v, 3, x, y, z, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(z[0], 0.5625f);
    EXPECT_FLOAT_EQ(z[1], 0.5625f * 0.5625f);
    EXPECT_FLOAT_EQ(z[2], -0.0625f * -0.0625f);
    // The nearest node blank: no value; a blank neighbour is filled.
    v[static_cast<std::size_t>(2 * 5 + 2)] = B;
    BICUBIC_GRID_INTERPOLATION(1, "mem", igr, rgr, f.nx, f.ny, v, 3, x, y, z, ierr);
    EXPECT_EQ(z[0], B);     // 1.5 rounds to 2: the nearest node is the blank one
    EXPECT_EQ(z[1], 0.0f);  // nearest node (3, 3); the blank (2, 2) takes its value
    // Image codes are not refused in memory mode; a blank name is.
    Igr image = igr;
    image(1) = 5;
    BICUBIC_GRID_INTERPOLATION(1, "mem", image, rgr, f.nx, f.ny, v, 3, x, y, z, ierr);
    EXPECT_EQ(ierr, 0);
    BICUBIC_GRID_INTERPOLATION(1, " ", igr, rgr, f.nx, f.ny, v, 3, x, y, z, ierr);
    EXPECT_EQ(ierr, -1);
    BICUBIC_GRID_INTERPOLATION(1, "mem", igr, rgr, f.nx, f.ny + 1, v, 3, x, y, z, ierr);
    EXPECT_EQ(ierr, -5);
}

}  // namespace
