// Block start values: the regional grid interpolated to a block's nodes by a
// piecewise bicubic (the cubic through four equally spaced regional values,
// first along the columns, then along the row), cell by cell into a patch that
// covers the block, from which the block's window is copied.
#include "minc/zgint.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "minc/context.hpp"

namespace {

// Cubic through the values at t = 0, 1, 2, 3, as Z0 + A1 t + A2 t^2 + A3 t^3.
struct Cubic {
    float Z0, A1, A2, A3;
    static Cubic through(float v0, float v1, float v2, float v3) {
        const float D1 = v1 - v0, D2 = v2 - v0, D3 = v3 - v0;
        return {v0, D3 * 0.3333333f + (3.0f * D1 - 1.5f * D2), (2.0f * D2 - 2.5f * D1) - 0.5f * D3,
                D3 * 0.1666667f + (0.5f * D1 - 0.5f * D2)};
    }
    float at(float t) const { return ((t * A3 + A2) * t + A1) * t + Z0; }
};

// NINT of a block origin; false when it cannot be a node number.
bool block_node(float v, int& out) {
    const float r = v + 0.001f;
    if (!(std::fabs(r) < 1.0e9f)) return false;
    out = static_cast<int>(std::lround(r));
    return true;
}

}  // namespace

void CELL3(int NINT, int NSUB, int IGX, int IGY, int NC, std::span<const float> ZG,
           std::span<float> ZINT) {
    if (NINT < 1 || NSUB < 1 || NC < 4 || IGX < 2 || IGX + 2 > NC || IGY < 2) return;
    const std::size_t last = static_cast<std::size_t>(IGY + 1) * static_cast<std::size_t>(NC) +
                             static_cast<std::size_t>(IGX + 1);  // 0-based index of (IGX+2, IGY+2)
    if (last >= ZG.size()) return;
    if (static_cast<std::size_t>(NINT) * static_cast<std::size_t>(NINT) > ZINT.size()) return;
    auto rg = [&](int c, int r) {
        return ZG[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(NC) +
                  static_cast<std::size_t>(c - 1)];
    };
    const float DEL = 1.0f / static_cast<float>(NSUB);
    Cubic col[4];
    for (int k = 0; k < 4; ++k) {
        const int c = IGX - 1 + k;
        col[k] = Cubic::through(rg(c, IGY - 1), rg(c, IGY), rg(c, IGY + 1), rg(c, IGY + 2));
    }
    float Y = 1.0f;
    for (int JOUT = 1; JOUT <= NINT; ++JOUT) {
        const Cubic row = Cubic::through(col[0].at(Y), col[1].at(Y), col[2].at(Y), col[3].at(Y));
        float X = 1.0f;
        for (int IOUT = 1; IOUT <= NINT; ++IOUT) {
            ZINT[static_cast<std::size_t>(JOUT - 1) * static_cast<std::size_t>(NINT) +
                 static_cast<std::size_t>(IOUT - 1)] = row.at(X);
            X += DEL;
        }
        Y += DEL;
    }
}

void INSERT(int IB, int JB, std::span<const float> A, int MA, int NA, std::span<float> B, int MB,
            int NB, int& IERR) {
    IERR = 0;
    int fit = 0;
    if (MB < MA + IB - 1) fit += 1;
    if (NB < NA + JB - 1) fit += 10;
    // A target before the array's start, or arrays shorter than their stated
    // sizes, cannot take the piece either.
    const bool bad_shape = IB < 1 || JB < 1 || MA < 0 || NA < 0 || MB < 0 || NB < 0 ||
                           static_cast<std::size_t>(MA) * static_cast<std::size_t>(NA) > A.size() ||
                           static_cast<std::size_t>(MB) * static_cast<std::size_t>(NB) > B.size();
    if (fit != 0 || bad_shape) {
        IERR = -1011;
        return;
    }
    for (int j = 1; j <= NA; ++j)
        for (int i = 1; i <= MA; ++i)
            B[static_cast<std::size_t>(JB + j - 2) * static_cast<std::size_t>(MB) +
              static_cast<std::size_t>(IB + i - 2)] =
                A[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(MA) +
                  static_cast<std::size_t>(i - 1)];
}

void ZGINT(MincContext& ctx, float BXO, float BYO, int& IERR) {
    const int NC = ctx.GPARM.NC, NR = ctx.GPARM.NR;
    const float DVAL = ctx.GPARM.DVAL;
    const int MC = ctx.RGNL.MC, MR = ctx.RGNL.MR, MDEL = ctx.RGNL.MDEL;
    const int IRXO = ctx.RGNL.IRXO, IRYO = ctx.RGNL.IRYO;
    const std::size_t nmax = static_cast<std::size_t>(ctx.nmax());

    // The block's fine nodes and the regional cells that hold them.
    int bx = 0, by = 0;
    if (MDEL < 1 || !block_node(BXO, bx)) {
        IERR = -1005;
        return;
    }
    if (!block_node(BYO, by)) {
        IERR = -1006;
        return;
    }
    const std::int64_t IGXS = bx + 1, IGYS = by + 1;
    const std::int64_t IGXE = static_cast<std::int64_t>(NC) + bx;
    const std::int64_t IGYE = static_cast<std::int64_t>(NR) + by;
    const std::int64_t IRXS = (IGXS - IRXO) / MDEL + 1, IRYS = (IGYS - IRYO) / MDEL + 1;
    const std::int64_t IRXE = (IGXE - IRXO) / MDEL + 1, IRYE = (IGYE - IRYO) / MDEL + 1;

    // Each cell's cubic needs one regional node before it and two after it.
    if (IRXS < 2 || IRXE > MC - 2) {
        IERR = -1005;
        return;
    }
    if (IRYS < 2 || IRYE > MR - 2) {
        IERR = -1006;
        return;
    }
    const std::int64_t NCB = (IRXE - IRXS + 1) * MDEL + 1;
    const std::int64_t NRB = (IRYE - IRYS + 1) * MDEL + 1;
    std::span<float> patch = ctx.B();
    if (NCB * NRB > static_cast<std::int64_t>(6 * nmax) ||
        NCB * NRB > static_cast<std::int64_t>(patch.size())) {
        IERR = -1007;
        return;
    }
    patch = patch.first(static_cast<std::size_t>(NCB * NRB));
    for (float& v : patch) v = DVAL;

    // Pieces cell by cell; a piece of the last column or row has MDEL + 1
    // nodes so that the patch also covers the closing regional line, and
    // later pieces overwrite the line they share with earlier ones.
    std::vector<float> piece(static_cast<std::size_t>(MDEL + 1) * static_cast<std::size_t>(MDEL + 1));
    const std::span<const float> rg = ctx.RG();
    int JB = 1;
    for (std::int64_t JR = IRYS; JR <= IRYE; ++JR) {
        int IB = 1;
        for (std::int64_t IR = IRXS; IR <= IRXE; ++IR) {
            const int NINT = (IR == IRXE || JR == IRYE) ? MDEL + 1 : MDEL;
            CELL3(NINT, MDEL, static_cast<int>(IR), static_cast<int>(JR), MC, rg, piece);
            int status = 0;
            INSERT(IB, JB, piece, NINT, NINT, patch, static_cast<int>(NCB), static_cast<int>(NRB),
                   status);
            if (status < 0) {
                IERR = status;
                return;
            }
            IB += MDEL;
        }
        JB += MDEL;
    }

    // The block's window of the patch.
    std::span<float> ZG = ctx.ZG();
    const std::size_t nn = static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);
    if (NC < 1 || NR < 1 || nn > nmax || nn > ZG.size()) {
        IERR = -1007;
        return;
    }
    for (std::size_t k = 0; k < nn; ++k) ZG[k] = DVAL;
    const std::int64_t IBS = (IRXS - 1) * MDEL + IRXO;
    const std::int64_t JBS = (IRYS - 1) * MDEL + IRYO;
    const std::int64_t IZGS = IGXS - IBS + 1, JZGS = IGYS - JBS + 1;
    if (IZGS < 1 || JZGS < 1) {
        IERR = -1008;
        return;
    }
    if (IZGS + NC - 1 > NCB || JZGS + NR - 1 > NRB) {
        IERR = -1009;
        return;
    }
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i)
            ZG[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC) +
               static_cast<std::size_t>(i - 1)] =
                patch[static_cast<std::size_t>(JZGS + j - 2) * static_cast<std::size_t>(NCB) +
                      static_cast<std::size_t>(IZGS + i - 2)];
}
