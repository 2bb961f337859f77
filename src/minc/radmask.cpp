/*
 * Runs a square window over the rows of a mask file to thin out or fill in its flags, and cuts a
 * grid to a mask. window_scan keeps the rows inside the window in a ring in MBUFF and the
 * per-column sums of their flags in MSUM. As the window moves up, each row then costs only one new
 * row read. Within a row a running sum slides across the columns. RADREM clears isolated flags,
 * RADMSK sets 2 on empty nodes with enough flagged neighbours, and both go through window_scan.
 * TEMPLAT reads the grid rows in turn and writes each masked row to ITEMP.
 */
#include "minc/radmask.hpp"

#include <algorithm>
#include <vector>

#include "minc/workfiles.hpp"
#include "platform/file.hpp"

namespace {

std::size_t uz(long long v) { return static_cast<std::size_t>(v); }

enum class Rule { Remove, Mark };

void window_scan(MincContext& C, Rule rule, int NP, int IMASK, int NCOL, int IWIND, std::span<std::int32_t> MSUM,
                 std::span<std::int32_t> MOUT, std::span<std::int32_t> MBUFF, int& IERR) {
    IERR = 0;
    // An even IWIND drops to the next smaller odd width. Example: 6 gives ihw 3 and width 7, which
    // is too wide, so ihw becomes 2 and the width 5; a width of 7 stays 7.
    int ihw = IWIND / 2;
    int iwindw = 2 * ihw + 1;
    if (iwindw > IWIND) {
        --ihw;
        iwindw = 2 * ihw + 1;
    }
    const long long cap = static_cast<long long>(iwindw) * iwindw;
    // Example: with width 5, an NP of 40 is clamped to 25 and an NP of 0 to 1.
    const long long npmin = std::clamp<long long>(NP, 1, std::max<long long>(cap, 1));
    int nc = 0, nr = 0;
    if (!minc_mask_size(IMASK, nc, nr)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    if (NCOL < nc || MSUM.size() < uz(nc) || MOUT.size() < uz(nc)) {
        IERR = -1013;
        return;
    }
    // -1014 means a window narrower than 3, such as an IWIND of 2.
    if (ihw < 1) {
        IERR = -1014;
        return;
    }
    if (MBUFF.size() < uz(static_cast<long long>(iwindw) * nc)) {
        IERR = -1013;
        return;
    }
    auto ring_row = [&](int slot) { return MBUFF.subspan(uz(static_cast<long long>(slot) * nc), uz(nc)); };
    std::fill(MSUM.begin(), MSUM.begin() + nc, 0);
    int st = 0;
    // The ring starts with rows 1..width, row r in slot r-1, which is the window of the first
    // processed row, ihw+1.
    for (int r = 1; r <= iwindw; ++r) {
        auto row = ring_row(r - 1);
        ROWMSK(C, nc, row, r, IMASK, st);
        if (st != 0) {
            // A failed read comes back as 1, the ROWMSK status, while a failed write gives
            // minc_status::IO_FAIL.
            IERR = 1;
            return;
        }
        for (int c = 0; c < nc; ++c) MSUM[uz(c)] += row[uz(c)];
    }
    int oldest = 0;  // ring slot of the lowest row held
    // Only rows and columns at least ihw nodes from the edge are tested; the outer bands keep
    // their flags.
    for (int jrow = ihw + 1; jrow <= nr - ihw; ++jrow) {
        // The centre row is read fresh into MOUT, but MSUM comes from ring rows that were each
        // loaded before that row was rewritten. Every decision therefore sees the flags as they
        // were before the scan, and changes never cascade.
        ROWMSK(C, nc, MOUT, jrow, IMASK, st);
        if (st != 0) {
            IERR = 1;
            return;
        }
        bool changed = false;
        long long nwind = 0;
        // Pre-sums columns 1..2*ihw. Each step adds column j+ihw and later drops column j-ihw, so
        // the test at j covers columns j-ihw..j+ihw. Example with ihw 2: at j 3, column 5 is added
        // to columns 1..4, then column 1 is dropped.
        for (int c = 0; c < 2 * ihw; ++c) nwind += MSUM[uz(c)];
        for (int j = ihw + 1; j <= nc - ihw; ++j) {
            nwind += MSUM[uz(j + ihw - 1)];  // entering column
            std::int32_t& f = MOUT[uz(j - 1)];
            if (rule == Rule::Remove) {
                // The window includes the node itself and sums flag values, so a sum of at most 1
                // means a node flagged 1 with no other flag around it.
                if (f != 0 && nwind <= 1) {
                    f = 0;
                    changed = true;
                }
            } else if (f == 0 && nwind >= npmin) {
                f = 2;
                changed = true;
            }
            nwind -= MSUM[uz(j - ihw - 1)];  // leaving column
        }
        // Remove rewrites every processed row, while Mark rewrites only the rows where it set a
        // flag.
        if (rule == Rule::Remove || changed) {
            ROWDA(C, IMASK, nc, MOUT, 0, jrow, st);
            if (st != 0) {
                IERR = minc_status::IO_FAIL;
                return;
            }
        }
        // Move the window up one row.
        const int nextrow = jrow + ihw + 1;
        // This break is reached only on the last processed row, nr - ihw.
        if (nextrow > nr) break;
        auto row = ring_row(oldest);
        // The oldest row's share is taken out of the sums before its slot is reloaded with the row
        // that enters at the top.
        for (int c = 0; c < nc; ++c) MSUM[uz(c)] -= row[uz(c)];
        ROWMSK(C, nc, row, nextrow, IMASK, st);
        if (st != 0) {
            IERR = 1;
            return;
        }
        for (int c = 0; c < nc; ++c) MSUM[uz(c)] += row[uz(c)];
        oldest = (oldest + 1) % iwindw;
    }
}

}  // namespace

bool minc_mask_size(int IMASK, int& NC, int& NR) {
    std::int32_t head[2];
    // The mask header is two int32 words at byte 0: the column count, then the row count.
    if (plat::seek_handle(IMASK, 0, plat::Whence::Start) != 0 || !plat::read_exact(IMASK, head, sizeof head))
        return false;
    NC = head[0];
    NR = head[1];
    return NC >= 0 && NR >= 0;
}

void ROWMSK(MincContext& C, int NC, std::span<std::int32_t> MASK, int IROW, int IMASK, int& IERR) {
    ROWDA(C, IMASK, NC, MASK, 1, IROW, IERR);
    // Any nonzero ROWDA status becomes 1.
    if (IERR != 0) IERR = 1;
}

void RADREM(MincContext& C, int NP, int IMASK, int NCOL, int IWIND, std::span<std::int32_t> MSUM,
            std::span<std::int32_t> MOUT, std::span<std::int32_t> MBUFF, int& IERR) {
    window_scan(C, Rule::Remove, NP, IMASK, NCOL, IWIND, MSUM, MOUT, MBUFF, IERR);
}

void RADMSK(MincContext& C, int NP, int IMASK, int NCOL, int IWIND, std::span<std::int32_t> MSUM,
            std::span<std::int32_t> MOUT, std::span<std::int32_t> MBUFF, int& IERR) {
    window_scan(C, Rule::Mark, NP, IMASK, NCOL, IWIND, MSUM, MOUT, MBUFF, IERR);
}

void TEMPLAT(MincContext& C, int ISTART, int JSTART, int IFLAG, float DVAL, int IMASK, std::span<std::int32_t> MARR,
             int NCM, int NRM, int IGRID, std::span<float> Z, int NC, int NR, int ITEMP, int& IERR) {
    IERR = 0;
    const int ioff = ISTART - 1, joff = JSTART - 1;
    // A grid that does not fit inside the mask from the given start, or a start below 1, returns
    // with IERR 0 and writes nothing. Example: ISTART 3 makes grid column 1 use mask column 3.
    if (NC + ioff > NCM || NR + joff > NRM || ISTART < 1 || JSTART < 1) return;
    if (MARR.size() < uz(NCM) || Z.size() < uz(NC)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    int st = 0;
    for (int j = 1; j <= NR; ++j) {
        ROWDA(C, IMASK, NCM, MARR, 1, j + joff, st);
        // Grid rows are read in turn from IGRID's current position, with no seek, so the handle
        // must already stand at the first grid row.
        if (st != 0 || !plat::read_exact(IGRID, Z.data(), uz(NC) * 4)) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        for (int i = 0; i < NC; ++i)
            if (MARR[uz(i + ioff)] == IFLAG) Z[uz(i)] = DVAL;
        ROWIO(ITEMP, NC, Z, st);
        if (st != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
    }
}
