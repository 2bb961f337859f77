// Private to the relaxation solver (curvmn.cpp, curvmn_vector.cpp): the
// node equations, written once as templates for a float or a vector of floats,
// the node-by-node relaxer, the band driver of a sweep, and the work arrays and
// entry points of the vector sweeps.
//
// Everything here is inlined into the sweeps of both files (the templates and
// the [[gnu::always_inline]] helpers are what makes the vector sweeps fast:
// keep them in this header, not out of line).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace curvmn_sweep {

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

inline AxisClass axis_class(int k, int n) {
    if (k == 1) return {0, 1};
    if (k == n) return {0, -1};
    if (k == 2) return {1, 1};
    if (k == n - 1) return {1, -1};
    return {2, 1};
}

// The equations of the edge column and the second column for a row inside
// the outer rings, written with M(a, b) = node (i + a * dx, j + b), dx the
// inward step; shared by the node-by-node and the vector sweeps.
template <class M>
[[gnu::always_inline]] inline auto edge_column_value(const M& Z) {
    return (4.0f * (Z(0, -1) + Z(0, 1) + Z(1, 0)) - Z(1, -1) - Z(1, 1) - Z(0, -2) - Z(0, 2) - Z(2, 0)) / 7.0f;
}

template <class M>
[[gnu::always_inline]] inline auto second_column_value(const M& Z) {
    return (8.0f * (Z(0, -1) + Z(0, 1) + Z(1, 0)) + 4.0f * Z(-1, 0) - 2.0f * (Z(1, -1) + Z(1, 1)) - Z(-1, -1) -
            Z(-1, 1) - Z(0, -2) - Z(0, 2) - Z(2, 0)) /
           19.0f;
}

// Equation value of a node in the two outer rings. The equations are written
// for the lower-left corner region and reflected through the inward steps
// dx, dy; the rows/columns exchange gives the cases with the roles swapped.
inline float ring_value(const Grid& Z, int i, int j, int NC, int NR) {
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
        return edge_column_value([&](int a, int b) { return Z(i + a * dx, j + b); });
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
        return second_column_value([&](int a, int b) { return Z(i + a * dx, j + b); });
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

// Biharmonic equation value of an interior node. The equations are written
// once for any neighbourhood whose N(di, dj) gives a float or a vector of
// floats, so that every lane of the vector sweep performs the very operations
// of the node-by-node sweep, in the same order.
template <class Nb>
[[gnu::always_inline]] inline auto interior_value(const Nb& N) {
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

// The constraint equation given the four mirrored neighbours za..zd and the
// node's six coefficients c[0..5].
template <class Nb, class T, class C>
[[gnu::always_inline]] inline T constraint_equation(const Nb& N, const T& za, const T& zb, const T& zc, const T& zd, const C& c) {
    const T t = 0.25f * (N(-2, 0) + N(2, 0) + N(0, -2) + N(0, 2)) +
                0.5f * (N(-1, -1) + N(1, -1) + N(-1, 1) + N(1, 1)) - (N(-1, 0) + N(1, 0) + N(0, -1) + N(0, 1));
    return (c[0] * za + c[1] * zb + c[2] * zc + c[3] * zd + c[4] - t) * c[5];
}

[[gnu::always_inline]] inline float constraint_value(const Nbhd& N, const std::ptrdiff_t* off, const float* c) {
    return constraint_equation(N, N.p[off[0]], N.p[off[1]], N.p[off[2]], N.p[off[3]], c);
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
// of the band's rows run side by side in the processor. Any division of the
// rows into bands gives the same result: here the two outer rows at each
// end make a band of their own and the rows between them bands of kBand
// (the last one shorter), which Inner(j0, rows, rc) relaxes.
template <class Inner>
[[gnu::always_inline]] inline float sweep_bands(const Relaxer& R, Inner& inner) {
    const int NC = R.NC, NR = R.NR;
    float EPS = 0.0f;
    RowChange rc[kBand];
    int j0 = 1;
    while (j0 <= NR) {
        const bool edge = j0 <= 2 || j0 >= NR - 1;
        const int rows = edge ? std::min(2, NR - j0 + 1) : std::min(kBand, NR - 1 - j0);
        for (int r = 0; r < rows; ++r) rc[r] = RowChange{};
        if (edge) {
            for (int t = 1; t <= NC + kLag * (rows - 1); ++t)
                for (int r = 0; r < rows; ++r) {
                    const int i = t - kLag * r;
                    if (i >= 1 && i <= NC) R.any(i, j0 + r, rc[r]);
                }
        } else {
            inner(j0, rows, rc);
        }
        for (int r = 0; r < rows; ++r)
            if (rc[r].any && std::fabs(rc[r].eps) >= std::fabs(EPS)) EPS = rc[r].eps;
        j0 += rows;
    }
    return EPS;
}

inline int first_inner_step() { return 3 + kLag * (kBand - 1); }

// A band step's codes and constraint coefficients, lane by lane; lanes off
// the grid or below a short band have code -1.
struct alignas(32) StepCoef {
    float c[6][kBand];
    std::int32_t code[kBand];
};

struct VecWork {
    std::vector<float> buf;  // the skewed band
    std::vector<StepCoef> coef;  // all inner bands, or the current one
    bool cached = false;
    int span = 0;  // steps of a band
};

// The vector sweeps (curvmn_vector.cpp): prepare_vec_work lays out the work
// arrays for a relaxation; each sweep returns the largest recorded change, as
// sweep_bands does.
void prepare_vec_work(VecWork& w, const Relaxer& R);
float sweep_sse2(const Relaxer& R, VecWork& w);
__attribute__((target("avx2"))) float sweep_avx2(const Relaxer& R, VecWork& w);

}  // namespace curvmn_sweep
