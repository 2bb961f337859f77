// Grid rotation: a linear field reproduced through rotation, scaling and
// shift (also where a corner is rebuilt and in the extrapolated band), the
// identity, the blank rules of both editions, the 16-bit path, row orders,
// and the refusals that keep a bad call from reading past the input or
// truncating it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "minc/georot.hpp"
#include "minc/test_rotation_files.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

using rotfiles::kBlank;

// Input 12 x 9 at (10, 20), spacings 2 and 1.5, holding the linear field
// f = 3 + 0.5 X - 0.25 Y (every node value exact in single precision).
struct Linear {
    int nci = 12, nri = 9;
    double xi = 10, yi = 20, dxi = 2, dyi = 1.5;
    static double f(double X, double Y) { return 3 + 0.5 * X - 0.25 * Y; }
    std::vector<float> values() const {
        std::vector<float> v;
        for (int j = 0; j < nri; ++j)
            for (int i = 0; i < nci; ++i) v.push_back(static_cast<float>(f(xi + dxi * i, yi + dyi * j)));
        return v;
    }
};

// Output geometry and mapping of the linear-field tests.
struct Mapping {
    double dxo = 1, dyo = 1, xo = 4, yo = 12, xnew = 22, ynew = 26, xold = 21, yold = 27, xs = 1.25, ys = 0.8;
    int nco = 30, nro = 26;
    float rot = 30;
    // Input frame position (s, t) of output node (i, j), in double precision.
    void map(int i, int j, double& s, double& t) const {
        const double th = static_cast<double>(rot * 3.1415925f / 180.0f);
        const double dx = xo + i * dxo - xnew, dy = yo + j * dyo - ynew;
        s = (dx * std::cos(th) - dy * std::sin(th)) / xs + xold;
        t = (dx * std::sin(th) + dy * std::cos(th)) / ys + yold;
    }
};

enum class Which { Georot, GeosoftRot };

// OUTHANDLE: a file held open that GEOROT writes instead of OUT.
int run(Which w, const std::string& in, const std::string& out, const Linear& L, const Mapping& m,
        int idir = 1, int outhandle = -1) {
    std::vector<float> zout(static_cast<std::size_t>(m.nco));
    int ierr = 99;
    if (w == Which::Georot)
        GEOROT(in, out, static_cast<float>(L.dxi), static_cast<float>(L.dyi), static_cast<float>(L.xi),
               static_cast<float>(L.yi), L.nci, L.nri, static_cast<float>(m.dxo), static_cast<float>(m.dyo),
               static_cast<float>(m.xo), static_cast<float>(m.yo), m.nco, m.nro, zout, m.rot,
               static_cast<float>(m.xnew), static_cast<float>(m.ynew), static_cast<float>(m.xold),
               static_cast<float>(m.yold), static_cast<float>(m.xs), static_cast<float>(m.ys), idir, -99.0f, 1.5f,
               2.5f, ierr, GeorotEdition::Current, {}, -1, outhandle);
    else
        GEOSOFT_ROT(in, out, L.dxi, L.dyi, L.xi, L.yi, L.nci, L.nri, m.dxo, m.dyo, m.xo, m.yo, m.nco, m.nro, zout,
                    m.rot, m.xnew, m.ynew, m.xold, m.yold, m.xs, m.ys, idir, -99.0f, 1.5f, 2.5f, ierr);
    return ierr;
}

// Expected node of the full edition from the cell table and the corner rules,
// given which input nodes are blank.
struct Expect {
    bool blank;
    double value;
};
Expect expect(const Linear& L, const std::vector<float>& in, double s, double t) {
    const double u = (s - L.xi) / L.dxi, v = (t - L.yi) / L.dyi;
    if (!(u > -1 && u < L.nci && v > -1 && v < L.nri)) return {true, 0};
    const int is = static_cast<int>(u), it = static_cast<int>(v);
    auto z = [&](int i, int j) { return in[static_cast<std::size_t>(j * L.nci + i)]; };
    if (z(is, it) <= kBlank) return {true, 0};
    const int i0 = is == L.nci - 1 ? is - 1 : is, j0 = it == L.nri - 1 ? it - 1 : it;
    int missing = 0;
    for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) missing += z(i0 + di, j0 + dj) <= -1.0E30f;
    if (missing >= 2) return {true, 0};
    return {false, Linear::f(s, t)};
}

void check_linear(Which w, const std::vector<std::pair<int, int>>& blanks, double tol) {
    TempDir dir;
    Linear L;
    Mapping m;
    auto vals = L.values();
    for (auto [i, j] : blanks) vals[static_cast<std::size_t>(j * L.nci + i)] = kBlank;
    rotfiles::write_grid(dir.file("in.grd"), L.nci, L.nri, vals);
    ASSERT_EQ(run(w, dir.file("in.grd"), dir.file("out.grd"), L, m), 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    ASSERT_EQ(g.v.size(), static_cast<std::size_t>(m.nco * m.nro));
    int values = 0, blank_nodes = 0, band = 0;
    for (int j = 0; j < m.nro; ++j)
        for (int i = 0; i < m.nco; ++i) {
            double s = 0, t = 0;
            m.map(i, j, s, t);
            const double u = (s - L.xi) / L.dxi, v = (t - L.yi) / L.dyi;
            // Points within rounding of a cell boundary may fall either way.
            const double near = 1e-4;
            if (std::fabs(u - std::round(u)) < near || std::fabs(v - std::round(v)) < near) continue;
            const Expect e = expect(L, vals, s, t);
            const float got = g.at(i, j);
            if (e.blank) {
                EXPECT_EQ(got, kBlank) << i << "," << j;
                ++blank_nodes;
            } else {
                EXPECT_NEAR(got, e.value, tol) << i << "," << j << " u=" << u << " v=" << v;
                ++values;
                band += u < 0 || v < 0 || u > L.nci - 1 || v > L.nri - 1;
            }
        }
    // The frame holds values, blanks and nodes of the extrapolated band.
    EXPECT_GT(values, 150);
    EXPECT_GT(blank_nodes, 100);
    EXPECT_GT(band, 10);
}

TEST(Georot, LinearFieldIsReproduced) {
    // Single-precision mapping: the node positions carry a few ULP of the
    // coordinates (about 30); 64-bit mapping: a few ULP of the value.
    check_linear(Which::Georot, {}, 2e-5);
    check_linear(Which::GeosoftRot, {}, 4e-6);
}

TEST(Georot, OneMissingCornerIsRebuiltTwoBlankTheNode) {
    // (5, 4) alone: its cells have one missing corner; (8, 2) and (8, 3):
    // the cells they share have two.
    check_linear(Which::Georot, {{5, 4}, {8, 2}, {8, 3}}, 2e-5);
    check_linear(Which::GeosoftRot, {{5, 4}, {8, 2}, {8, 3}, {0, 0}, {11, 8}}, 4e-6);
}

TEST(Georot, IdentityRepeatsTheInputAndTwoMissingCornersBlankANode) {
    TempDir dir;
    const int nc = 5, nr = 4;
    std::vector<float> v;
    for (int k = 0; k < nc * nr; ++k) v.push_back(std::sin(static_cast<float>(k)) * 100.0f);
    // Node (2, 1) has a value but its cell (2..3, 1..2) misses (3, 1) and (2, 2).
    v[1 * nc + 3] = kBlank;
    v[2 * nc + 2] = -5.0E32f;
    rotfiles::write_grid(dir.file("in.grd"), nc, nr, v);
    std::vector<float> zout(nc);
    int ierr = 99;
    GEOROT(dir.file("in.grd"), dir.file("out.grd"), 3, 2, 100, 50, nc, nr, 3, 2, 100, 50, nc, nr, zout, 0, 7, 7, 7, 7,
           1, 1, 1, 0, -1, 1, ierr);
    ASSERT_EQ(ierr, 0);
    const auto g = rotfiles::read_grid(dir.file("out.grd"));
    ASSERT_EQ(g.v.size(), v.size());
    for (int k = 0; k < nc * nr; ++k) {
        const int i = k % nc, j = k / nc;
        if (i == 2 && j == 1)
            EXPECT_EQ(g.v[static_cast<std::size_t>(k)], kBlank);
        else if (i == 2 && j == 2)
            EXPECT_EQ(g.v[static_cast<std::size_t>(k)], -5.0E32f);  // an anchor below -1.0E32 is copied
        else
            EXPECT_EQ(g.v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)]) << i << "," << j;
    }
    // ZOUT holds the last row.
    EXPECT_EQ(zout[0], v[3 * nc]);
}

TEST(Georot, ExtrapolationReachesLessThanOneCellOutside) {
    TempDir dir;
    // f = 2 + 3 i on a 3 x 2 grid (i the column); one output row at y = 0.
    rotfiles::write_grid(dir.file("in.grd"), 3, 2, {2, 5, 8, 2, 5, 8});
    struct Case { float x, want; } cases[] = {
        {-0.5f, 0.5f}, {-0.99f, 2 - 2.97f}, {-1.0f, kBlank}, {-1.5f, kBlank}, {2.5f, 9.5f}, {2.99f, 2 + 8.97f},
        {3.0f, kBlank}, {1.25f, 5.75f},
    };
    for (const Case& c : cases) {
        std::vector<float> zout(1);
        int ierr = 99;
        GEOROT(dir.file("in.grd"), dir.file("out.grd"), 1, 1, 0, 0, 3, 2, 1, 1, c.x, 0, 1, 1, zout, 0, 0, 0, 0, 0, 1, 1,
               1, 0, 0, 0, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_NEAR(rotfiles::read_grid(dir.file("out.grd")).at(0, 0), c.want, 1e-5f) << c.x;
    }
}

TEST(Georot, SixteenBitGridsClampTruncateAndTreatMinus32767AsMissing) {
    TempDir dir;
    // Rows (bottom first): -1 -3 / 32760 32767 / -32700 -32766.
    rotfiles::write_grid(dir.file("in.grd"), 2, 3, {-1, -3, 32760, 32767, -32700, -32766}, 2);
    std::vector<float> zout(2);
    int ierr = 99;
    // Columns at u = 0.35 and 1.5 (extrapolated), rows at v = 0, 1, 2.
    GEOROT(dir.file("in.grd"), dir.file("out.grd"), 1, 1, 0, 0, 2, 3, 1.15f, 1, 0.35f, 0, 2, 3, zout, 0, 0, 0, 0, 0, 1,
           1, 1, 0, -7, 7, ierr);
    ASSERT_EQ(ierr, 0);
    auto g = rotfiles::read_grid(dir.file("out.grd"));
    EXPECT_EQ(g.es, 2);
    EXPECT_EQ(g.kind, 1);
    EXPECT_EQ(geofiles::f32(g.bytes, 160), -7.0f);
    EXPECT_EQ(geofiles::f32(g.bytes, 164), 7.0f);
    const float want[3][2] = {{-1, -4}, {32762, 32766}, {-32723, -32767}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(g.at(i, j), want[j][i]) << i << "," << j;

    // -32767 is missing: an anchor there is blank (-32767 on output); a cell
    // with it as its only missing corner is rebuilt.
    rotfiles::write_grid(dir.file("in2.grd"), 2, 2, {10, 20, -32767, 40}, 2);
    GEOROT(dir.file("in2.grd"), dir.file("out2.grd"), 1, 1, 0, 0, 2, 2, 1, 1, 0.25f, 0.25f, 2, 2, zout, 0, 0, 0, 0, 0,
           1, 1, 1, 0, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    g = rotfiles::read_grid(dir.file("out2.grd"));
    // Rebuilt corner (0, 1) = 40 - (20 - 10) = 30: the plane 10 + 10 u + 20 v.
    EXPECT_EQ(g.at(0, 0), 17);   // 17.5
    EXPECT_EQ(g.at(1, 0), 27);   // 27.5, extrapolated beyond the last column
    EXPECT_EQ(g.at(0, 1), -32767);
    EXPECT_EQ(g.at(1, 1), 47);   // 47.5
}

TEST(Georot, RowOrdersOfInputAndOutput) {
    TempDir dir;
    Linear L;
    Mapping m;
    rotfiles::write_grid(dir.file("bottom.grd"), L.nci, L.nri, L.values(), 4, 1);
    rotfiles::write_grid(dir.file("top.grd"), L.nci, L.nri, L.values(), 4, -2);
    ASSERT_EQ(run(Which::Georot, dir.file("bottom.grd"), dir.file("a.grd"), L, m, 1), 0);
    ASSERT_EQ(run(Which::Georot, dir.file("top.grd"), dir.file("b.grd"), L, m, 5), 0);
    const auto a = rotfiles::read_grid(dir.file("a.grd")), b = rotfiles::read_grid(dir.file("b.grd"));
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(b.code, -2);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(geofiles::f64(b.bytes, 44), 12.0);  // y of the bottom row in both orders
    EXPECT_EQ(geofiles::f64(b.bytes, 20), 1.0);
    EXPECT_EQ(geofiles::f64(b.bytes, 52), 0.0);
    EXPECT_EQ(geofiles::f32(b.bytes, 168), kBlank);
    EXPECT_EQ(geofiles::f64(b.bytes, 176), static_cast<double>(kBlank));
    // The top row of b is stored first.
    EXPECT_EQ(geofiles::f32(b.bytes, 512), a.at(0, m.nro - 1));
}

// A rotated grid written into a file the caller holds open (the gridder's
// work grid) is all the file holds afterwards: one longer than the grid keeps
// nothing of its tail, wherever its position stood, and the file is the one
// the name gives.
TEST(Georot, AHeldFileLongerThanTheGridHoldsTheGridAlone) {
    TempDir dir;
    const Linear L;
    const Mapping m;
    rotfiles::write_grid(dir.file("in.grd"), L.nci, L.nri, L.values());
    for (int idir : {1, 2}) {
        SCOPED_TRACE(idir);
        ASSERT_EQ(run(Which::Georot, dir.file("in.grd"), dir.file("named.grd"), L, m, idir), 0);
        const std::string named = testutil::read_file(dir.file("named.grd"));
        const std::string held_name = dir.file("held.grd");
        testutil::write_file(held_name, std::string(named.size() + 1000, 'x'));
        plat::ByteFile held = plat::ByteFile::open(held_name, plat::Access::ReadWrite);
        ASSERT_TRUE(held.is_open());
        ASSERT_GT(held.seek(0, plat::Whence::End), 0);
        EXPECT_EQ(run(Which::Georot, dir.file("in.grd"), dir.file("unused.grd"), L, m, idir, held.fd()), 0);
        EXPECT_TRUE(testutil::read_file(held_name) == named) << "the held file is not the grid the name gives";
        EXPECT_FALSE(std::filesystem::exists(dir.file("unused.grd")));
    }
}

TEST(Georot, HeaderGeometryKeepsTheArgumentsPrecision) {
    TempDir dir;
    rotfiles::write_grid(dir.file("in.grd"), 2, 2, {1, 2, 3, 4});
    std::vector<float> zout(2);
    int ierr = 99;
    GEOSOFT_ROT(dir.file("in.grd"), dir.file("d.grd"), 1, 1, 0, 0, 2, 2, 0.1, 0.3, 0.7, 0.9, 2, 2, zout, 0, 0, 0, 0, 0,
                1, 1, 1, 0, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    GEOROT(dir.file("in.grd"), dir.file("f.grd"), 1, 1, 0, 0, 2, 2, 0.1f, 0.3f, 0.7f, 0.9f, 2, 2, zout, 0, 0, 0, 0, 0, 1,
           1, 1, 0, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    const std::string d = testutil::read_file(dir.file("d.grd")), f = testutil::read_file(dir.file("f.grd"));
    const double dbl[4] = {0.1, 0.3, 0.7, 0.9};
    const float flt[4] = {0.1f, 0.3f, 0.7f, 0.9f};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(geofiles::f64(d, 20 + 8 * k), dbl[k]);
        EXPECT_EQ(geofiles::f64(f, 20 + 8 * k), static_cast<double>(flt[k]));
    }
}

TEST(Georot, IpdgridsEditionCopiesTheAnchorWhereItDoesNotInterpolate) {
    TempDir dir;
    // 3 x 3, f = i + 10 j, with node (1, 1) missing.
    std::vector<float> v = {0, 1, 2, 10, -2.0E30f, 12, 20, 21, 22};
    rotfiles::write_grid(dir.file("in.grd"), 3, 3, v);
    struct Case { float x, y, ipd, full; } cases[] = {
        {0.5f, 0.5f, 0.0f, 5.5f},     // a missing corner: the anchor; full edition rebuilds
        {2.5f, 0.5f, 2.0f, 7.5f},     // last column: the anchor; full edition extrapolates
        {0.25f, 2.0f, 20.0f, 20.25f}, // top row
        {1.5f, 1.5f, -2.0E30f, 16.5f},
    };
    for (const Case& c : cases)
        for (auto ed : {GeorotEdition::Ipdgrids, GeorotEdition::Current}) {
            std::vector<float> zout(1);
            int ierr = 99;
            GEOROT(dir.file("in.grd"), dir.file("out.grd"), 1, 1, 0, 0, 3, 3, 1, 1, c.x, c.y, 1, 1, zout, 0, 0, 0, 0,
                   0, 1, 1, 1, 0, 0, 0, ierr, ed);
            ASSERT_EQ(ierr, 0);
            const auto g = rotfiles::read_grid(dir.file("out.grd"));
            const float want = ed == GeorotEdition::Ipdgrids ? c.ipd : c.full;
            EXPECT_NEAR(g.at(0, 0), want, 1e-5f) << c.x << "," << c.y << (ed == GeorotEdition::Ipdgrids ? " ipd" : "");
        }
    // The ipdgrids edition reads floats only.
    rotfiles::write_grid(dir.file("i2.grd"), 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2);
    std::vector<float> zout(1);
    int ierr = 0;
    GEOROT(dir.file("i2.grd"), dir.file("out.grd"), 1, 1, 0, 0, 3, 3, 1, 1, 0, 0, 1, 1, zout, 0, 0, 0, 0, 0, 1, 1, 1,
           0, 0, 0, ierr, GeorotEdition::Ipdgrids);
    EXPECT_EQ(ierr, kGeoUnsupported);
}

TEST(Getrotvalue, MemoryAndFileAgree) {
    TempDir dir;
    for (int es : {4, 2})
        for (int indir : {1, -2}) {
            std::vector<float> v = {1, 2, 3, -32767, 5, 6};  // 3 x 2
            rotfiles::write_grid(dir.file("g.grd"), 3, 2, v, es, indir);
            plat::ByteFile f = plat::ByteFile::open(dir.file("g.grd"), plat::Access::Read);
            std::vector<float> r4;
            std::vector<std::int16_t> i2;
            // The arrays in file order.
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) {
                    const float x = v[static_cast<std::size_t>((indir == 1 ? r : 1 - r) * 3 + c)];
                    r4.push_back(x);
                    i2.push_back(static_cast<std::int16_t>(x));
                }
            for (int it = 0; it < 2; ++it)
                for (int is = 0; is < 3; ++is) {
                    const float want = v[static_cast<std::size_t>(it * 3 + is)];
                    const float expect = es == 2 && want == -32767 ? kBlank : want;
                    int e1 = 9, e2 = 9;
                    EXPECT_EQ(GETROTVALUE(is, it, es, indir, true, -1, 3, 2, r4, i2, e1), expect);
                    EXPECT_EQ(GETROTVALUE(is, it, es, indir, false, f.fd(), 3, 2, {}, {}, e2), expect);
                    EXPECT_EQ(e1, 0);
                    EXPECT_EQ(e2, 0);
                }
            int e = 0;
            GETROTVALUE(3, 0, es, indir, false, f.fd(), 3, 2, {}, {}, e);
            EXPECT_EQ(e, kGeoBadGeometry);
            GETROTVALUE(0, 0, es, indir, true, -1, 3, 2, {}, {}, e);
            EXPECT_EQ(e, kGeoBadGeometry);
            GETROTVALUE(0, indir == 1 ? 1 : 0, es, indir, false, f.fd(), 10, 2, {}, {}, e);  // beyond the file
            EXPECT_EQ(e, kGeoReadFailed);
        }
}

TEST(Georot, RefusalsLeaveNoOutputAndTheInputIntact) {
    TempDir dir;
    const std::string in = dir.file("in.grd"), out = dir.file("out.grd");
    rotfiles::write_grid(in, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::string before = testutil::read_file(in);
    std::filesystem::create_directory(dir.file("sub"));
    rotfiles::write_grid(dir.file("es8.grd"), 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8);
    rotfiles::write_grid(dir.file("wide1.grd"), 1, 3, {1, 2, 3});
    testutil::write_file(dir.file("short.grd"), before.substr(0, before.size() - 4));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string in, out;
        int nci, nri, nco;
        float dx, scale, xo, angle;
        std::size_t zout;
        int want;
    } cases[] = {
        {"output is the input", in, in, 3, 3, 3, 1, 1, 0, 30, 3, kGeoSameFile},
        {"output names the input another way", in, dir.file("sub/../in.grd"), 3, 3, 3, 1, 1, 0, 30, 3, kGeoSameFile},
        {"input cut at a NUL is the output", in + std::string(1, '\0') + "x", in, 3, 3, 3, 1, 1, 0, 30, 3, kGeoSameFile},
        {"missing input", dir.file("none.grd"), out, 3, 3, 3, 1, 1, 0, 30, 3, kGeoOpenFailed},
        {"element size 8", dir.file("es8.grd"), out, 3, 3, 3, 1, 1, 0, 30, 3, kGeoUnsupported},
        {"counts not the header's", in, out, 3, 2, 3, 1, 1, 0, 30, 3, kGeoBadGeometry},
        {"more nodes than the file", dir.file("short.grd"), out, 3, 3, 3, 1, 1, 0, 30, 3, kGeoBadGeometry},
        {"one column", dir.file("wide1.grd"), out, 1, 3, 3, 1, 1, 0, 30, 3, kGeoBadGeometry},
        {"zero spacing", in, out, 3, 3, 3, 0, 1, 0, 30, 3, kGeoBadGeometry},
        {"zero scale", in, out, 3, 3, 3, 1, 0, 0, 30, 3, kGeoBadGeometry},
        {"infinite origin", in, out, 3, 3, 3, 1, 1, inf, 30, 3, kGeoBadGeometry},
        {"angle not a number", in, out, 3, 3, 3, 1, 1, 0, std::nanf(""), 3, kGeoBadGeometry},
        {"work row too short", in, out, 3, 3, 3, 1, 1, 0, 30, 2, kGeoArrayTooSmall},
        {"negative output columns", in, out, 3, 3, -1, 1, 1, 0, 30, 3, kGeoBadGeometry},
        {"output directory missing", in, dir.file("no/out.grd"), 3, 3, 3, 1, 1, 0, 30, 3, kGeoCreateFailed},
    };
    for (const Case& c : cases) {
        std::vector<float> zout(c.zout);
        int ierr = 0;
        GEOROT(c.in, c.out, c.dx, 1, 0, 0, c.nci, c.nri, 1, 1, c.xo, 0, c.nco, 3, zout, c.angle, 1, 1, 1, 1, c.scale, 1, 1,
               0, 0, 0, ierr);
        EXPECT_EQ(ierr, c.want) << c.what;
        EXPECT_EQ(testutil::read_file(in), before) << c.what;
        EXPECT_NE(plat::file_at(out), plat::Look::Yes) << c.what;
    }
    // Huge but finite positions fall outside the grid: blank, no integer overflow.
    std::vector<float> zout(3);
    int ierr = 0;
    GEOROT(in, out, 1e-30f, 1e-30f, 0, 0, 3, 3, 1e30f, 1e30f, 1e30f, -1e30f, 3, 3, zout, 30, 0, 0, 0, 0, 1e-30f, 1e-30f,
           1, 0, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    for (float x : rotfiles::read_grid(out).v) EXPECT_EQ(x, kBlank);
}

TEST(Georot, OutputNameRule) {
    TempDir dir;
    testutil::ChangeDir cd(dir.path());
    rotfiles::write_grid("in.grd", 2, 2, {1, 2, 3, 4});
    std::vector<float> zout(2);
    for (const std::string& name : {std::string(" "), std::string("x"), std::string("cut.grd") + '\0' + "junk"}) {
        int ierr = 99;
        GEOROT("in.grd", name, 1, 1, 0, 0, 2, 2, 1, 1, 0, 0, 2, 2, zout, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, ierr);
        EXPECT_EQ(ierr, 0);
    }
    EXPECT_EQ(plat::file_at("outfile.grd"), plat::Look::Yes);
    EXPECT_EQ(plat::file_at("cut.grd"), plat::Look::Yes);
    EXPECT_NE(plat::file_at("x"), plat::Look::Yes);
}

TEST(Georot, FailedWriteRemovesTheOutput) {
    TempDir dir;
    Linear L;
    Mapping m;
    rotfiles::write_grid(dir.file("in.grd"), L.nci, L.nri, L.values());
    {
        geofiles::FileSizeLimit limit(512 + 3 * 30 * 4);
        EXPECT_EQ(run(Which::Georot, dir.file("in.grd"), dir.file("out.grd"), L, m), kGeoWriteFailed);
    }
    EXPECT_NE(plat::file_at(dir.file("out.grd")), plat::Look::Yes);
}

}  // namespace
