// The vector sweeps of the relaxation solver: a band of rows relaxed as
// 4-lane (SSE2) or 8-lane (AVX2) vectors, with the node equations of
// curvmn_sweep.hpp.
//
// The 8-lane vector helpers below, and the equation templates they call, are
// always inlined into the sweep of their instruction set; the warning about
// passing such vectors to functions compiled without AVX concerns a calling
// convention that is never used (it is silenced before the header, whose
// templates the vector sweeps instantiate).
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "minc/curvmn_sweep.hpp"

namespace curvmn_sweep {

namespace {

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

// Codes and coefficients of the inner bands in the skewed order, built once
// for all sweeps of a relaxation when they take no more than kCoefCache
// steps (28 MB), else band by band as each is reached.
constexpr std::size_t kCoefCache = std::size_t{1} << 17;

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

}  // namespace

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

namespace {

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

}  // namespace

float sweep_sse2(const Relaxer& R, VecWork& w) {
    VecBand<4> inner{R, w};
    return sweep_bands(R, inner);
}

__attribute__((target("avx2"))) float sweep_avx2(const Relaxer& R, VecWork& w) {
    VecBand<8> inner{R, w};
    return sweep_bands(R, inner);
}

}  // namespace curvmn_sweep
