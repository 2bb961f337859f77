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

// Biharmonic equation value of an interior node.
inline float interior_value(const Grid& Z, int i, int j) {
    return (8.0f * (Z(i - 1, j) + Z(i + 1, j) + Z(i, j - 1) + Z(i, j + 1)) -
            2.0f * (Z(i - 1, j - 1) + Z(i + 1, j - 1) + Z(i - 1, j + 1) + Z(i + 1, j + 1)) -
            Z(i - 2, j) - Z(i + 2, j) - Z(i, j - 2) - Z(i, j + 2)) /
           20.0f;
}

// Off-node constraint equation of an interior node with quadrant code 1..4.
// The four neighbours a..d mirror with the quadrant: code 1 uses
// (i+1,j-1), (i,j-1), (i-1,j), (i-1,j+1); codes 2..4 reflect it in x, in x
// and y, and in y.
inline float constraint_value(const Grid& Z, int i, int j, int code, const float* c) {
    const int sx = (code == 1 || code == 4) ? 1 : -1;
    const int sy = (code == 1 || code == 2) ? 1 : -1;
    const float T = 0.25f * (Z(i - 2, j) + Z(i + 2, j) + Z(i, j - 2) + Z(i, j + 2)) +
                    0.5f * (Z(i - 1, j - 1) + Z(i + 1, j - 1) + Z(i - 1, j + 1) + Z(i + 1, j + 1)) -
                    (Z(i - 1, j) + Z(i + 1, j) + Z(i, j - 1) + Z(i, j + 1));
    const float za = Z(i + sx, j - sy);
    const float zb = Z(i, j - sy);
    const float zc = Z(i - sx, j);
    const float zd = Z(i - sx, j + sy);
    return (c[0] * za + c[1] * zb + c[2] * zc + c[3] * zd + c[4] - T) * c[5];
}

// One Gauss-Seidel sweep with factor W; returns the largest recorded change
// of an interior node (magnitudes of 1e8 or more are not recorded; a later
// node wins a tie).
float sweep(const Grid& Z, const std::int32_t* IQD, const float* B, int NC, int NR, float W) {
    float EPS = 0.0f;
    auto relax_ring = [&](int i, int j) {
        const std::size_t k = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC) +
                              static_cast<std::size_t>(i - 1);
        if (IQD[k] < 0) return;
        float& z = Z(i, j);
        z = z + W * (ring_value(Z, i, j, NC, NR) - z);
    };
    for (int j = 1; j <= NR; ++j) {
        if (j <= 2 || j >= NR - 1) {
            for (int i = 1; i <= NC; ++i) relax_ring(i, j);
            continue;
        }
        relax_ring(1, j);
        relax_ring(2, j);
        const std::size_t row = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC);
        for (int i = 3; i <= NC - 2; ++i) {
            const std::size_t k = row + static_cast<std::size_t>(i - 1);
            const int code = IQD[k];
            if (code < 0) continue;
            float& z = Z(i, j);
            const float old = z;
            const float zstar = code == 0 ? interior_value(Z, i, j)
                                          : constraint_value(Z, i, j, code, &B[6 * k]);
            z = old + W * (zstar - old);
            const float change = z - old;
            if (std::fabs(change) < 1.0e8f && std::fabs(change) >= std::fabs(EPS)) EPS = change;
        }
        relax_ring(NC - 1, j);
        relax_ring(NC, j);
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
