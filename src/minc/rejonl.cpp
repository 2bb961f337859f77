// The regional grid: every data point of every block is assigned to a coarse
// grid of MDEL fine cells per node (the smallest MDEL >= 4 that keeps it
// within the work area), the coarse grid is filled and relaxed for 30 sweeps.
// It only has to supply start values, so blocks solved separately agree on
// the long wavelengths and converge quickly.
#include "minc/rejonl.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "minc/assign.hpp"
#include "minc/context.hpp"
#include "minc/curvmn.hpp"

namespace {

constexpr int MAXPTS_RECORD = 900;  // points in one data-block record

// Reads the head of data-block record `rec` and its first 3*NP point words.
// Returns 0, -1004 for an unusable count, or minc_status::IO_FAIL for a
// record that cannot be reached or read in full: on the work file a seek
// always arrives, so one that does not is an error, never the chain's end.
int read_record(int fd, std::int64_t rec, int IRLEN, std::span<float> XYZ, int NPB3,
                std::int32_t& NEXT, std::int32_t& NP) {
    const std::int64_t pos = (rec - 1) * static_cast<std::int64_t>(IRLEN) * 4;
    if (plat::seek_handle(fd, pos, plat::Whence::Start) != pos) return minc_status::IO_FAIL;
    std::int32_t head[2];
    if (!plat::read_exact(fd, head, sizeof head)) return minc_status::IO_FAIL;
    NEXT = head[0];
    NP = head[1];
    if (NP > MAXPTS_RECORD || NP < 0 || 3 * NP > NPB3) return -1004;
    const std::size_t words = 3 * static_cast<std::size_t>(NP);
    if (words > 0 && !plat::read_exact(fd, XYZ.data(), words * sizeof(float)))
        return minc_status::IO_FAIL;
    return 0;
}

}  // namespace

void REJONL(MincContext& ctx, float /*XO*/, float /*YO*/, float /*DEL*/, int /*IGLOG*/,
            std::span<float> XYZ, int NPB3, int& IERR) {
    IERR = 0;
    const int nmax = ctx.nmax();
    std::span<float> ZG = ctx.ZG();
    std::span<std::int32_t> IQD = ctx.IQD();
    std::span<float> B = ctx.B();
    std::fill(ZG.begin(), ZG.end(), 0.0f);
    std::fill(IQD.begin(), IQD.end(), 0);
    std::fill(B.begin(), B.end(), 0.0f);

    const int NC = ctx.GPARM.NC, NR = ctx.GPARM.NR;
    const int NSEC = ctx.GPARM.NSEC, NTIER = ctx.GPARM.NTIER, LAP = ctx.GPARM.LAP;
    const float DVAL = ctx.GPARM.DVAL;
    if (NC < 1 || NR < 1 || NSEC < 1 || NTIER < 1 || NPB3 < 0 ||
        static_cast<std::size_t>(NPB3) > XYZ.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }

    // Size: the whole tiled area in fine cells, MDEL grown until the regional
    // grid (two regional cells of margin before, more than three after) fits.
    const std::int64_t MGU = static_cast<std::int64_t>(NC - LAP) * (NSEC - 1) + NC - 1;
    const std::int64_t NGU = static_cast<std::int64_t>(NR - LAP) * (NTIER - 1) + NR - 1;
    if (MGU < 0 || NGU < 0) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    std::int64_t MDEL = 4, MC = 0, MR = 0;
    for (;; ++MDEL) {
        MC = MGU / MDEL + 7;
        MR = NGU / MDEL + 7;
        if (MC * MR <= nmax) break;
    }
    auto& R = ctx.RGNL;
    R.MDEL = static_cast<int>(MDEL);
    R.MC = static_cast<int>(MC);
    R.MR = static_cast<int>(MR);
    const std::size_t nodes = static_cast<std::size_t>(MC * MR);
    std::span<float> RG = ctx.RG().first(nodes);
    std::fill(RG.begin(), RG.end(), DVAL);

    // Every chain of every block, in tier and section order. The earlier
    // edition takes from each block only the points of its own stride (not
    // those it shares with the next section or tier), so a point counts once.
    const float rdel = static_cast<float>(MDEL);
    const int fd = ctx.IODEV.LURAND.fd();
    const int MAXREC = ctx.FMT.MAXREC;
    const int IRLEN = ctx.IORECL.IRLEN;
    for (int J = 1; J <= NTIER; ++J) {
        for (int I = 1; I <= NSEC; ++I) {
            const float xlim = static_cast<float>(I * (NC - LAP));
            const float ylim = static_cast<float>(J * (NR - LAP));
            std::int64_t rec = static_cast<std::int64_t>(J - 1) * NSEC + I;
            // A sound chain visits each record at most once.
            for (std::int64_t steps = 0;; ++steps) {
                if (rec < 1 || rec > MAXREC || steps >= MAXREC) {
                    IERR = -1003;
                    return;
                }
                std::int32_t NEXT = 0, NP = 0;
                const int st = read_record(fd, rec, IRLEN, XYZ, NPB3, NEXT, NP);
                if (st != 0) {
                    IERR = st;
                    return;
                }
                if (NP > 0) {
                    std::size_t kept = 0;
                    for (std::size_t p = 0; p < static_cast<std::size_t>(NP); ++p) {
                        const float x = XYZ[3 * p], y = XYZ[3 * p + 1], z = XYZ[3 * p + 2];
                        if (ctx.edition.earlier && !((x <= xlim || I == NSEC) && (y <= ylim || J == NTIER)))
                            continue;
                        XYZ[3 * kept] = (x - 1.0f) / rdel + 3.0f;
                        XYZ[3 * kept + 1] = (y - 1.0f) / rdel + 3.0f;
                        XYZ[3 * kept + 2] = z;
                        ++kept;
                    }
                    if (kept > 0)
                        ASSIGN(0.1f, 0.0f, 0.0f, R.MC, R.MR, 0, 0, B, static_cast<int>(3 * kept), XYZ);
                }
                if (NEXT <= 0) break;
                rec = NEXT;
            }
        }
    }

    // Fixed and quadrant nodes (quadrant nodes start at their weighted mean),
    // null fill, then a short relaxation.
    BWTS(1, 0.1f, 0.0f, R.MC, R.MR, 0, 0, RG, IQD, B);
    GRIDR(R.MC, R.MR, RG, ctx.WZ(), DVAL, IERR);
    if (IERR < 0) return;
    float EPS1 = 0.0f, DN1 = 0.0f, W = 1.0f;
    int NI = 0, status = 0;
    CURVMN(ctx, RG, IQD, B, R.MC, R.MR, ctx.GPARM.EPSM, 30, EPS1, DN1, NI, W, status);
    R.IRXO = 1 - 2 * R.MDEL;
    R.IRYO = 1 - 2 * R.MDEL;
}
