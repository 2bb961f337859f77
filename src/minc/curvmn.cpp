// Null fill and minimum-curvature relaxation.
//
// The relaxation solves the finite-difference form of minimum curvature: the
// biharmonic operator in the interior, free-edge equations (zero curvature
// across the edge) on the two outer rings of rows and columns, fixed nodes
// held, and interior nodes with off-node data replaced by the constraint
// equation whose coefficients BWTS prepared. It sweeps Gauss-Seidel fashion in
// storage order with an over-relaxation factor that adapts to the ratio of
// successive largest changes. The sweep relaxes bands of rows with a lagged
// front, node by node or as 8-lane vectors (SSE2, or AVX2 where the processor
// has it); every form gives the same bytes.
#include "minc/curvmn.hpp"

// The 8-lane vector helpers below are always inlined into the sweep of their
// instruction set; the warning about passing such vectors to functions
// compiled without AVX concerns a calling convention that is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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

int first_inner_step() { return 3 + kLag * (kBand - 1); }

// A band of rows inside the outer rings one lane after the other (the
// reference form): the lagged front node by node where it meets the ring
// columns or the band is short, the steps between by inner_step.
struct ScalarBand {
    const Relaxer& R;
    [[gnu::always_inline]] void operator()(int j0, int rows, RowChange* rc) const {
        const int NC = R.NC;
        float* band_rows[kBand];
        for (int r = 0; r < rows; ++r) band_rows[r] = &R.Z(1, j0 + r);
        const int first = first_inner_step(), last = NC - 2;
        for (int t = 1; t <= NC + kLag * (rows - 1); ++t) {
            if (rows == kBand && t >= first && t <= last) {
                inner_step(R, band_rows, t, j0, rc);
                continue;
            }
            for (int r = 0; r < rows; ++r) {
                const int i = t - kLag * r;
                if (i >= 1 && i <= NC) R.any(i, j0 + r, rc[r]);
            }
        }
    }
};

// ---------------------------------------------------------------------------
// The band as a vector: lane r holds row j0 + r, VL lanes to a vector, kBand /
// VL vectors. Every lane performs the operations of the node-by-node form in
// the same order (the same equation templates, IEEE single-precision vector
// arithmetic without contraction, exact division); the choice of equation is
// a blend and a node that is held, or that lies outside the grid or the band,
// keeps its value by mask.
//
// The band's rows and the two rows below it are copied into a skewed buffer
// where lane q at position p holds node (p - kLag * q, j0 + q). In that frame
// the neighbour (di, dj) of every lane at step t sits at position
// t + di + kLag * dj, lane r + dj: one vector load at a fixed offset. The
// neighbours already relaxed in this sweep (positions before t) are never
// read back from memory; they are the results of the last four steps, held
// in registers, the rows above shifted in by one or two lanes from the two
// (final) rows above the band. A node's code and coefficients are laid out
// the same way once per relaxation. The steps where the front meets the
// two ring columns at either side also evaluate those columns' equations.

constexpr int kBelow = 2;       // rows below the band that its equations read
constexpr int kStride = 16;     // floats per buffer position (kBand + kBelow, padded)
static_assert(kBand + kBelow <= kStride);

// A band step's codes and constraint coefficients, lane by lane; lanes off
// the grid or below a short band have code -1.
struct alignas(32) StepCoef {
    float c[6][kBand];
    std::int32_t code[kBand];
};

// Codes and coefficients of the inner bands in the skewed order, built once
// for all sweeps of a relaxation when they take no more than kCoefCache
// steps (28 MB), else band by band as each is reached.
constexpr std::size_t kCoefCache = std::size_t{1} << 17;

struct VecWork {
    std::vector<float> buf;  // the skewed band
    std::vector<StepCoef> coef;  // all inner bands, or the current one
    bool cached = false;
    int span = 0;  // steps of a band
};

void fill_coef(const Relaxer& R, int j0, int rows, StepCoef* out, int span) {
    for (int t = 1; t <= span; ++t)
        for (int r = 0; r < kBand; ++r) {
            StepCoef& s = out[t - 1];
            const int i = t - kLag * r;
            if (r >= rows || i < 1 || i > R.NC) {
                s.code[r] = -1;
                for (int m = 0; m < 6; ++m) s.c[m][r] = 0.0f;
                continue;
            }
            const std::size_t k = R.index(i, j0 + r);
            s.code[r] = R.IQD[k];
            for (int m = 0; m < 6; ++m) s.c[m][r] = R.B[6 * k + static_cast<std::size_t>(m)];
        }
}

void prepare_vec_work(VecWork& w, const Relaxer& R) {
    const int NC = R.NC, NR = R.NR;
    w.buf.assign(static_cast<std::size_t>(NC + kLag * (kBand + kBelow) + 8) * kStride, 0.0f);
    w.span = NC + kLag * (kBand - 1);
    const std::size_t bands = static_cast<std::size_t>((NR - 4 + kBand - 1) / kBand);
    const std::size_t steps = bands * static_cast<std::size_t>(w.span);
    w.cached = steps <= kCoefCache;
    w.coef.resize(w.cached ? steps : static_cast<std::size_t>(w.span));
    if (!w.cached) return;
    StepCoef* out = w.coef.data();
    for (int j0 = 3; j0 <= NR - 2; j0 += kBand, out += w.span)
        fill_coef(R, j0, std::min(kBand, NR - 1 - j0), out, w.span);
}

template <int VL>
struct VecTypes;
template <>
struct VecTypes<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef float Fu __attribute__((vector_size(16), aligned(4), may_alias));
    typedef std::int32_t Iu __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct VecTypes<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef std::int32_t I __attribute__((vector_size(32)));
    typedef float Fu __attribute__((vector_size(32), aligned(4), may_alias));
    typedef std::int32_t Iu __attribute__((vector_size(32), aligned(4), may_alias));
};

template <int VL>
struct VecBand {
    using F = typename VecTypes<VL>::F;
    using I = typename VecTypes<VL>::I;
    static constexpr int NV = kBand / VL;
    static_assert(NV * VL == kBand);

    const Relaxer& R;
    VecWork& w;

    // Unaligned loads and stores as vector values (a copy through memcpy may
    // be staged on the stack in pieces).
    using Fu = typename VecTypes<VL>::Fu;
    using Iu = typename VecTypes<VL>::Iu;
    [[gnu::always_inline]] static F load(const float* p) { return *reinterpret_cast<const Fu*>(p); }
    [[gnu::always_inline]] static I loadi(const std::int32_t* p) { return *reinterpret_cast<const Iu*>(p); }
    [[gnu::always_inline]] static void store(float* p, const F& v) { *reinterpret_cast<Fu*>(p) = v; }
    [[gnu::always_inline]] static F splat(float x) { return F{} + x; }
    [[gnu::always_inline]] static F fabs(const F& x) { return (F)((I)x & 0x7fffffff); }
    // Lanes of a and b picked by m (lane l takes a[m[l]], or b[m[l] - VL]
    // from VL up): the compiler's two-vector shuffle where it has one, lane
    // by lane otherwise (the same values either way).
    [[gnu::always_inline]] static F pick(const F& a, const F& b, const I& m) {
#if defined(__clang__)
        F r;
        for (int l = 0; l < VL; ++l) r[l] = m[l] < VL ? a[m[l]] : b[m[l] - VL];
        return r;
#else
        return __builtin_shuffle(a, b, m);
#endif
    }
    // Lanes moved up by one (lane r takes lane r - 1); lane 0 takes g.
    [[gnu::always_inline]] static void shift_in(const F (&x)[NV], float g, F (&out)[NV]) {
        I m;
        m[0] = 2 * VL - 1;
        for (int l = 1; l < VL; ++l) m[l] = l - 1;
#pragma GCC unroll 4
        for (int k = NV - 1; k >= 0; --k) out[k] = pick(x[k], k ? x[k - 1] : splat(g), m);
    }

    // Transpose of VL vectors: v[a][b] becomes v[b][a]. Each stage swaps
    // the off-diagonal blocks of size b within pairs of rows b apart.
    [[gnu::always_inline]] static void transpose(F (&v)[VL]) {
#pragma GCC unroll 4
        for (int b = 1; b < VL; b *= 2) {
            I lo, hi;
            for (int l = 0; l < VL; ++l) {
                lo[l] = (l & b) ? VL + l - b : l;
                hi[l] = (l & b) ? VL + l : l + b;
            }
#pragma GCC unroll 8
            for (int i = 0; i < VL; ++i)
                if (!(i & b)) {
                    const F a = v[i], c = v[i + b];
                    v[i] = pick(a, c, lo);
                    v[i + b] = pick(a, c, hi);
                }
        }
    }

    float* at(int p, int lane) const { return w.buf.data() + static_cast<std::ptrdiff_t>(p) * kStride + lane; }

    // The band's rows and the two below into the skewed buffer, positions 1
    // to the last step: a full band VL rows at a time as VL x VL blocks (rows
    // read past their ends stay inside the grid and land in lanes whose
    // positions are off the grid).
    [[gnu::always_inline]] void copy_in(int j0, int rows) const {
        const int NC = R.NC;
        int q0 = 0;
        if (rows == kBand) {
            for (int k = 0; k < NV; ++k)
                for (int p0 = 1; p0 <= w.span; p0 += VL) {
                    F v[VL];
                    for (int l = 0; l < VL; ++l) {
                        const int q = k * VL + l;
                        v[l] = load(&R.Z(1, j0 + q) + (p0 - kLag * q - 1));
                    }
                    transpose(v);
                    for (int m = 0; m < VL; ++m) store(at(p0 + m, k * VL), v[m]);
                }
            q0 = kBand;
        }
        for (int q = q0; q < rows + kBelow; ++q) {
            const float* zr = &R.Z(1, j0 + q);
            for (int i = 1; i <= NC; ++i) *at(i + kLag * q, q) = zr[i - 1];
        }
    }

    // The band's rows back to the grid: VL x VL blocks where every lane's
    // columns lie on the grid, node by node at the ends.
    [[gnu::always_inline]] void copy_out(int j0, int rows) const {
        const int NC = R.NC;
        for (int k = 0; k < NV && rows == kBand; ++k) {
            const int lo = 1 + kLag * (k * VL + VL - 1);  // first position all lanes on the grid
            const int hi = NC + kLag * k * VL - (VL - 1);  // last first-position of a full block
            int p0 = lo;
            for (; p0 <= hi; p0 += VL) {
                F v[VL];
                for (int m = 0; m < VL; ++m) v[m] = load(at(p0 + m, k * VL));
                transpose(v);
                for (int l = 0; l < VL; ++l) {
                    const int q = k * VL + l;
                    store(&R.Z(1, j0 + q) + (p0 - kLag * q - 1), v[l]);
                }
            }
            // The columns before lo and from p0 on, lane by lane.
            for (int l = 0; l < VL; ++l) {
                const int q = k * VL + l;
                float* zr = &R.Z(1, j0 + q);
                for (int i = 1; i < lo - kLag * q; ++i) zr[i - 1] = *at(i + kLag * q, q);
                for (int i = std::max(1, p0 - kLag * q); i <= NC; ++i) zr[i - 1] = *at(i + kLag * q, q);
            }
        }
        if (rows == kBand) return;
        for (int r = 0; r < rows; ++r) {
            float* zr = &R.Z(1, j0 + r);
            for (int i = 1; i <= NC; ++i) zr[i - 1] = *at(i + kLag * r, r);
        }
    }

    // The neighbourhood of the lanes k*VL .. k*VL+VL-1 at one step.
    struct Nb {
        F c, m10, p10, m20, p20, m01, p01, m11, p11, mm1, pm1, m02, p02;
        // N(di, dj); every call has constant arguments and folds away.
        [[gnu::always_inline]] const F& operator()(int di, int dj) const {
            if (dj == 0) return di == 0 ? c : di == -1 ? m10 : di == 1 ? p10 : di == -2 ? m20 : p20;
            if (dj == -1) return di == 0 ? m01 : di == -1 ? mm1 : pm1;
            if (dj == 1) return di == 0 ? p01 : di == -1 ? m11 : p11;
            return dj == -2 ? m02 : p02;
        }
    };

    // The registers carried from step to step: n1, n2 the results of the
    // last two steps; s1..s3 the results of the last three shifted in by one
    // lane; ss4 that of the fourth last shifted in by two; the lanes' largest
    // recorded changes.
    struct State {
        F n1[NV], n2[NV], s1[NV], s2[NV], s3[NV], ss4[NV];
        F eps[NV];
        I any[NV];
    };

    // One step; Edge when the front may meet the ring columns or leave the grid.
    template <bool Edge>
    [[gnu::always_inline]] static void step(State& S, float* buf, const StepCoef& cs, int t, const float* up1,
                                            const float* up2, int NC, const F& W) {
        auto at = [&](int p, int lane) { return buf + static_cast<std::ptrdiff_t>(p) * kStride + lane; };
        // The rows above: lane -1 at position p is node (p + 2, j0 - 1),
        // lane -2 node (p + 4, j0 - 2); off the grid they are never used.
        auto g1 = [&](int p) { return !Edge || (p + 2 >= 1 && p + 2 <= NC) ? up1[p] : 0.0f; };
        auto g2 = [&](int p) { return !Edge || (p + 4 >= 1 && p + 4 <= NC) ? up2[p] : 0.0f; };
        F nt[NV];
#pragma GCC unroll 4
        for (int k = 0; k < NV; ++k) {
            const int o = k * VL;
            Nb N;
            N.c = load(at(t, o));
            N.p10 = load(at(t + 1, o));
            N.p20 = load(at(t + 2, o));
            N.p01 = load(at(t + 2, o + 1));
            N.m11 = load(at(t + 1, o + 1));
            N.p11 = load(at(t + 3, o + 1));
            N.p02 = load(at(t + 4, o + 2));
            N.m10 = S.n1[k];
            N.m20 = S.n2[k];
            N.pm1 = S.s1[k];
            N.m01 = S.s2[k];
            N.mm1 = S.s3[k];
            N.m02 = S.ss4[k];
            const I code = loadi(cs.code + o);
            // The coefficients, read where the equation uses them (a local
            // copy of all six may become a block copy through the stack).
            struct {
                const float* p;
                [[gnu::always_inline]] F operator[](int m) const { return load(p + m * kBand); }
            } c{cs.c[0] + o};
            // Mirrored neighbours of the constraint (codes 1..4; code 0 and
            // held nodes take those of code 3, as inner_step does).
            const I sx = (code == 1) | (code == 4);  // x step +1
            const I sy = (code == 1) | (code == 2);  // y step +1
            const F za = sy ? (sx ? N.pm1 : N.mm1) : (sx ? N.p11 : N.m11);
            const F zb = sy ? N.m01 : N.p01;
            const F zc = sx ? N.m10 : N.p10;
            const F zd = sy ? (sx ? N.m11 : N.p11) : (sx ? N.mm1 : N.pm1);
            const F zi = interior_value(N);
            const F zk = constraint_equation(N, za, zb, zc, zd, c);
            F zstar = code == 0 ? zi : zk;
            I inside = code == code;
            if constexpr (Edge) {
                I col = I{} + t;
                for (int l = 0; l < VL; ++l) col[l] -= kLag * (o + l);
                inside = (col >= 3) & (col <= NC - 2);
                const I left = col <= 2;
                // The ring columns' equations, mirrored on the right.
                Nb M;
                M.c = N.c;
                M.m01 = N.m01;
                M.p01 = N.p01;
                M.m02 = N.m02;
                M.p02 = N.p02;
                M.p10 = left ? N.p10 : N.m10;
                M.m10 = left ? N.m10 : N.p10;
                M.p20 = left ? N.p20 : N.m20;
                M.m20 = left ? N.m20 : N.p20;
                M.pm1 = left ? N.pm1 : N.mm1;
                M.mm1 = left ? N.mm1 : N.pm1;
                M.p11 = left ? N.p11 : N.m11;
                M.m11 = left ? N.m11 : N.p11;
                const F e1 = edge_column_value(M);
                const F e2 = second_column_value(M);
                const I edge1 = (col == 1) | (col == NC);
                zstar = inside ? zstar : edge1 ? e1 : e2;
            }
            const F old = N.c;
            const F znew = old + W * (zstar - old);
            const I held = code < 0;
            nt[k] = held ? old : znew;
            store(at(t, o), nt[k]);
            // RowChange::record, lane by lane; only the interior records.
            const F change = znew - old;
            const F e = S.eps[k];
            const I take = ~held & inside & (fabs(change) < 1.0e8f) & (fabs(change) >= fabs(e));
            S.eps[k] = take ? change : e;
            S.any[k] |= take;
        }
        shift_in(S.s3, g2(t - 3), S.ss4);
        for (int k = 0; k < NV; ++k) {
            S.s3[k] = S.s2[k];
            S.s2[k] = S.s1[k];
            S.n2[k] = S.n1[k];
            S.n1[k] = nt[k];
        }
        shift_in(nt, g1(t), S.s1);
    }

    [[gnu::always_inline]] void operator()(int j0, int rows, RowChange* rc) {
        const int NC = R.NC;
        float* const buf = w.buf.data();
        copy_in(j0, rows);
        const StepCoef* coef = w.coef.data();
        if (w.cached) coef += static_cast<std::size_t>((j0 - 3) / kBand) * static_cast<std::size_t>(w.span);
        else fill_coef(R, j0, rows, w.coef.data(), w.span);
        const float* up1 = &R.Z(1, j0 - 1) - 1 + kLag;
        const float* up2 = &R.Z(1, j0 - 2) - 1 + 2 * kLag;

        // Before the first step every register lane is off the grid but the
        // rows above, shifted in.
        State S;
        F zero[NV];
        for (int k = 0; k < NV; ++k) {
            zero[k] = F{};
            S.n1[k] = S.n2[k] = S.eps[k] = F{};
            S.any[k] = I{};
        }
        auto g1 = [&](int p) { return p + 2 >= 1 ? up1[p] : 0.0f; };
        shift_in(zero, g1(0), S.s1);
        shift_in(zero, g1(-1), S.s2);
        shift_in(zero, g1(-2), S.s3);
        F s4[NV];
        shift_in(zero, g1(-3), s4);
        shift_in(s4, up2[-3], S.ss4);

        const F W = splat(R.W);
        const int first = first_inner_step(), last = NC - 2, span = w.span;
        if (first <= last && rows == kBand) {
            for (int t = 1; t < first; ++t) step<true>(S, buf, coef[t - 1], t, up1, up2, NC, W);
            for (int t = first; t <= last; ++t) step<false>(S, buf, coef[t - 1], t, up1, up2, NC, W);
            for (int t = last + 1; t <= span; ++t) step<true>(S, buf, coef[t - 1], t, up1, up2, NC, W);
        } else {
            for (int t = 1; t <= span; ++t) step<true>(S, buf, coef[t - 1], t, up1, up2, NC, W);
        }

        for (int r = 0; r < rows; ++r) {
            rc[r].eps = S.eps[r / VL][r % VL];
            rc[r].any = S.any[r / VL][r % VL] != 0;
        }
        copy_out(j0, rows);
    }
};

float sweep_scalar(const Relaxer& R) {
    ScalarBand inner{R};
    return sweep_bands(R, inner);
}

float sweep_sse2(const Relaxer& R, VecWork& w) {
    VecBand<4> inner{R, w};
    return sweep_bands(R, inner);
}

__attribute__((target("avx2"))) float sweep_avx2(const Relaxer& R, VecWork& w) {
    VecBand<8> inner{R, w};
    return sweep_bands(R, inner);
}

}  // namespace

// ------------------------------------------------------------ sweep kernel ---

namespace {

std::atomic<int> forced_kernel{-1};

SweepKernel kernel_from_env() {
    const char* e = std::getenv("IPS_MINC_SWEEP");
    if (e == nullptr) return SweepKernel::Auto;
    const std::string s = e;
    if (s == "scalar") return SweepKernel::Scalar;
    if (s == "sse2") return SweepKernel::Sse2;
    if (s == "avx2") return SweepKernel::Avx2;
    return SweepKernel::Auto;
}

}  // namespace

bool sweep_kernel_available(SweepKernel k) {
    if (k == SweepKernel::Avx2) return __builtin_cpu_supports("avx2");
    return true;
}

void set_sweep_kernel(SweepKernel k) { forced_kernel.store(static_cast<int>(k)); }

SweepKernel sweep_kernel() {
    int f = forced_kernel.load();
    SweepKernel k = f >= 0 ? static_cast<SweepKernel>(f) : kernel_from_env();
    if (k != SweepKernel::Auto && sweep_kernel_available(k)) return k;
    return sweep_kernel_available(SweepKernel::Avx2) ? SweepKernel::Avx2 : SweepKernel::Sse2;
}

const char* sweep_kernel_name(SweepKernel k) {
    switch (k) {
    case SweepKernel::Scalar: return "scalar";
    case SweepKernel::Sse2: return "sse2";
    case SweepKernel::Avx2: return "avx2";
    default: return "auto";
    }
}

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
    const Relaxer R{Z, IQD.data(), B.data(), NC, NR, 0.0f, Reflections(NC)};
    const SweepKernel kernel = sweep_kernel();
    // The vector sweeps' work arrays are kept from one relaxation to the
    // next (the gridder relaxes block after block of one size), unless large.
    thread_local VecWork work;
    struct Release {
        VecWork& w;
        ~Release() {
            if (w.coef.size() * sizeof(StepCoef) + w.buf.size() * sizeof(float) > (std::size_t{8} << 20)) w = VecWork{};
        }
    } release{work};
    if (kernel != SweepKernel::Scalar) prepare_vec_work(work, R);
    auto sweep = [&](float w) {
        Relaxer Rw = R;
        Rw.W = w;
        switch (kernel) {
        case SweepKernel::Avx2: return sweep_avx2(Rw, work);
        case SweepKernel::Sse2: return sweep_sse2(Rw, work);
        default: return sweep_scalar(Rw);
        }
    };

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
        const float EPS = sweep(W);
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
