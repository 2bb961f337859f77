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
// has it); every form gives the same bytes. The equations and the band
// driver are in curvmn_sweep.hpp, the vector sweeps in curvmn_vector.cpp; this
// file holds the node-by-node sweep, the choice of sweep, the null fill and
// the iteration.
#include "minc/curvmn.hpp"
#include "minc/curvmn_hooks.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/curvmn_sweep.hpp"

using namespace curvmn_sweep;

namespace {

std::size_t node_count(int NC, int NR) {
    return static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);
}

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

float sweep_scalar(const Relaxer& R) {
    ScalarBand inner{R};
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

SweepKernel set_sweep_kernel_for_testing(SweepKernel k) {
    const int earlier = forced_kernel.exchange(k == SweepKernel::Auto ? -1 : static_cast<int>(k));
    return earlier < 0 ? SweepKernel::Auto : static_cast<SweepKernel>(earlier);
}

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
