// Null fill and minimum-curvature relaxation.
//
// The relaxation solves the finite-difference form of minimum curvature: the
// biharmonic operator in the interior, free-edge equations (zero curvature
// across the edge) on the two outer rings of rows and columns, fixed nodes
// held, and interior nodes with off-node data replaced by the constraint
// equation whose coefficients BWTS prepared. It sweeps Gauss-Seidel fashion in
// storage order with an over-relaxation factor that adapts to the ratio of
// successive largest changes.
#include "minc/curvmn.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <vector>

#include "minc/context.hpp"

namespace {

std::size_t node_count(int NC, int NR) {
    return static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);
}

// Node access with 1-based column i and row j.
struct Grid {
    float* z;
    int nc;
    float& operator()(int i, int j) const {
        return z[static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1)];
    }
};

// Position class of an index along one axis of length n: 0 on the edge,
// 1 next to it, 2 inside; d is the step that points inward (for classes 0, 1).
struct AxisClass {
    int cls;
    int d;
};

AxisClass axis_class(int k, int n) {
    if (k == 1) return {0, 1};
    if (k == n) return {0, -1};
    if (k == 2) return {1, 1};
    if (k == n - 1) return {1, -1};
    return {2, 1};
}

// Equation value of a node in the two outer rings. The equations are written
// for the lower-left corner region and reflected through the inward steps
// dx, dy; the rows/columns exchange gives the cases with the roles swapped.
float ring_value(const Grid& Z, int i, int j, int NC, int NR) {
    const AxisClass ax = axis_class(i, NC);
    const AxisClass ay = axis_class(j, NR);
    const int dx = ax.d, dy = ay.d;
    switch (ax.cls * 3 + ay.cls) {
    case 0:  // corner
        return (2.0f * (Z(i + dx, j) + Z(i, j + dy)) - Z(i + 2 * dx, j) - Z(i, j + 2 * dy)) / 2.0f;
    case 3:  // edge row, next to a corner
        return (2.0f * Z(i - dx, j) + 4.0f * (Z(i + dx, j) + Z(i, j + dy)) - Z(i + 2 * dx, j) -
                Z(i - dx, j + dy) - Z(i + dx, j + dy) - Z(i, j + 2 * dy)) /
               6.0f;
    case 1:  // edge column, next to a corner
        return (2.0f * Z(i, j - dy) + 4.0f * (Z(i, j + dy) + Z(i + dx, j)) - Z(i, j + 2 * dy) -
                Z(i + dx, j - dy) - Z(i + dx, j + dy) - Z(i + 2 * dx, j)) /
               6.0f;
    case 6:  // edge row
        return (4.0f * (Z(i - 1, j) + Z(i + 1, j) + Z(i, j + dy)) - Z(i - 1, j + dy) -
                Z(i + 1, j + dy) - Z(i - 2, j) - Z(i + 2, j) - Z(i, j + 2 * dy)) /
               7.0f;
    case 2:  // edge column
        return (4.0f * (Z(i, j - 1) + Z(i, j + 1) + Z(i + dx, j)) - Z(i + dx, j - 1) -
                Z(i + dx, j + 1) - Z(i, j - 2) - Z(i, j + 2) - Z(i + 2 * dx, j)) /
               7.0f;
    case 4:  // diagonal neighbour of a corner
        return (8.0f * (Z(i + dx, j) + Z(i, j + dy)) + 4.0f * (Z(i, j - dy) + Z(i - dx, j)) -
                2.0f * Z(i + dx, j + dy) - Z(i + dx, j - dy) - Z(i - dx, j + dy) -
                Z(i + 2 * dx, j) - Z(i, j + 2 * dy)) /
               18.0f;
    case 7:  // second row
        return (8.0f * (Z(i - 1, j) + Z(i + 1, j) + Z(i, j + dy)) + 4.0f * Z(i, j - dy) -
                2.0f * (Z(i - 1, j + dy) + Z(i + 1, j + dy)) - Z(i - 1, j - dy) -
                Z(i + 1, j - dy) - Z(i - 2, j) - Z(i + 2, j) - Z(i, j + 2 * dy)) /
               19.0f;
    case 5:  // second column
        return (8.0f * (Z(i, j - 1) + Z(i, j + 1) + Z(i + dx, j)) + 4.0f * Z(i - dx, j) -
                2.0f * (Z(i + dx, j - 1) + Z(i + dx, j + 1)) - Z(i - dx, j - 1) -
                Z(i - dx, j + 1) - Z(i, j - 2) - Z(i, j + 2) - Z(i + 2 * dx, j)) /
               19.0f;
    default:  // not a ring node; never asked for
        return Z(i, j);
    }
}

// The 5 x 5 neighbourhood of an interior node: N(di, dj) is the node di
// columns and dj rows away, s the row stride.
struct Nbhd {
    const float* p;
    std::ptrdiff_t s;
    [[gnu::always_inline]] float operator()(int di, int dj) const { return p[di + dj * s]; }
};

[[gnu::always_inline]] inline Nbhd nbhd(const Grid& Z, int i, int j) { return {&Z(i, j), Z.nc}; }

// Biharmonic equation value of an interior node.
[[gnu::always_inline]] inline float interior_value(const Nbhd& N) {
    return (8.0f * (N(-1, 0) + N(1, 0) + N(0, -1) + N(0, 1)) -
            2.0f * (N(-1, -1) + N(1, -1) + N(-1, 1) + N(1, 1)) - N(-2, 0) - N(2, 0) - N(0, -2) - N(0, 2)) /
           20.0f;
}

// Off-node constraint equation of an interior node with quadrant code 1..4.
// The four neighbours a..d mirror with the quadrant: code 1 uses
// (i+1,j-1), (i,j-1), (i-1,j), (i-1,j+1); codes 2..4 reflect it in x, in x
// and y, and in y. Their offsets from the node, for a row stride, are worked
// out once per sweep (code 0 takes those of code 3, so that the pipelined
// sweep may evaluate the equation for any node without a branch).
struct Reflections {
    std::ptrdiff_t off[5][4];
    explicit Reflections(std::ptrdiff_t s) {
        constexpr int kx[5] = {-1, 1, -1, -1, 1};
        constexpr int ky[5] = {-1, 1, 1, -1, -1};
        for (int code = 0; code < 5; ++code) {
            const std::ptrdiff_t sx = kx[code], sy = ky[code];
            off[code][0] = sx - sy * s;
            off[code][1] = -sy * s;
            off[code][2] = -sx;
            off[code][3] = -sx + sy * s;
        }
    }
};

[[gnu::always_inline]] inline float constraint_value(const Nbhd& N, const std::ptrdiff_t* off, const float* c) {
    const float T = 0.25f * (N(-2, 0) + N(2, 0) + N(0, -2) + N(0, 2)) +
                    0.5f * (N(-1, -1) + N(1, -1) + N(-1, 1) + N(1, 1)) - (N(-1, 0) + N(1, 0) + N(0, -1) + N(0, 1));
    const float za = N.p[off[0]];
    const float zb = N.p[off[1]];
    const float zc = N.p[off[2]];
    const float zd = N.p[off[3]];
    return (c[0] * za + c[1] * zb + c[2] * zc + c[3] * zd + c[4] - T) * c[5];
}

// The largest recorded change of one row: magnitudes of 1e8 or more are not
// recorded, and a later node wins a tie. Rows are folded in storage order
// with the same rule, which gives what one running maximum over the whole
// sweep would.
struct RowChange {
    float eps = 0.0f;
    bool any = false;
    // A held node records nothing. Combined without branches, so that the
    // pipelined band steps can record every lane the same way.
    void record(float change, bool held = false) {
        bool take = !held;
        take &= std::fabs(change) < 1.0e8f;
        take &= std::fabs(change) >= std::fabs(eps);
        eps = take ? change : eps;
        any = any || take;
    }
};

// Relaxation of one node in its own equation: the free-edge equations on the
// two outer rings, the biharmonic or the constraint equation inside; nodes
// with a negative code are held. Only interior nodes record their change.
struct Relaxer {
    Grid Z;
    const std::int32_t* IQD;
    const float* B;
    int NC, NR;
    float W;
    Reflections refl;

    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC) + static_cast<std::size_t>(i - 1);
    }

    void ring(int i, int j) const {
        if (IQD[index(i, j)] < 0) return;
        float& z = Z(i, j);
        z = z + W * (ring_value(Z, i, j, NC, NR) - z);
    }

    [[gnu::always_inline]] void inside(int i, int j, RowChange& rc) const {
        const std::size_t k = index(i, j);
        const int code = IQD[k];
        if (code < 0) return;
        float& z = Z(i, j);
        const float old = z;
        const Nbhd N = nbhd(Z, i, j);
        const float zstar = code == 0 ? interior_value(N) : constraint_value(N, refl.off[code], &B[6 * k]);
        z = old + W * (zstar - old);
        rc.record(z - old);
    }

    void any(int i, int j, RowChange& rc) const {
        if (j <= 2 || j >= NR - 1 || i <= 2 || i >= NC - 1) ring(i, j);
        else inside(i, j, rc);
    }
};

// Rows relaxed together: each lags the one below it by two columns.
constexpr int kBand = 8;
constexpr int kLag = 2;

// One step of a band whose rows and columns all lie inside the outer rings:
// row j0 + r relaxes column t - kLag * r. The rows' updates are independent
// of each other within the step, so every value is read first, the updates
// computed side by side without branches (a node's constraint coefficients
// are finite whatever its code, so both equations are evaluated and the
// node's own one is taken; a held node keeps its value), and stored last.
[[gnu::always_inline]] inline void inner_step(const Relaxer& R, float* const* rows, int t, int j0,
                                              RowChange* rc) {
    float old[kBand], znew[kBand];
    int code[kBand];
#pragma GCC unroll 8
    for (int r = 0; r < kBand; ++r) {
        const int i = t - kLag * r;
        const Nbhd N{rows[r] + (i - 1), R.NC};
        const std::size_t k = R.index(i, j0 + r);
        code[r] = R.IQD[k];
        old[r] = N(0, 0);
        const float zi = interior_value(N);
        const float zc = constraint_value(N, R.refl.off[std::max(code[r], 0)], &R.B[6 * k]);
        const float zstar = code[r] == 0 ? zi : zc;
        znew[r] = old[r] + R.W * (zstar - old[r]);
    }
#pragma GCC unroll 8
    for (int r = 0; r < kBand; ++r) {
        const bool held = code[r] < 0;
        rows[r][t - kLag * r - 1] = held ? old[r] : znew[r];
        rc[r].record(znew[r] - old[r], held);
    }
}

// One Gauss-Seidel sweep with factor W in storage order (row by row, column
// by column, every update seeing the updates before it); returns the largest
// recorded change of an interior node.
//
// Each update is a long chain of dependent single-precision operations, and
// along a row every node waits for its left neighbour. A node (i, j) reads
// rows j - 1 and j + 1 only at columns i - 1 .. i + 1 and rows j - 2 and
// j + 2 only at column i, so row j + 1 may relax column i as soon as row j
// has relaxed column i + 1, and before row j relaxes column i + 2. Relaxing a
// band of rows with a lag of two columns per row therefore performs exactly
// the updates of the plain order, with the same operands, while the chains
// of the band's rows run side by side in the processor.
float sweep(const Grid& Z, const std::int32_t* IQD, const float* B, int NC, int NR, float W) {
    const Relaxer R{Z, IQD, B, NC, NR, W, Reflections(NC)};
    float EPS = 0.0f;
    RowChange rc[kBand];
    for (int j0 = 1; j0 <= NR; j0 += kBand) {
        const int rows = std::min(kBand, NR - j0 + 1);
        for (int r = 0; r < rows; ++r) rc[r] = RowChange{};
        // Every row of the band is inside the outer rings, and so is every
        // column of the lagged front between first and last.
        const bool inner_band = j0 >= 3 && j0 + rows - 1 <= NR - 2 && rows == kBand;
        // The band's rows, at column 1, for the inner steps.
        float* band_rows[kBand] = {};
        if (inner_band)
            for (int r = 0; r < kBand; ++r) band_rows[r] = &Z(1, j0 + r);
        const int first = 3 + kLag * (kBand - 1), last = NC - 2;
        const int span = NC + kLag * (rows - 1);
        for (int t = 1; t <= span; ++t) {
            if (inner_band && t >= first && t <= last) {
                inner_step(R, band_rows, t, j0, rc);
                continue;
            }
            for (int r = 0; r < rows; ++r) {
                const int i = t - kLag * r;
                if (i >= 1 && i <= NC) R.any(i, j0 + r, rc[r]);
            }
        }
        for (int r = 0; r < rows; ++r)
            if (rc[r].any && std::fabs(rc[r].eps) >= std::fabs(EPS)) EPS = rc[r].eps;
    }
    return EPS;
}

}  // namespace

void PLUGM(int N, std::span<float> Z, float DV) {
    if (N > static_cast<int>(Z.size())) N = static_cast<int>(Z.size());
    if (N < 1) return;
    auto z = [&](int k) -> float& { return Z[static_cast<std::size_t>(k - 1)]; };
    int IS = 1;
    while (IS <= N && z(IS) == DV) ++IS;
    if (IS > N) return;
    for (int I = 1; I < IS; ++I) z(I) = z(IS);
    while (IS < N) {
        while (IS < N && z(IS + 1) != DV) ++IS;
        if (IS >= N) break;
        int IE = IS + 1;
        while (IE <= N && z(IE) == DV) ++IE;
        if (IE > N) {
            for (int I = IS + 1; I <= N; ++I) z(I) = z(IS);
            return;
        }
        const float DZ = (z(IE) - z(IS)) / static_cast<float>(IE - IS);
        for (int I = IS + 1; I <= IE - 1; ++I) z(I) = z(I - 1) + DZ;
        IS = IE;
    }
}

void GRIDR(int NC, int NR, std::span<float> ZG, std::span<float> WZ, float DVAL, int& IERR) {
    IERR = 0;
    if (NC < 1 || NR < 1 || node_count(NC, NR) > ZG.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    const std::size_t NN = node_count(NC, NR);
    const Grid Z{ZG.data(), NC};
    constexpr int IW1[3] = {3, 7, 9};
    const int MXPASS = std::max(NC, NR) / 8;

    bool any_null = false;
    for (std::size_t k = 0; k < NN && !any_null; ++k) any_null = ZG[k] == DVAL;
    if (!any_null) return;

    // Windowed means on the sub-lattice of every fourth node from node 5:
    // a 3 x 3 pass, a 7 x 7 pass, then 9 x 9 passes until one assigns nothing
    // or MXPASS passes have run. A mean stored in a pass is seen by the later
    // windows of the same pass.
    if (NC >= 9 && NR >= 9) {
        int IPASS = 0;
        int IFLAG = 1;
        for (;;) {
            const int IW = IW1[IFLAG - 1];
            const int IHW = (IW - 1) / 2;
            int NASS = 0;
            for (int j = 5; j <= NR - IHW; j += 4) {
                for (int i = 5; i <= NC - IHW; i += 4) {
                    if (Z(i, j) != DVAL) continue;
                    float sum = 0.0f;
                    int n = 0;
                    for (int jj = j - IHW; jj <= j + IHW; ++jj)
                        for (int ii = i - IHW; ii <= i + IHW; ++ii)
                            if (Z(ii, jj) != DVAL) {
                                sum += Z(ii, jj);
                                ++n;
                            }
                    if (n > 0) {
                        Z(i, j) = sum / static_cast<float>(n);
                        ++NASS;
                    }
                }
            }
            ++IPASS;
            if (IPASS > MXPASS || (IFLAG == 3 && NASS == 0)) break;
            if (IFLAG < 3) ++IFLAG;
        }
    }

    // Straight lines along every fourth row, then along every column.
    for (int j = 5; j <= NR; j += 4)
        PLUGM(NC, ZG.subspan(static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC)), DVAL);
    std::vector<float> local;
    std::span<float> col = WZ;
    if (col.size() < static_cast<std::size_t>(NR)) {
        local.assign(static_cast<std::size_t>(NR), 0.0f);
        col = local;
    }
    for (int i = 1; i <= NC; ++i) {
        for (int j = 1; j <= NR; ++j) col[static_cast<std::size_t>(j - 1)] = Z(i, j);
        PLUGM(NR, col, DVAL);
        for (int j = 1; j <= NR; ++j) Z(i, j) = col[static_cast<std::size_t>(j - 1)];
    }

    // Whatever is left (columns without any value) takes the mean of the array.
    bool left = false;
    for (std::size_t k = 0; k < NN && !left; ++k) left = ZG[k] == DVAL;
    if (!left) return;
    float sum = 0.0f;
    std::size_t n = 0;
    for (std::size_t k = 0; k < NN; ++k)
        if (ZG[k] != DVAL) {
            sum += ZG[k];
            ++n;
        }
    if (n == 0) {
        IERR = -1010;
        return;
    }
    const float mean = sum / static_cast<float>(n);
    for (std::size_t k = 0; k < NN; ++k)
        if (ZG[k] == DVAL) ZG[k] = mean;
}

void CURVMN(MincContext& ctx, std::span<float> ZG, std::span<const std::int32_t> IQD,
            std::span<const float> B, int NC, int NR, float EPSMX, int NIM, float& EPS1, float& DN1,
            int& NI, float& W, int& IERR) {
    if (NC < 5 || NR < 5) return;
    const std::size_t NN = node_count(NC, NR);
    if (ZG.size() < NN || IQD.size() < NN || B.size() < 6 * NN) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    const Grid Z{ZG.data(), NC};

    NI = 0;
    EPS1 = 0.0f;
    W = 1.3f;
    const float EPSM = std::fabs(EPSMX);
    constexpr int NIMN = 5;
    constexpr int LMTC = 1;
    float DN = 1.0e20f;
    float EPSOLD = 1.0e32f;
    int LASTDEC = 10000;

    for (;;) {
        IERR = -1000;
        if (NI >= NIM) return;
        const float EPS = sweep(Z, IQD.data(), B.data(), NC, NR, W);
        if (NI == 0) EPS1 = std::fabs(EPS / W);
        ++NI;
        if (EPS == 0.0f) return;

        // A new smallest change resets the stall count; a change 50 % above
        // the smallest so far means divergence.
        const float aeps = std::fabs(EPS);
        if (aeps < EPSOLD) {
            EPSOLD = aeps;
            LASTDEC = NI;
        } else if (aeps > 1.5f * EPSOLD) {
            IERR = -1001;
            return;
        } else if (NI - LASTDEC > 5) {
            IERR = -1002;
            return;
        }

        DN1 = std::fabs(EPS / W);
        if (DN1 <= EPSM && NI >= NIMN) return;

        // Raise the factor while the changes shrink steadily; lower it on
        // every second growing sweep by 0.1 per 0.1 of growth beyond 0.911.
        const float DLAM = DN1 / DN;
        DN = DN1;
        if (DLAM <= 1.0f) {
            if (DLAM >= 0.8f && W < 1.6f) W = W + 0.1f;
        } else if (ctx.ICONV == LMTC) {
            W = W - 0.1f * std::trunc(10.0f * DLAM - 9.11f);
            if (W < 1.0f) W = 1.0f;
            ctx.ICONV = 0;
        } else {
            ++ctx.ICONV;
        }
    }
}

void CURVMN(MincContext& ctx, std::span<float> ZG, std::span<const std::int32_t> IQD,
            std::span<const float> B, int NC, int NR, float EPSMX, int NIM, float& EPS1, float& DN1,
            int& NI) {
    float W = 1.0f;
    int IERR = 0;
    CURVMN(ctx, ZG, IQD, B, NC, NR, EPSMX, NIM, EPS1, DN1, NI, W, IERR);
}
