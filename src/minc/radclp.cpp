#include "minc/radclp.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "minc/radmask.hpp"
#include "minc/workfiles.hpp"

namespace {

std::size_t uz(long long v) { return static_cast<std::size_t>(v); }

struct Pt {
    int col, row;
};

// One side of the outline: where a point lies along the side (pos) and
// across it (val), and which way is outward (+1: larger values, -1: smaller).
enum class Side { Bottom, Right, Top, Left };

int pos_of(Side s, const Pt& p) { return (s == Side::Bottom || s == Side::Top) ? p.col : p.row; }
int val_of(Side s, const Pt& p) { return (s == Side::Bottom || s == Side::Top) ? p.row : p.col; }
void set_val(Side s, Pt& p, int v) {
    if (s == Side::Bottom || s == Side::Top)
        p.row = v;
    else
        p.col = v;
}
// True when a lies outward of b on side s.
bool outward(Side s, int a, int b) { return (s == Side::Bottom || s == Side::Left) ? a < b : a > b; }

int chord(int v0, int p0, int v1, int p1, int p) {
    const float t = static_cast<float>(v0) +
                    static_cast<float>(p - p0) * static_cast<float>(v1 - v0) / static_cast<float>(p1 - p0);
    return static_cast<int>(t);
}

}  // namespace

void RADCLP(MincContext& C, int IMASK, int /*NCOL*/, int /*NROW*/, int IWIND, int MAXBUF,
            std::span<std::int32_t> MOUT, std::span<std::int32_t> LRIND, std::span<std::int32_t> UDIND,
            std::span<std::int32_t> MBUFF, float /*XO*/, float /*YO*/, float /*DEL*/, int& IERR) {
    IERR = 0;
    int nc = 0, nr = 0;
    if (!minc_mask_size(IMASK, nc, nr)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    int ihw = IWIND / 2;
    if (2 * ihw + 1 > IWIND) --ihw;
    if (ihw < 1 || nc < 2 * ihw || nr < 2 * ihw) return;
    if (MOUT.size() < uz(nc) || LRIND.size() < uz(2LL * nr) || UDIND.size() < uz(2LL * nc) || MAXBUF < 0 ||
        MBUFF.size() < uz(2LL * MAXBUF) || MAXBUF < 2LL * (nc + nr)) {
        IERR = minc_status::BAD_ARGS;
        return;
    }
    const bool spread = C.edition.radclp_spread;
    // Extents, 1-based: L(I), R(I) in LRIND, B(J), T(J) in UDIND.
    auto L = [&](int i) -> std::int32_t& { return LRIND[uz(2LL * (i - 1))]; };
    auto R = [&](int i) -> std::int32_t& { return LRIND[uz(2LL * (i - 1) + 1)]; };
    auto B = [&](int j) -> std::int32_t& { return UDIND[uz(2LL * (j - 1))]; };
    auto T = [&](int j) -> std::int32_t& { return UDIND[uz(2LL * (j - 1) + 1)]; };
    for (int i = 1; i <= nr; ++i) {
        L(i) = nc + 1;
        R(i) = 0;
    }
    for (int j = 1; j <= nc; ++j) {
        B(j) = nr + 1;
        T(j) = 0;
    }
    const int i0 = ihw, i1 = nr - ihw + 1;  // processed rows
    const int j0 = ihw, j1 = nc - ihw + 1;  // processed columns
    const int h = std::max(ihw / 2, 1);
    int st = 0;

    // A data node's reach on one extent (L, R, B or T) at index k and, when
    // spreading, at its neighbours k-1 and k+1 where they are processed: the
    // whole way to the edge when the node lies within H of it, otherwise
    // outward to v (lower for L and B, higher for R and T).
    auto reach = [](auto ext, int k, bool prev, bool next, bool to_edge, int edge, int v, bool lower) {
        for (const int m : {k, k - 1, k + 1}) {
            if ((m == k - 1 && !prev) || (m == k + 1 && !next)) continue;
            std::int32_t& e = ext(m);
            e = to_edge ? edge : lower ? std::min(e, v) : std::max(e, v);
        }
    };

    // 1. Extents of the data nodes. Every data node extends the extents it
    // reaches: testing the node against an extent that its neighbour has
    // already widened would skip every second node of a run and lose the
    // fringe on one side of data of even width (the edition without
    // spreading: the last node of a run of even length).
    for (int i = i0; i <= i1; ++i) {
        ROWMSK(C, nc, MOUT, i, IMASK, st);
        if (st != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        const bool below = spread && i > i0, above = spread && i < i1;
        for (int j = j0; j <= j1; ++j) {
            if (MOUT[uz(j - 1)] != 1) continue;
            const bool left = spread && j > j0, right = spread && j < j1;
            reach(L, i, below, above, j - ihw < h, 1, std::max(j - 1, 1), true);
            reach(R, i, below, above, nc - ihw - j + 1 < h, nc, std::min(j + 1, nc), false);
            reach(B, j, left, right, i - ihw < h, 1, std::max(i - 1, 1), true);
            reach(T, j, left, right, nr - ihw - i + 1 < h, nr, std::min(i + 1, nr), false);
        }
    }

    // 2. The outline, side by side, straightened while it is built.
    std::vector<Pt> pts;
    pts.reserve(uz(2LL * (nc + nr)));
    const Side sides[4] = {Side::Bottom, Side::Right, Side::Top, Side::Left};
    std::size_t start[5] = {0, 0, 0, 0, 0};
    auto append = [&](Side s, std::size_t first, Pt p) {
        pts.push_back(p);
        const std::size_t n = pts.size() - 1;
        if (n < first + 2) return;
        for (std::size_t k = 2; k <= n - first; ++k) {
            const Pt& a = pts[n - k];
            const int sep = std::abs(pos_of(s, a) - pos_of(s, p));
            if (sep > ihw) break;
            const float dc = static_cast<float>(a.col - p.col), dr = static_cast<float>(a.row - p.row);
            if (std::sqrt(dc * dc + dr * dr) > static_cast<float>(ihw)) continue;
            for (std::size_t m = n - k + 1; m < n; ++m) {
                const int v = chord(val_of(s, a), pos_of(s, a), val_of(s, p), pos_of(s, p), pos_of(s, pts[m]));
                if (outward(s, v, val_of(s, pts[m]))) set_val(s, pts[m], v);
            }
        }
    };
    start[0] = 0;
    for (int j = j0; j <= j1; ++j)
        if (B(j) <= T(j)) append(Side::Bottom, start[0], Pt{j, B(j)});
    start[1] = pts.size();
    for (int i = i0; i <= i1; ++i)
        if (L(i) <= R(i)) append(Side::Right, start[1], Pt{R(i), i});
    start[2] = pts.size();
    for (int j = j1; j >= j0; --j)
        if (B(j) <= T(j)) append(Side::Top, start[2], Pt{j, T(j)});
    start[3] = pts.size();
    for (int i = i1; i >= i0; --i)
        if (L(i) <= R(i)) append(Side::Left, start[3], Pt{L(i), i});
    start[4] = pts.size();

    if (start[1] - start[0] == 1) return;

    // 3. Sides back into the extents, bridging or opening the gaps.
    auto extent = [&](Side s, int p) -> std::int32_t& {
        switch (s) {
            case Side::Bottom: return B(p);
            case Side::Right: return R(p);
            case Side::Top: return T(p);
            default: return L(p);
        }
    };
    auto no_extent = [&](Side s) {
        switch (s) {
            case Side::Bottom: return nr + 1;
            case Side::Left: return nc + 1;
            default: return 0;
        }
    };
    auto move_out = [&](Side s, int p, int v) {
        std::int32_t& e = extent(s, p);
        if (outward(s, v, e)) e = v;
    };
    for (int si = 0; si < 4; ++si) {
        const Side s = sides[si];
        const std::size_t first = start[si], last = start[si + 1];
        if (first == last) continue;
        for (std::size_t k = first; k + 1 < last; ++k) {
            const Pt& pk = pts[k];
            const int posk = pos_of(s, pk), valk = val_of(s, pk);
            move_out(s, posk, valk);
            const int posn = pos_of(s, pts[k + 1]);
            if (std::abs(posn - posk) > ihw) {
                const int lo = std::min(posk, posn), hi = std::max(posk, posn);
                for (int p = lo + 1; p < hi; ++p) extent(s, p) = no_extent(s);
                continue;
            }
            for (std::size_t l = k + 1; l < last; ++l) {
                const Pt& pl = pts[l];
                const int posl = pos_of(s, pl), vall = val_of(s, pl);
                const int d = std::abs(posl - posk);
                if (d > ihw) break;
                const int dm = static_cast<int>(std::sqrt(static_cast<float>(std::max(ihw * ihw - d * d, 0))));
                int sv, ev;
                switch (s) {
                    case Side::Bottom:
                        sv = std::max({vall - dm, ihw, valk});
                        ev = std::max({valk - dm, ihw, vall});
                        break;
                    case Side::Right:
                        sv = std::min({vall + dm, nc - ihw + 1, valk});
                        ev = std::min({valk + dm, nc - ihw + 1, vall});
                        break;
                    case Side::Top:
                        sv = std::min({vall + dm, nr - ihw + 1, valk});
                        ev = std::min({valk + dm, nr - ihw + 1, vall});
                        break;
                    default:
                        sv = std::max({vall - dm, ihw, valk});
                        ev = std::max({valk - dm, ihw, vall});
                        break;
                }
                const int step = posl > posk ? 1 : -1;
                for (int p = posk;; p += step) {
                    move_out(s, p, chord(sv, posk, ev, posl, p));
                    if (p == posl) break;
                }
            }
        }
        const Pt& pe = pts[last - 1];
        extent(s, pos_of(s, pe)) = val_of(s, pe);
    }

    // 4. Widen by one node and clip.
    for (int i = i0; i <= i1; ++i) {
        L(i) -= 1;
        R(i) += 1;
    }
    for (int j = j0; j <= j1; ++j) {
        B(j) -= 1;
        T(j) += 1;
    }
    for (int i = i0; i <= i1; ++i) {
        ROWMSK(C, nc, MOUT, i, IMASK, st);
        if (st != 0) {
            IERR = minc_status::IO_FAIL;
            return;
        }
        bool changed = false;
        for (int j = j0; j <= j1; ++j) {
            if (j < L(i) || j > R(i) || i < B(j) || i > T(j)) {
                if (MOUT[uz(j - 1)] != 0) changed = true;
                MOUT[uz(j - 1)] = 0;
            }
        }
        if (changed) {
            ROWDA(C, IMASK, nc, MOUT, 0, i, st);
            if (st != 0) {
                IERR = minc_status::IO_FAIL;
                return;
            }
        }
    }
}
