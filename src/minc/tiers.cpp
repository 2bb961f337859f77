/*
 * Solves the working grid block by block and assembles the blocks into the row spool and the mask
 * file. PCONTL walks the tiers and, within each tier, the sections. For each block ICONTL gathers
 * the points by following the block's chain of data-block records (minc_follow_chain) and takes
 * start values from the regional grid. CONTIN then fixes the overlap with the left and lower
 * neighbours, and CURVMN relaxes the block. Solutions and data flags go to block-solution records
 * numbered by section alone, so each tier overwrites the last: the lower neighbour's edge is read
 * before a block is solved, and ASSEMB copies each tier out before the next starts.
 */
#include "minc/tiers.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "minc/assign.hpp"
#include "minc/curvmn.hpp"
#include "minc/minclog.hpp"
#include "minc/workfiles.hpp"
#include "minc/zgint.hpp"
#include "platform/file.hpp"

namespace {

std::size_t uz(long long v) { return static_cast<std::size_t>(v); }

// Reads one data-block record: link, count and NPB3 point words.
bool read_chain_record(MincContext& C, int rec, int NPB3, std::int32_t& link, std::int32_t& np,
                       std::span<float> XYZ) {
    const int fd = C.IODEV.LURAND.fd();
    // Records are IRLEN words and numbered from 1: with NPB3 = 300 and IRLEN = 302, record 3
    // starts at byte 2*302*4 = 2416.
    const std::int64_t pos = (static_cast<std::int64_t>(rec) - 1) * C.IORECL.IRLEN * 4;
    if (plat::seek_handle(fd, pos, plat::Whence::Start) != pos) return false;
    std::int32_t head[2];
    if (!plat::read_exact(fd, head, sizeof head)) return false;
    // All NPB3 point words are read whatever the record's count, so XYZ must hold at least NPB3
    // floats; minc_follow_chain checks this first.
    if (!plat::read_exact(fd, XYZ.data(), uz(NPB3) * 4)) return false;
    link = head[0];
    np = head[1];
    return true;
}

}  // namespace

void minc_follow_chain(MincContext& C, int NS, int NT, std::span<float> XYZ, int NPB3, int& IERR,
                       const std::function<void(int)>& fn) {
    if (NPB3 < 0 || uz(NPB3) > XYZ.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    // A block's chain starts at the record numbered like the block, tier by tier: with NSEC = 4,
    // block (NS 2, NT 3) starts at record 10. A link of 0 ends the chain.
    int rec = (NT - 1) * C.GPARM.NSEC + NS;
    // A chain visits each record once at most: more steps mean a loop.
    for (long long steps = 0; rec != 0; ++steps) {
        // -1003 covers a link outside the file's MAXREC records, and a chain longer than that
        // count, which can only be a loop.
        if (rec < 1 || rec > C.FMT.MAXREC || steps > C.FMT.MAXREC) {
            IERR = -1003;
            return;
        }
        std::int32_t link = 0, np = 0;
        if (!read_chain_record(C, rec, NPB3, link, np, XYZ)) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        // -1004 covers a count beyond the record's room of NPB3/3 points. Empty records are passed
        // over without calling fn.
        if (np < 0 || np > NPB3 / 3) {
            IERR = -1004;
            return;
        }
        if (np > 0) fn(np);
        rec = link;
    }
}

void CONTIN(MincContext& C, int NS, int NT, int NC, int NR) {
    auto zg = C.ZG();
    auto iqd = C.IQD();
    // Not the first section: the left neighbour's three overlap columns, which PCONTL saved row by
    // row in ZL, become columns 0 to 2. Columns 0 and 1 are held fixed with flag -1, while column
    // 2 keeps its own flag.
    if (NS != 1) {
        auto zl = C.ZL();
        std::size_t k = 0;
        for (int j = 0; j < NR; ++j)
            for (int i = 0; i < 3; ++i) {
                const std::size_t node = uz(static_cast<long long>(j) * NC + i);
                zg[node] = zl[k++];
                if (i < 2) iqd[node] = -1;
            }
    }
    // Not the first tier: the lower neighbour's three rows from ZB fill rows 0 to 2, with rows 0
    // and 1 fixed. Because this runs after the columns, the corner nodes take the lower block's
    // values.
    if (NT != 1) {
        auto zb = C.ZB();
        for (int k = 0; k < 3 * NC; ++k) {
            zg[uz(k)] = zb[uz(k)];
            if (k < 2 * NC) iqd[uz(k)] = -1;
        }
    }
}

void ICONTL(MincContext& C, int NS, int NT, int IHWIND, float BXO, float BYO, std::span<float> XYZ, int NPB3,
            int& IERR) {
    IERR = 0;
    const auto& g = C.GPARM;
    const int nc = g.NC, nr = g.NR;
    const long long nn = static_cast<long long>(nc) * nr;
    // Bounding nn by nmax keeps the ZG and IQD views, and B with its six values per node, within
    // their arrays.
    if (nn > C.nmax() || nn < 1) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    auto zg = C.ZG().subspan(0, uz(nn));
    auto iqd = C.IQD().subspan(0, uz(nn));
    auto b = C.B().subspan(0, uz(6 * nn));
    std::fill(iqd.begin(), iqd.end(), 0);

    // Start values from the regional grid.
    ZGINT(C, BXO, BYO, IERR);
    if (IERR < 0) return;

    // Data constraints of every record of the block's chain.
    std::fill(b.begin(), b.end(), 0.0f);
    const float binit = 0.0f;
    // IDFLAG tells whether any record of the chain held points; BWTS is applied only then.
    C.IODEV.IDFLAG = 0;
    minc_follow_chain(C, NS, NT, XYZ, NPB3, IERR, [&](int np) {
        C.IODEV.IDFLAG = 1;
        ASSIGN(g.SLOPE, BXO, BYO, nc, nr, NS, NT, b, 3 * np, XYZ);
    });
    if (IERR < 0) return;
    if (C.IODEV.IDFLAG > 0) BWTS(0, g.SLOPE, binit, nc, nr, NS, NT, zg, iqd, b);

    // The block's data flags, before the neighbours' edges are fixed.
    if (IHWIND > 0) {
        WRBLK(C, C.IODEV.ISUBG.fd(), g.NSEC + NS, static_cast<int>(nn), std::span<const std::int32_t>(iqd), IERR);
        if (IERR < 0) return;
    }

    CONTIN(C, NS, NT, nc, nr);

    GRIDR(nc, nr, zg, C.WZ(), g.DVAL, IERR);
    // Any nonzero status from GRIDR ends the block, not only a negative one.
    if (IERR != 0) return;

    float eps1 = 0.0f, dn1 = 0.0f, w = 1.0f;
    int ni = 0, st = 0;
    CURVMN(C, zg, iqd, b, nc, nr, g.EPSM, g.NIM, eps1, dn1, ni, w, st);

    // The solution goes to record NS, replacing the same section's block of the previous tier,
    // which ASSEMB has already copied out.
    WRBLK(C, C.IODEV.ISUBG.fd(), NS, static_cast<int>(nn), std::span<const float>(zg), IERR);
    if (IERR < 0) return;
    minc_log_text(C, minc_block_line(C.edition, NT, NS, eps1, dn1, ni, w, st));
}

void PADROW(MincContext& C, int NROW, int& JROW, int IMASK, int NC, std::span<std::int32_t> M, int& IERR) {
    IERR = 0;
    if (NC < 0 || uz(NC) > M.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    // Only the first NC words are cleared. ROWDA writes that zero row NROW times, and JROW
    // advances to each new 1-based mask row.
    std::fill(M.begin(), M.begin() + NC, 0);
    for (int k = 0; k < NROW; ++k) {
        ++JROW;
        ROWDA(C, IMASK, NC, M, 0, JROW, IERR);
        if (IERR != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
}

void ASSEMB(MincContext& C, int NC, int NR, std::span<float> Z, std::span<std::int32_t> MARR, int NCOUT, int NMAX,
            std::span<float> ZW, std::span<std::int32_t> MW, int /*NS*/, int NT, int IHWIND, int ISUBG, int IGRID,
            int IMASK, int /*ILOGF*/, int& IERR) {
    IERR = 0;
    const auto& g = C.GPARM;
    const bool mask = IHWIND > 0;
    // nc1 and nr1 are the steps between blocks; the last LAP columns and rows of a block overlap
    // the next block.
    const int nc1 = NC - g.LAP, nr1 = NR - g.LAP;
    const int nco4 = g.MXC - 4, nro4 = g.MXR - 4;
    const int offset = mask ? g.NSEC : 0;
    const long long nn = static_cast<long long>(NC) * NR;
    if (NMAX < 1 || (mask ? MW.size() : ZW.size()) < uz(static_cast<long long>(NMAX) * NCOUT) ||
        (mask ? MARR.size() : Z.size()) < uz(nn)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }

    // Rows of this tier and its first block row.
    int nrout, js;
    // Row counts per tier: the first tier skips two padding rows (js = 3), middle tiers give
    // NR-LAP rows, and the last tier gives the remainder. Summed over all tiers they make exactly
    // NRO rows.
    if (g.NTIER == 1) {
        nrout = nro4;
        js = 3;
    } else if (NT == 1) {
        nrout = nr1 - 2;
        js = 3;
    } else if (NT < g.NTIER) {
        nrout = nr1;
        js = 1;
    } else {
        nrout = nro4 - (g.NTIER - 1) * nr1 + 2;
        js = 1;
    }
    if (nrout < 0) nrout = 0;
    // Passes through the row buffer.
    const int ntime = nrout / NMAX + 1;
    const int nrow = nrout <= NMAX ? nrout : nrout / ntime + 1;
    // Mask rows begin at column IHWIND, which leaves room for the zero margin filled below.
    const int first_col = mask ? IHWIND : 0;  // 0-based output column of the first node

    for (int done = 0; done < nrout;) {
        const int rows = std::min(nrow, nrout - done);
        if (mask)
            std::fill(MW.begin(), MW.begin() + static_cast<std::ptrdiff_t>(rows) * NCOUT, 0);
        else
            std::fill(ZW.begin(), ZW.begin() + static_cast<std::ptrdiff_t>(rows) * NCOUT, g.DVAL);
        int ocol = first_col;
        int missing = nco4;
        for (int sec = 1; sec <= g.NSEC; ++sec) {
            if (mask)
                RDBLK(C, ISUBG, sec + offset, static_cast<int>(nn), MARR, IERR);
            else
                RDBLK(C, ISUBG, sec + offset, static_cast<int>(nn), Z, IERR);
            if (IERR != 0) return;
            // Section 1 skips its two padding columns. Every earlier section stops at column nc1,
            // and the next section's first column is the node that follows it.
            const int iws = sec == 1 ? 3 : 1;
            const bool last = sec == g.NSEC;
            // The last section copies only the columns still missing from NCO, however wide the
            // block is.
            const int ie = last ? missing + iws - 1 : nc1;
            const int ncopy = ie - iws + 1;
            if (ncopy < 0 || iws - 1 + ncopy > NC || ocol + ncopy > NCOUT) {
                IERR = minc_status::BAD_ARGS;
                return;
            }
            for (int r = 0; r < rows; ++r) {
                const long long brow = js + done + r - 1;  // 0-based block row
                const std::size_t src = uz(brow * NC + (iws - 1));
                const std::size_t dst = uz(static_cast<long long>(r) * NCOUT + ocol);
                if (mask) {
                    for (int k = 0; k < ncopy; ++k)
                        if (MARR[src + uz(k)] != 0) MW[dst + uz(k)] = 1;
                    // The seam column carries the flags of both blocks.
                    if (!last && MARR[src + uz(ncopy)] != 0 && ocol + ncopy < NCOUT) MW[dst + uz(ncopy)] = 1;
                } else {
                    std::copy_n(Z.begin() + static_cast<std::ptrdiff_t>(src), ncopy,
                                ZW.begin() + static_cast<std::ptrdiff_t>(dst));
                }
            }
            ocol += ncopy;
            missing -= ncopy;
        }
        for (int r = 0; r < rows; ++r) {
            const std::size_t off = uz(static_cast<long long>(r) * NCOUT);
            if (mask) {
                auto row = MW.subspan(off, uz(NCOUT));
                // Each mask row carries IHWIND zero flags on both sides, making MXCQ columns in
                // all.
                std::fill(row.begin(), row.begin() + IHWIND, 0);
                std::fill(row.end() - IHWIND, row.end(), 0);
                ++C.FMT.MROW;
                ROWDA(C, IMASK, NCOUT, row, 0, C.FMT.MROW, IERR);
                if (IERR != 0) {
                    IERR = minc_status::IO_FAIL;
                    return;
                }
                // MROW counts the IHWIND top padding rows that PCONTL wrote, plus the grid rows.
                // The bottom padding is left to PCONTL.
                if (C.FMT.MROW >= IHWIND + nro4) return;
            } else {
                ROWIO(IGRID, NCOUT, ZW.subspan(off, uz(NCOUT)), IERR);
                if (IERR != 0) return;
                ++C.FMT.NTOT;
                // NTOT counts grid rows across all tiers, so the last tier stops at row NRO even
                // if its blocks hold more rows.
                if (C.FMT.NTOT >= nro4) return;
            }
        }
        done += rows;
    }
}

void PCONTL(MincContext& C, int NCO, int /*NRO*/, int NG, std::span<float> ZG, int NPB3, std::span<float> XYZ,
            int& IERR) {
    IERR = 0;
    auto& g = C.GPARM;
    auto& q = C.QPARM;
    C.FMT.NTOT = 0;
    C.FMT.MROW = 0;
    const int nc = g.NC, nr = g.NR;
    if (NCO < 1 || NG < nc * nr || static_cast<long long>(nc) * nr > C.nmax() || 3 * nc > MincContext::NSAVE ||
        3 * nr > MincContext::NSAVE || uz(NG) > ZG.size()) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    // Rows that fit the work area after the block record; at least one, and
    // the buffers are sized for them rather than borrowed from the area.
    q.MAXG = std::max(1, (C.nwork() - NG) / NCO);
    std::vector<float> zw(uz(static_cast<long long>(q.MAXG) * NCO));
    std::vector<std::int32_t> mw, marr;
    const int dx = nc - g.LAP, dy = nr - g.LAP;
    float byo = 0.0f;
    const int ihw = q.IHWIND;
    const int imask = C.IODEV.IMASK.fd();
    if (ihw > 0) {
        q.MAXQ = std::max(1, (C.nwork() - NG) / q.MXCQ);
        mw.resize(uz(static_cast<long long>(q.MAXQ) * q.MXCQ));
        marr.resize(uz(NG));
        PADROW(C, ihw, C.FMT.MROW, imask, q.MXCQ, mw, IERR);
        if (IERR < 0) return;
    }
    const int isubg = C.IODEV.ISUBG.fd();
    auto zl = C.ZL();
    auto zb = C.ZB();
    for (int j = 1; j <= g.NTIER; ++j) {
        float bxo = 0.0f;
        for (int i = 1; i <= g.NSEC; ++i) {
            minc_log_text(C, "");
            minc_log_text(C, minc_block_header(C.edition));
            if (j > 1) {
                // The lower neighbour's rows NR-LAP+1 .. NR-LAP+3.
                RDBLK(C, isubg, i, NG, ZG, IERR);
                if (IERR != 0) return;
                // Rows NR-LAP to NR-LAP+2 (0-based) of the lower block are this block's rows 0 to
                // 2, since tiers step by NR-LAP rows.
                std::copy_n(ZG.begin() + static_cast<std::ptrdiff_t>(nr - g.LAP) * nc, 3 * nc, zb.begin());
            }
            ICONTL(C, i, j, ihw, bxo, byo, XYZ, NPB3, IERR);
            if (IERR < 0) return;
            if (i < g.NSEC) {
                // The columns NC-LAP+1 .. NC-LAP+3 of every row for the next section.
                std::size_t k = 0;
                for (int r = 0; r < nr; ++r)
                    for (int c = 0; c < 3; ++c) zl[k++] = ZG[uz(static_cast<long long>(r) * nc + (nc - g.LAP) + c)];
            }
            // bxo and byo are the block's origin in cell units, stepping by the block's size less
            // the overlap.
            bxo += static_cast<float>(dx);
        }
        // The grid rows are assembled first (IHWIND 0), then the mask rows. Both read this tier's
        // records before the next tier replaces them.
        ASSEMB(C, nc, nr, ZG, marr, NCO, q.MAXG, zw, mw, 0, j, 0, isubg, C.IODEV.IGRID.fd(), imask, 0, IERR);
        if (IERR < 0) return;
        if (ihw > 0) {
            ASSEMB(C, nc, nr, ZG, marr, q.MXCQ, q.MAXQ, zw, mw, 0, j, ihw, isubg, 0, imask, 0, IERR);
            if (IERR < 0) return;
        }
        byo += static_cast<float>(dy);
    }
    // The bottom padding completes the mask's MXRQ = NRO + 2*IHWIND rows.
    if (ihw > 0) PADROW(C, ihw, C.FMT.MROW, imask, q.MXCQ, mw, IERR);
}
