// The minimum-curvature relaxation (CURVMN): exits and statuses, the
// persistence of the growth counter, surfaces the equations must reproduce,
// and every form of the sweep giving the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "minc/assign.hpp"
#include "minc/context.hpp"
#include "minc/curvmn.hpp"
#include "minc/null_value.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace {

using minctest::N;  // null value of these cases

// ----------------------------------------------------------------- CURVMN ---

struct Block {
    int nc, nr;
    std::vector<float> z;
    std::vector<std::int32_t> iqd;
    std::vector<float> b;
    Block(int c, int r) : nc(c), nr(r), z(c * r, 0.0f), iqd(c * r, 0), b(6 * c * r, 0.0f) {}
    std::size_t k(int i, int j) const { return static_cast<std::size_t>((j - 1) * nc + (i - 1)); }
    float& Z(int i, int j) { return z[k(i, j)]; }
};

struct Out {
    float eps1 = -7.0f, dn1 = -7.0f, w = -7.0f;
    int ni = -7, ierr = -7;
};

Out relax(MincContext& ctx, Block& b, float eps, int nim) {
    Out o;
    CURVMN(ctx, b.z, b.iqd, b.b, b.nc, b.nr, eps, nim, o.eps1, o.dn1, o.ni, o.w, o.ierr);
    return o;
}

TEST(Curvmn, TooSmallArrayReturnsUntouched) {
    for (auto [nc, nr] : {std::pair{4, 10}, std::pair{10, 4}}) {
        MincContext ctx;
        Block b(nc, nr);
        b.Z(2, 2) = 5.0f;
        const auto before = b.z;
        const Out o = relax(ctx, b, 1e-4f, 100);
        EXPECT_EQ(o.ni, -7);
        EXPECT_EQ(o.ierr, -7);
        EXPECT_EQ(o.w, -7.0f);
        EXPECT_EQ(o.eps1, -7.0f);
        EXPECT_EQ(o.dn1, -7.0f);
        EXPECT_EQ(b.z, before);
    }
}

TEST(Curvmn, ZeroIterationLimitReturnsBeforeFirstSweep) {
    MincContext ctx;
    Block b(7, 7);
    b.Z(4, 4) = 1.0f;
    const auto before = b.z;
    const Out o = relax(ctx, b, 1e-4f, 0);
    EXPECT_EQ(o.ierr, -1000);
    EXPECT_EQ(o.ni, 0);
    EXPECT_EQ(b.z, before);
}

TEST(Curvmn, AllInteriorFixedStopsAfterOneSweep) {
    MincContext ctx;
    Block b(9, 8);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (auto& v : b.z) v = u(rng);
    for (int j = 3; j <= 6; ++j)
        for (int i = 3; i <= 7; ++i) b.iqd[b.k(i, j)] = -1;
    const Out o = relax(ctx, b, 1e-4f, 100);
    EXPECT_EQ(o.ierr, -1000);
    EXPECT_EQ(o.ni, 1);
    EXPECT_EQ(o.eps1, 0.0f);
    EXPECT_EQ(o.dn1, -7.0f) << "DN1 is left as the caller set it";
}

// A constant and a plane satisfy every class equation: starting from one,
// no node moves (the first sweep's change is exactly zero for a constant).
TEST(Curvmn, ConstantStaysConstant) {
    for (auto [nc, nr] : {std::pair{5, 5}, std::pair{6, 9}, std::pair{12, 7}}) {
        MincContext ctx;
        Block b(nc, nr);
        for (auto& v : b.z) v = 2.5f;
        const Out o = relax(ctx, b, 1e-4f, 100);
        EXPECT_EQ(o.ni, 1);
        for (float v : b.z) ASSERT_EQ(v, 2.5f);
    }
}

// Free-edge equations reproduce planes: a perturbed plane held at three
// fixed nodes relaxes back to the plane, ring nodes included.
TEST(Curvmn, PerturbedPlaneRelaxesToPlane) {
    auto plane = [](int i, int j) { return 1.0 + 0.25 * i - 0.125 * j; };
    for (auto [nc, nr] : {std::pair{5, 6}, std::pair{11, 9}}) {
        MincContext ctx;
        Block b(nc, nr);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-0.2f, 0.2f);
        for (int j = 1; j <= nr; ++j)
            for (int i = 1; i <= nc; ++i) b.Z(i, j) = static_cast<float>(plane(i, j)) + u(rng);
        // Four pins in general position remove the null space of the free-edge
        // system (constants, both slopes and the twist x*y); more pins keep it
        // well conditioned, so that single-precision sweeps settle close to it.
        for (auto [i, j] : {std::pair{1, 1}, std::pair{nc, 2}, std::pair{3, nr}, std::pair{nc - 1, nr - 2},
                            std::pair{nc, nr}, std::pair{1, nr - 1}, std::pair{3, 3}, std::pair{nc - 2, 1}}) {
            b.Z(i, j) = static_cast<float>(plane(i, j));
            b.iqd[b.k(i, j)] = -1;
        }
        float eps1 = 0, dn1 = 0, w = 1;
        int ni = 0, ierr = 0;
        // Repeated calls until nothing moves, as a caller wanting a tight
        // solution would do (each call may stop at a stall).
        for (int call = 0; call < 300; ++call) {
            const auto before = b.z;
            CURVMN(ctx, b.z, b.iqd, b.b, nc, nr, 1e-9f, 2000, eps1, dn1, ni, w, ierr);
            if (b.z == before) break;
        }
        for (int j = 1; j <= nr; ++j)
            for (int i = 1; i <= nc; ++i) ASSERT_NEAR(b.Z(i, j), plane(i, j), 2e-5) << i << "," << j;
    }
}

// Scattered points from a plane, through the whole chain (constraints, null
// fill, relaxation): the surface is the plane.
TEST(Curvmn, ScatteredPlaneDataGiveThePlane) {
    auto plane = [](double x, double y) { return -2.0 + 0.3 * x + 0.45 * y; };
    constexpr int NC = 14, NR = 12;
    MincContext ctx;
    Block b(NC, NR);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ux(1.0f, NC), uy(1.0f, NR);
    std::vector<float> xyz;
    for (int p = 0; p < 90; ++p) {
        const float x = ux(rng), y = uy(rng);
        // a point within 0.05 cell fixes its node to the point's value, which
        // lies off the plane at the node: keep such points out of this case
        const float fx = x - std::round(x), fy = y - std::round(y);
        if (fx * fx + fy * fy <= 0.0036f) continue;
        xyz.insert(xyz.end(), {x, y, static_cast<float>(plane(x, y))});
    }
    for (auto& v : b.z) v = N;
    ASSIGN(10.0f, 0.0f, 0.0f, NC, NR, 1, 1, b.b, static_cast<int>(xyz.size()), xyz);
    BWTS(1, 10.0f, 0.0f, NC, NR, 1, 1, b.z, b.iqd, b.b);
    std::vector<float> wz(NR);
    int ierr = 0;
    GRIDR(NC, NR, b.z, wz, N, ierr);
    ASSERT_EQ(ierr, 0);
    float eps1 = 0, dn1 = 0, w = 1;
    int ni = 0;
    for (int call = 0; call < 300; ++call) {
        const auto before = b.z;
        CURVMN(ctx, b.z, b.iqd, b.b, NC, NR, 1e-9f, 3000, eps1, dn1, ni, w, ierr);
        if (b.z == before) break;
    }
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) ASSERT_NEAR(b.Z(i, j), plane(i, j), 1e-4) << i << "," << j;
}

// A point exactly on every node fixes every node: nothing moves.
TEST(Curvmn, PointOnEveryNodeKeepsTheBlock) {
    constexpr int NC = 9, NR = 7;
    MincContext ctx;
    Block b(NC, NR);
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    std::vector<float> xyz, want;
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            const float v = u(rng);
            xyz.insert(xyz.end(), {100.0f + i, 200.0f + j, v});
            want.push_back(v);
        }
    ASSIGN(10.0f, 100.0f, 200.0f, NC, NR, 1, 1, b.b, static_cast<int>(xyz.size()), xyz);
    BWTS(0, 10.0f, 0.0f, NC, NR, 1, 1, b.z, b.iqd, b.b);
    for (auto c : b.iqd) ASSERT_EQ(c, -1);
    // the weighted mean of one point is its value up to the rounding of w*z/w
    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_FLOAT_EQ(b.z[k], want[k]);
    const auto fixed = b.z;
    const Out o = relax(ctx, b, 1e-4f, 512);
    EXPECT_EQ(o.ni, 1);
    EXPECT_EQ(o.ierr, -1000);
    EXPECT_EQ(b.z, fixed);
}

// Exits on a small smooth problem: converged needs at least five sweeps and a
// normalised change within tolerance; the iteration limit returns the same
// status -1000.
TEST(Curvmn, ConvergedAndIterationLimitBothReturn1000) {
    // every other node of every other row pinned: a well-posed system
    auto setup = [](Block& b) {
        for (int j = 1; j <= b.nr; j += 2)
            for (int i = 1; i <= b.nc; i += 2) {
                b.Z(i, j) = std::sin(0.7f * i) + std::cos(0.4f * j);
                b.iqd[b.k(i, j)] = -1;
            }
    };
    {
        MincContext ctx;
        Block b(10, 9);
        setup(b);
        const Out o = relax(ctx, b, 1e-3f, 5000);
        EXPECT_EQ(o.ierr, -1000);
        EXPECT_GE(o.ni, 5);
        EXPECT_LT(o.ni, 5000);
        EXPECT_LE(o.dn1, 1e-3f);
        EXPECT_GT(o.eps1, 0.0f);
    }
    {
        MincContext ctx;
        Block b(10, 9);
        setup(b);
        const Out o = relax(ctx, b, 1e-3f, 3);
        EXPECT_EQ(o.ierr, -1000);
        EXPECT_EQ(o.ni, 3);
        EXPECT_GT(o.dn1, 1e-3f);
    }
}

// Two coupled constraint nodes, all other nodes fixed at 0: A = (4,4) with
// code 1 and B = (5,4) with code 2, c1..c4 = 0, c5 = 1, c6 = k, so that
// A* = (1 + B) k and B* = (1 + A) k. The coupling k sets the growth of the
// iteration. Expected statistics from an independent float32 simulation of
// the relaxation steps (two unknowns).
Block coupled(float k) {
    Block b(8, 7);
    for (auto& c : b.iqd) c = -1;
    b.iqd[b.k(4, 4)] = 1;
    b.iqd[b.k(5, 4)] = 2;
    for (auto kk : {b.k(4, 4), b.k(5, 4)}) {
        b.b[6 * kk + 4] = 1.0f;
        b.b[6 * kk + 5] = k;
    }
    return b;
}

struct CoupledCase {
    const char* name;
    float k;
    int iconv_before;
    int ierr, ni;
    float w, eps1;
    int iconv_after;
};

const CoupledCase kCoupled[] = {
    // strong coupling: the second sweep's change is far above 1.5x the first
    {"diverging", 3.0f, 0, -1001, 2, 1.3f, 14.7f, 0},
    // slow growth (about 0.5 % a sweep): no new smallest change for six sweeps
    {"stalled", 1.0013461f, 0, -1002, 7, 1.2f, 2.3048484f, 0},
    // the same with a growth count carried over from an earlier call
    {"stalled_after_growing_call", 1.0013461f, 1, -1002, 10, 1.0f, 2.3048484f, 0},
    // moderate growth: diverges at sweep 3 leaving one growing sweep counted
    {"growing_leaves_count", 1.05f, 0, -1001, 3, 1.3f, 2.4832497f, 1},
    // contracting: converges with the factor raised to 1.4
    {"converging", 0.5f, 0, -1000, 10, 1.4f, 0.825f, 0},
};

class Coupled : public ::testing::TestWithParam<CoupledCase> {};

TEST_P(Coupled, ExitStatusAndFactor) {
    const CoupledCase& c = GetParam();
    MincContext ctx;
    ctx.ICONV = c.iconv_before;
    Block b = coupled(c.k);
    const Out o = relax(ctx, b, 1e-4f, 100);
    EXPECT_EQ(o.ierr, c.ierr);
    EXPECT_EQ(o.ni, c.ni);
    EXPECT_FLOAT_EQ(o.w, c.w);
    EXPECT_FLOAT_EQ(o.eps1, c.eps1);
    EXPECT_EQ(ctx.ICONV, c.iconv_after);
}

INSTANTIATE_TEST_SUITE_P(Curvmn, Coupled, ::testing::ValuesIn(kCoupled),
                         [](const auto& info) { return std::string(info.param.name); });

// The growth count persists from one call to the next in the same context.
TEST(Curvmn, GrowthCountCarriesOverBetweenCalls) {
    MincContext ctx;
    Block first = coupled(1.05f);
    relax(ctx, first, 1e-4f, 100);
    ASSERT_EQ(ctx.ICONV, 1);
    Block second = coupled(1.0013461f);
    const Out o = relax(ctx, second, 1e-4f, 100);
    EXPECT_EQ(o.ni, 10);
    EXPECT_FLOAT_EQ(o.w, 1.0f);
}

// Growing sweeps on a known mode. Two coupled nodes A = (4,4) (code 1) and
// B = (5,4) (code 2), every other node fixed at 0, c1..c5 = 0 and c6 = k, so
// that A* = k B and B* = k A. One sweep with factor W maps the values by
// M = [[1-W, Wk], [(1-W)Wk, (1-W) + W^2 k^2]], whose eigenvalues have product
// (1-W)^2 and sum 2(1-W) + W^2 k^2. For W = 1.3 an eigenvalue L needs
// W^2 k^2 = L + 0.09/L + 0.6; starting on its eigenvector (A, B) =
// (1, (L + 0.3)/(W k)) makes sweep n change both nodes by (L - 1) L^(n-1)
// times their start (B most), so every change ratio DLAM from sweep 2 on is L
// and the change of sweep 3 is L^2 times the smallest so far (sweep 1's).
//  - L = 1.2, a fresh run: sweep 2 only counts (ICONV 0 -> 1), sweep 3 lowers
//    the factor by 0.1 * AINT(10 * 1.2 - 9.11) = 0.2 and clears the count;
//    its change, 1.44 times the first, is not yet divergence.
//  - L = 1.24: sweep 3's change is 1.5376 times the first, above 1.5: -1001
//    before the factor is touched, the count left at 1.
//  - L = 1.45 with a count of 1 carried over from an earlier call: sweep 2
//    lowers the factor at once by 0.1 * AINT(14.5 - 9.11) = 0.5, to 0.8,
//    which is raised to 1.0.
struct GrowingCase {
    const char* name;
    double L;
    int iconv_before;
    int nim;
    int ierr, ni;
    float w;
    int iconv;
    int dn1_sweep;  // the last sweep that set DN1
};

const GrowingCase kGrowing[] = {
    {"first_growing_sweep_only_counts", 1.2, 0, 2, -1000, 2, 1.3f, 1, 2},
    {"second_growing_sweep_lowers_by_02", 1.2, 0, 3, -1000, 3, 1.3f - 0.1f * 2.0f, 0, 3},
    {"change_above_15_times_smallest_diverges", 1.24, 0, 100, -1001, 3, 1.3f, 1, 2},
    {"factor_never_below_1", 1.45, 1, 2, -1000, 2, 1.0f, 0, 2},
};

class GrowingSweeps : public ::testing::TestWithParam<GrowingCase> {};

TEST_P(GrowingSweeps, CountFactorAndExit) {
    const GrowingCase& c = GetParam();
    const double k = std::sqrt(c.L + 0.09 / c.L + 0.6) / 1.3;
    const double b0 = (c.L + 0.3) / (1.3 * k);
    MincContext ctx;
    ASSERT_EQ(ctx.ICONV, 0);
    ctx.ICONV = c.iconv_before;
    Block b(8, 7);
    for (auto& code : b.iqd) code = -1;
    b.iqd[b.k(4, 4)] = 1;
    b.iqd[b.k(5, 4)] = 2;
    for (auto kk : {b.k(4, 4), b.k(5, 4)}) b.b[6 * kk + 5] = static_cast<float>(k);
    b.Z(4, 4) = 1.0f;
    b.Z(5, 4) = static_cast<float>(b0);
    const Out o = relax(ctx, b, 1e-4f, c.nim);
    EXPECT_EQ(o.ierr, c.ierr);
    EXPECT_EQ(o.ni, c.ni);
    EXPECT_FLOAT_EQ(o.w, c.w);
    EXPECT_EQ(ctx.ICONV, c.iconv);
    EXPECT_NEAR(o.eps1, (c.L - 1.0) * b0 / 1.3, 1e-5);
    EXPECT_NEAR(o.dn1, (c.L - 1.0) * std::pow(c.L, c.dn1_sweep - 1) * b0 / 1.3, 1e-5);
    EXPECT_NEAR(b.Z(4, 4), std::pow(c.L, c.ni), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Curvmn, GrowingSweeps, ::testing::ValuesIn(kGrowing),
                         [](const auto& info) { return std::string(info.param.name); });

// However wide the tolerance, a converging array does not return before its
// fifth sweep; the tolerance counts by its magnitude.
TEST(Curvmn, NoConvergenceBeforeFifthSweep) {
    for (float tol : {10.0f, -10.0f}) {
        MincContext ctx;
        Block b = coupled(0.5f);
        const Out o = relax(ctx, b, tol, 100);
        EXPECT_EQ(o.ierr, -1000) << "tolerance " << tol;
        EXPECT_EQ(o.ni, 5) << "tolerance " << tol;
        EXPECT_GT(o.dn1, 0.0f);
        EXPECT_LE(o.dn1, 10.0f);
    }
}

// Changes of 1e8 or more are applied but not measured: a node that jumps by
// 1e9 in the first sweep leaves the sweep's change at zero.
TEST(Curvmn, HugeChangeIsNotMeasured) {
    MincContext ctx;
    Block b(7, 7);
    for (auto& c : b.iqd) c = -1;
    b.iqd[b.k(4, 4)] = 0;
    b.Z(4, 4) = 1.0e9f;  // its equation value is 0
    const Out o = relax(ctx, b, 1e-4f, 100);
    EXPECT_EQ(o.ni, 1);
    EXPECT_EQ(o.eps1, 0.0f);
    EXPECT_FLOAT_EQ(b.Z(4, 4), 1.0e9f - 1.3f * 1.0e9f);
}

// The earlier edition's form (no factor, no status) relaxes identically.
TEST(Curvmn, EarlierFormRelaxesTheSame) {
    MincContext ctx_new, ctx_old;
    Block a = coupled(0.5f), b = coupled(0.5f);
    a.Z(2, 5) = b.Z(2, 5) = 0.25f;
    a.iqd[a.k(2, 5)] = b.iqd[b.k(2, 5)] = 0;
    const Out o = relax(ctx_new, a, 1e-4f, 100);
    float eps1 = 0, dn1 = 0;
    int ni = 0;
    CURVMN(ctx_old, b.z, b.iqd, b.b, b.nc, b.nr, 1e-4f, 100, eps1, dn1, ni);
    EXPECT_EQ(ni, o.ni);
    EXPECT_EQ(eps1, o.eps1);
    EXPECT_EQ(dn1, o.dn1);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(ctx_old.ICONV, ctx_new.ICONV);
}

TEST(Curvmn, ShortArraysAreRefused) {
    MincContext ctx;
    Block b(7, 7);
    b.b.resize(6 * 49 - 1);
    const Out o = relax(ctx, b, 1e-4f, 100);
    EXPECT_EQ(o.ierr, minc_status::BAD_ARGS);
}

// ------------------------------------------------------ sweep forms -------

// The forms of the sweep this processor can run; the first is the reference.
std::vector<SweepKernel> sweep_forms() {
    std::vector<SweepKernel> v;
    for (SweepKernel k : {SweepKernel::Scalar, SweepKernel::Sse2, SweepKernel::Avx2})
        if (sweep_kernel_available(k)) v.push_back(k);
    return v;
}

struct FormCase {
    const char* name;
    int nc, nr;
    int sweeps;
    enum Fill { Random, Spike } fill;
};

// Shapes around the vector band: narrower than the band's lagged front,
// fewer rows than a band, a short last band, whole bands, many bands, and a
// grid whose band coefficients are laid out band by band rather than once.
const FormCase kForms[] = {
    {"smallest", 5, 5, 6, FormCase::Random},
    {"narrow_short", 6, 9, 6, FormCase::Random},
    {"front_wider_than_grid", 17, 20, 6, FormCase::Random},
    {"one_full_one_short_band", 40, 13, 6, FormCase::Random},
    {"whole_bands", 64, 36, 8, FormCase::Random},
    {"wide_few_rows", 300, 21, 5, FormCase::Random},
    {"spike_ties", 41, 37, 10, FormCase::Spike},
    {"coefficients_band_by_band", 1000, 1100, 2, FormCase::Random},
};

// Held nodes, plain interior nodes and constraints of all four quadrants at
// random, one node far off (its changes of 1e8 or more are not measured); or a
// single spike on a flat grid, whose symmetric changes tie in magnitude.
Block form_block(const FormCase& c) {
    Block b(c.nc, c.nr);
    std::mt19937 g(static_cast<unsigned>(c.nc * 1000 + c.nr));
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    if (c.fill == FormCase::Spike) {
        b.Z(c.nc / 2 + 1, c.nr / 2 + 1) = 1.0f;
        return b;
    }
    for (std::size_t k = 0; k < b.z.size(); ++k) {
        b.z[k] = 10.0f * u(g);
        const float r = u(g);
        b.iqd[k] = r < 0.05f ? -1 : r < 0.6f ? 0 : 1 + static_cast<int>(u(g) * 4.0f) % 4;
        for (int m = 0; m < 5; ++m) b.b[6 * k + static_cast<std::size_t>(m)] = 0.25f * u(g);
        b.b[6 * k + 5] = 0.2f + 0.5f * u(g);
    }
    b.Z(c.nc / 2 + 1, c.nr / 2 + 1) = 3.0e9f;
    return b;
}

// Every form of the sweep gives the reference's bytes: grid, changes,
// factor, status and sweep count.
TEST(Curvmn, EverySweepFormGivesTheSameBytes) {
    const std::vector<SweepKernel> forms = sweep_forms();
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        Block ref = form_block(c);
        MincContext ctx_ref;
        const Out o_ref = [&] {
            const seams::SweepKernelForTesting form(forms[0]);
            return relax(ctx_ref, ref, 0.0f, c.sweeps);
        }();
        for (std::size_t f = 1; f < forms.size(); ++f) {
            SCOPED_TRACE(sweep_kernel_name(forms[f]));
            const seams::SweepKernelForTesting form(forms[f]);
            ASSERT_EQ(sweep_kernel(), forms[f]);
            Block b = form_block(c);
            MincContext ctx;
            const Out o = relax(ctx, b, 0.0f, c.sweeps);
            EXPECT_EQ(o.ni, o_ref.ni);
            EXPECT_EQ(o.ierr, o_ref.ierr);
            EXPECT_EQ(std::memcmp(&o, &o_ref, sizeof o), 0);
            EXPECT_EQ(std::memcmp(b.z.data(), ref.z.data(), b.z.size() * sizeof(float)), 0);
        }
    }
    testutil::RowsNotRun not_run;
    for (SweepKernel k : {SweepKernel::Scalar, SweepKernel::Sse2, SweepKernel::Avx2})
        if (!sweep_kernel_available(k))
            not_run.add(std::string("the sweep form ") + sweep_kernel_name(k), "this processor cannot run it");
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

}  // namespace
