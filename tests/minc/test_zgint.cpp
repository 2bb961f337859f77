// Block start values from the regional grid: the bicubic piece of one
// regional cell (CELL3), placing pieces (INSERT) and a block's window (ZGINT).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/zgint.hpp"

namespace {

// A bicubic polynomial (degree 3 in each variable) of regional column c and
// row r; the piecewise cubic through four equally spaced values reproduces it.
double bicubic(double c, double r) {
    return 0.5 + 0.3 * c - 0.2 * r + 0.05 * c * r - 0.04 * c * c + 0.03 * r * r +
           0.002 * c * c * c - 0.001 * r * r * r + 0.0005 * c * c * c * r * r * r / 100.0;
}

double plane(double c, double r) { return 3.0 - 0.75 * c + 1.25 * r; }

std::vector<float> regional(int mc, int mr, double (*f)(double, double)) {
    std::vector<float> rg(static_cast<std::size_t>(mc * mr));
    for (int r = 1; r <= mr; ++r)
        for (int c = 1; c <= mc; ++c) rg[static_cast<std::size_t>((r - 1) * mc + c - 1)] = static_cast<float>(f(c, r));
    return rg;
}

// ----------------------------------------------------------------- CELL3 ----

struct PieceCase {
    const char* name;
    int nint, nsub, igx, igy;
};

const PieceCase kPieces[] = {
    {"inner_piece_4", 4, 4, 3, 2},
    {"closing_piece_5", 5, 4, 3, 3},
    {"fine_piece_7", 7, 6, 2, 2},
    {"last_cell", 5, 4, 5, 4},  // uses the last regional column and row
};

class Piece : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Piece, ReproducesBicubic) {
    const PieceCase& p = GetParam();
    constexpr int MC = 7, MR = 6;
    const auto rg = regional(MC, MR, bicubic);
    std::vector<float> zint(static_cast<std::size_t>(p.nint * p.nint), -1.0f);
    CELL3(p.nint, p.nsub, p.igx, p.igy, MC, rg, zint);
    for (int j = 1; j <= p.nint; ++j)
        for (int i = 1; i <= p.nint; ++i) {
            const double want = bicubic(p.igx + (i - 1.0) / p.nsub, p.igy + (j - 1.0) / p.nsub);
            EXPECT_NEAR(zint[static_cast<std::size_t>((j - 1) * p.nint + i - 1)], want, 2e-5)
                << "output " << i << "," << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Cell3, Piece, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cell3, CornersOfClosingPieceAreRegionalNodes) {
    constexpr int MC = 7, MR = 6;
    std::vector<float> rg(MC * MR);
    for (std::size_t k = 0; k < rg.size(); ++k) rg[k] = static_cast<float>((k * 37) % 11) - 5.0f;
    std::vector<float> zint(25);
    CELL3(5, 4, 3, 3, MC, rg, zint);
    auto node = [&](int c, int r) { return rg[static_cast<std::size_t>((r - 1) * MC + c - 1)]; };
    EXPECT_NEAR(zint[0], node(3, 3), 1e-5);
    EXPECT_NEAR(zint[4], node(4, 3), 1e-5);
    EXPECT_NEAR(zint[20], node(3, 4), 1e-5);
    EXPECT_NEAR(zint[24], node(4, 4), 1e-5);
}

TEST(Cell3, CellWithoutItsNeighboursWritesNothing) {
    constexpr int MC = 7, MR = 6;
    const auto rg = regional(MC, MR, plane);
    for (auto [igx, igy] : {std::pair{1, 3}, std::pair{6, 3}, std::pair{3, 1}, std::pair{3, 5}}) {
        std::vector<float> zint(16, -9.0f);
        CELL3(4, 4, igx, igy, MC, rg, zint);
        for (float v : zint) ASSERT_EQ(v, -9.0f) << igx << "," << igy;
    }
}

// ---------------------------------------------------------------- INSERT ----

struct InsertCase {
    const char* name;
    int ib, jb, ma, na, mb, nb;
    int ierr;
};

const InsertCase kInserts[] = {
    {"fits_at_origin", 1, 1, 5, 5, 8, 8, 0},
    {"fits_at_far_corner", 4, 4, 5, 5, 8, 8, 0},
    // columns 4..8 of 8: the piece ends on the last column and fits
    {"ends_on_last_column", 4, 1, 5, 5, 8, 8, 0},
    {"too_wide", 5, 1, 5, 5, 8, 8, -1011},
    {"too_tall", 1, 5, 5, 5, 8, 8, -1011},
    {"too_wide_and_tall", 5, 5, 5, 5, 8, 8, -1011},
    {"before_first_column", 0, 1, 5, 5, 8, 8, -1011},
    {"before_first_row", 1, -2, 5, 5, 8, 8, -1011},
};

class Insert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Insert, CopiesOnlyWhatFits) {
    const InsertCase& c = GetParam();
    std::vector<float> a(static_cast<std::size_t>(c.ma * c.na));
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<float>(k + 1);
    std::vector<float> b(static_cast<std::size_t>(c.mb * c.nb), 0.0f);
    int ierr = 5;
    INSERT(c.ib, c.jb, a, c.ma, c.na, b, c.mb, c.nb, ierr);
    EXPECT_EQ(ierr, c.ierr);
    for (int j = 1; j <= c.nb; ++j)
        for (int i = 1; i <= c.mb; ++i) {
            const int ai = i - c.ib + 1, aj = j - c.jb + 1;
            const bool inside = c.ierr == 0 && ai >= 1 && ai <= c.ma && aj >= 1 && aj <= c.na;
            const float want = inside ? static_cast<float>((aj - 1) * c.ma + ai) : 0.0f;
            ASSERT_EQ(b[static_cast<std::size_t>((j - 1) * c.mb + i - 1)], want) << i << "," << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Insert, Insert, ::testing::ValuesIn(kInserts),
                         [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------- ZGINT ----

// A context with a regional grid of MDEL fine cells per node whose node (1, 1)
// lies at fine node 1 - 2*MDEL, and blocks of NC x NR nodes.
std::unique_ptr<MincContext> make_ctx(int mc, int mr, int mdel, int nc, int nr,
                                      double (*f)(double, double), MincEdition ed = MincEdition::current()) {
    auto ctx = std::make_unique<MincContext>();
    ctx->edition = ed;
    ctx->GPARM.NC = nc;
    ctx->GPARM.NR = nr;
    ctx->GPARM.DVAL = -99999.0f;
    ctx->RGNL.MC = mc;
    ctx->RGNL.MR = mr;
    ctx->RGNL.MDEL = mdel;
    ctx->RGNL.IRXO = 1 - 2 * mdel;
    ctx->RGNL.IRYO = 1 - 2 * mdel;
    const auto rg = regional(mc, mr, f);
    std::copy(rg.begin(), rg.end(), ctx->RGNL.RG.begin());
    return ctx;
}

struct BlockCase {
    const char* name;
    int mc, mr, mdel, nc, nr;
    float bxo, byo;
};

const BlockCase kBlocks[] = {
    // fine node 1 sits on regional node 3: the first piece starts there
    {"first_block_mdel4", 20, 16, 4, 30, 25, 0.0f, 0.0f},
    {"offset_block", 20, 16, 4, 30, 25, 20.0f, 12.0f},
    // a block whose last node falls exactly on a regional node
    {"ends_on_regional_node", 12, 12, 4, 17, 9, 0.0f, 8.0f},
    {"mdel5_single_column_of_cells", 10, 9, 5, 5, 5, 0.0f, 0.0f},
    {"mdel7", 12, 11, 7, 41, 33, 7.0f, 14.0f},
};

class BlockStart : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockStart, FollowsBicubicRegionalGrid) {
    const BlockCase& c = GetParam();
    for (auto f : {plane, bicubic}) {
        auto ctx = make_ctx(c.mc, c.mr, c.mdel, c.nc, c.nr, f);
        int ierr = 77;
        ZGINT(*ctx, c.bxo, c.byo, ierr);
        ASSERT_EQ(ierr, 77) << "status untouched on success";
        auto zg = ctx->ZG();
        for (int j = 1; j <= c.nr; ++j)
            for (int i = 1; i <= c.nc; ++i) {
                // fine node g lies at regional position (g - IRXO)/MDEL + 1
                const double g = c.bxo + i, h = c.byo + j;
                const double rc = (g - (1 - 2 * c.mdel)) / c.mdel + 1, rr = (h - (1 - 2 * c.mdel)) / c.mdel + 1;
                ASSERT_NEAR(zg[static_cast<std::size_t>((j - 1) * c.nc + i - 1)], f(rc, rr), 5e-5)
                    << i << "," << j;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Zgint, BlockStart, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    int mc, mr, mdel, nc, nr;
    float bxo, byo;
    int ierr;
    bool zg_untouched;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const FailCase kFails[] = {
    // 30 columns need regional cells 3..10: more than MC - 2 = 9
    {"columns_not_covered", 11, 16, 4, 30, 25, 0.0f, 0.0f, -1005, true},
    {"rows_not_covered", 20, 10, 4, 30, 25, 0.0f, 0.0f, -1006, true},
    {"block_beyond_regional_grid", 20, 16, 4, 30, 25, 40.0f, 0.0f, -1005, true},
    {"block_larger_than_work_area", 90, 70, 4, 300, 200, 0.0f, 0.0f, -1007, true},
    {"block_of_48200_nodes", 65, 54, 4, 241, 200, 0.0f, 0.0f, -1007, true},
    {"origin_not_a_number", 20, 16, 4, 30, 25, kNaN, 0.0f, -1005, true},
    {"origin_huge", 20, 16, 4, 30, 25, 0.0f, 3.0e9f, -1006, true},
};

class BlockFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(BlockFail, StatusAndNodes) {
    const FailCase& c = GetParam();
    auto ctx = make_ctx(c.mc, c.mr, c.mdel, c.nc, c.nr, plane);
    auto zg = ctx->ZG();
    std::fill(zg.begin(), zg.end(), 4.5f);
    int ierr = 0;
    ZGINT(*ctx, c.bxo, c.byo, ierr);
    EXPECT_EQ(ierr, c.ierr);
    if (c.zg_untouched) {
        for (float v : zg) ASSERT_EQ(v, 4.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Zgint, BlockFail, ::testing::ValuesIn(kFails),
                         [](const auto& info) { return std::string(info.param.name); });

// A rough regional grid: each block node is the tensor-product cubic
// Lagrange interpolant through the 4 x 4 regional nodes around its cell,
// evaluated here in double precision from the Lagrange basis.
TEST(Zgint, RandomRegionalGridMatchesLagrangeInterpolant) {
    constexpr int MC = 14, MR = 12, MDEL = 5, NC = 37, NR = 28;
    constexpr float BXO = 10.0f, BYO = 5.0f;
    auto ctx = make_ctx(MC, MR, MDEL, NC, NR, plane);
    std::vector<double> node(MC * MR);
    unsigned seed = 12345;
    for (std::size_t k = 0; k < node.size(); ++k) {
        seed = seed * 1103515245u + 12345u;
        node[k] = static_cast<double>((seed >> 8) % 20001) / 1000.0 - 10.0;
        ctx->RGNL.RG[k] = static_cast<float>(node[k]);
    }
    auto basis = [](double t, int m) {  // Lagrange basis of nodes 0..3 at t
        double v = 1.0;
        for (int q = 0; q < 4; ++q)
            if (q != m) v *= (t - q) / (m - q);
        return v;
    };
    int ierr = 0;
    ZGINT(*ctx, BXO, BYO, ierr);
    ASSERT_EQ(ierr, 0);
    const int irxo = 1 - 2 * MDEL;
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            const int gx = static_cast<int>(BXO) + i - irxo, gy = static_cast<int>(BYO) + j - irxo;
            const int cx = gx / MDEL + 1, cy = gy / MDEL + 1;  // cell's lower-left regional node
            const double tx = 1.0 + static_cast<double>(gx % MDEL) / MDEL;
            const double ty = 1.0 + static_cast<double>(gy % MDEL) / MDEL;
            double want = 0.0;
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a)
                    want += basis(tx, a) * basis(ty, b) *
                            node[static_cast<std::size_t>((cy - 2 + b) * MC + (cx - 2 + a))];
            ASSERT_NEAR(ctx->ZG()[static_cast<std::size_t>((j - 1) * NC + i - 1)], want, 2e-5) << i << "," << j;
        }
}

// The largest block the work area takes, 48,000 nodes, is interpolated
// (values up to about 230 here: the tolerance is relative).
TEST(Zgint, BlockOf48000NodesFits) {
    constexpr int MDEL = 4, NC = 240, NR = 200;
    auto ctx = make_ctx(64, 54, MDEL, NC, NR, plane);
    int ierr = 0;
    ZGINT(*ctx, 0.0f, 0.0f, ierr);
    ASSERT_EQ(ierr, 0);
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            const double want = plane((i + 2.0 * MDEL - 1) / MDEL + 1, (j + 2.0 * MDEL - 1) / MDEL + 1);
            ASSERT_NEAR(ctx->ZG()[static_cast<std::size_t>((j - 1) * NC + i - 1)], want, 1e-6 * std::max(1.0, std::fabs(want)))
                << i << "," << j;
        }
}

// The block origin is rounded after a nudge of 0.001: an origin of 19.4995
// cells is the block whose first node is fine node 21, one of 19.4985 the
// block whose first node is fine node 20.
TEST(Zgint, OriginRoundedAfterNudge) {
    constexpr int MDEL = 4, NC = 12, NR = 9;
    for (auto [bxo, first] : {std::pair{19.4995f, 21}, std::pair{19.4985f, 20}}) {
        auto ctx = make_ctx(20, 16, MDEL, NC, NR, plane);
        int ierr = 0;
        ZGINT(*ctx, bxo, 0.0f, ierr);
        ASSERT_EQ(ierr, 0);
        for (int i = 1; i <= NC; ++i) {
            const double rc = (first + i - 1 - (1 - 2 * MDEL)) / static_cast<double>(MDEL) + 1;
            const double rr = (1 - (1 - 2 * MDEL)) / static_cast<double>(MDEL) + 1;
            EXPECT_NEAR(ctx->ZG()[static_cast<std::size_t>(i - 1)], plane(rc, rr), 2e-5) << bxo << " node " << i;
        }
    }
}

// The smaller work area of the ipdgrids edition limits a block to 32,000
// nodes: 200 x 180 fails there and not in the current edition.
TEST(Zgint, SmallerWorkAreaLimitsBlock) {
    int ierr = 0;
    auto cur = make_ctx(60, 55, 4, 200, 180, plane);
    ZGINT(*cur, 0.0f, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    auto ipd = make_ctx(60, 55, 4, 200, 180, plane, MincEdition::ipdgrids());
    ZGINT(*ipd, 0.0f, 0.0f, ierr);
    EXPECT_EQ(ierr, -1007);
}

}  // namespace
