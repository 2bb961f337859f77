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

// The extents of the mask's data, 1-based: for row I the leftmost and
// rightmost column L(I), R(I) in LRIND, for column J the lowest and highest
// row B(J), T(J) in UDIND. Only the rows I0..I1 and columns J0..J1 at least
// a half window from the mask's edge are processed.
struct Extents {
    std::span<std::int32_t> LRIND, UDIND;
    int nc, nr, ihw;
    int i0, i1, j0, j1;

    std::int32_t& L(int i) const { return LRIND[uz(2LL * (i - 1))]; }
    std::int32_t& R(int i) const { return LRIND[uz(2LL * (i - 1) + 1)]; }
    std::int32_t& B(int j) const { return UDIND[uz(2LL * (j - 1))]; }
    std::int32_t& T(int j) const { return UDIND[uz(2LL * (j - 1) + 1)]; }

    // The extent that side s holds at position p along it.
    std::int32_t& of(Side s, int p) const {
        switch (s) {
            case Side::Bottom: return B(p);
            case Side::Right: return R(p);
            case Side::Top: return T(p);
            default: return L(p);
        }
    }
    // The value of an empty extent on side s.
    int none(Side s) const {
        switch (s) {
            case Side::Bottom: return nr + 1;
            case Side::Left: return nc + 1;
            default: return 0;
        }
    }
    void move_out(Side s, int p, int v) const {
        std::int32_t& e = of(s, p);
        if (outward(s, v, e)) e = v;
    }
};

// 1. Extents of the data nodes. Every data node extends the extents it
// reaches: testing the node against an extent that its neighbour has
// already widened would skip every second node of a run and lose the
// fringe on one side of data of even width (the edition without
// spreading: the last node of a run of even length). False when a mask row
// cannot be read.
bool data_extents(MincContext& C, int IMASK, std::span<std::int32_t> MOUT, const Extents& x, bool spread) {
    const int nc = x.nc, nr = x.nr, ihw = x.ihw;
    for (int i = 1; i <= nr; ++i) {
        x.L(i) = nc + 1;
        x.R(i) = 0;
    }
    for (int j = 1; j <= nc; ++j) {
        x.B(j) = nr + 1;
        x.T(j) = 0;
    }
    const int h = std::max(ihw / 2, 1);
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
    auto L = [&](int i) -> std::int32_t& { return x.L(i); };
    auto R = [&](int i) -> std::int32_t& { return x.R(i); };
    auto B = [&](int j) -> std::int32_t& { return x.B(j); };
    auto T = [&](int j) -> std::int32_t& { return x.T(j); };
    int st = 0;
    for (int i = x.i0; i <= x.i1; ++i) {
        ROWMSK(C, nc, MOUT, i, IMASK, st);
        if (st != 0) return false;
        const bool below = spread && i > x.i0, above = spread && i < x.i1;
        for (int j = x.j0; j <= x.j1; ++j) {
            if (MOUT[uz(j - 1)] != 1) continue;
            const bool left = spread && j > x.j0, right = spread && j < x.j1;
            reach(L, i, below, above, j - ihw < h, 1, std::max(j - 1, 1), true);
            reach(R, i, below, above, nc - ihw - j + 1 < h, nc, std::min(j + 1, nc), false);
            reach(B, j, left, right, i - ihw < h, 1, std::max(i - 1, 1), true);
            reach(T, j, left, right, nr - ihw - i + 1 < h, nr, std::min(i + 1, nr), false);
        }
    }
    return true;
}

// 2. The outline, side by side (bottom, right, top, left), straightened
// while it is built: a point added pulls outward every point since the last
// one within a half window of it, onto their chord. start[s] is the first
// point of side s, start[4] the outline's length.
std::vector<Pt> trace_outline(const Extents& x, std::size_t (&start)[5]) {
    const int ihw = x.ihw;
    std::vector<Pt> pts;
    pts.reserve(uz(2LL * (x.nc + x.nr)));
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
    for (int j = x.j0; j <= x.j1; ++j)
        if (x.B(j) <= x.T(j)) append(Side::Bottom, start[0], Pt{j, x.B(j)});
    start[1] = pts.size();
    for (int i = x.i0; i <= x.i1; ++i)
        if (x.L(i) <= x.R(i)) append(Side::Right, start[1], Pt{x.R(i), i});
    start[2] = pts.size();
    for (int j = x.j1; j >= x.j0; --j)
        if (x.B(j) <= x.T(j)) append(Side::Top, start[2], Pt{j, x.T(j)});
    start[3] = pts.size();
    for (int i = x.i1; i >= x.i0; --i)
        if (x.L(i) <= x.R(i)) append(Side::Left, start[3], Pt{x.L(i), i});
    start[4] = pts.size();
    return pts;
}

// 3. Sides back into the extents, bridging or opening the gaps: points up
// to a half window apart are joined along a circle of that radius, the
// extents between points farther apart are emptied.
void sides_into_extents(const Extents& x, const std::vector<Pt>& pts, const std::size_t (&start)[5]) {
    const int nc = x.nc, nr = x.nr, ihw = x.ihw;
    const Side sides[4] = {Side::Bottom, Side::Right, Side::Top, Side::Left};
    for (int si = 0; si < 4; ++si) {
        const Side s = sides[si];
        const std::size_t first = start[si], last = start[si + 1];
        if (first == last) continue;
        for (std::size_t k = first; k + 1 < last; ++k) {
            const Pt& pk = pts[k];
            const int posk = pos_of(s, pk), valk = val_of(s, pk);
            x.move_out(s, posk, valk);
            const int posn = pos_of(s, pts[k + 1]);
            if (std::abs(posn - posk) > ihw) {
                const int lo = std::min(posk, posn), hi = std::max(posk, posn);
                for (int p = lo + 1; p < hi; ++p) x.of(s, p) = x.none(s);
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
                    x.move_out(s, p, chord(sv, posk, ev, posl, p));
                    if (p == posl) break;
                }
            }
        }
        const Pt& pe = pts[last - 1];
        x.of(s, pos_of(s, pe)) = val_of(s, pe);
    }
}

// 4. Widen by one node and clip: every flag outside its row's or its
// column's extent is cleared, and the rows that changed are written back.
// False when a mask row cannot be read or written.
bool widen_and_clip(MincContext& C, int IMASK, std::span<std::int32_t> MOUT, const Extents& x) {
    for (int i = x.i0; i <= x.i1; ++i) {
        x.L(i) -= 1;
        x.R(i) += 1;
    }
    for (int j = x.j0; j <= x.j1; ++j) {
        x.B(j) -= 1;
        x.T(j) += 1;
    }
    int st = 0;
    for (int i = x.i0; i <= x.i1; ++i) {
        ROWMSK(C, x.nc, MOUT, i, IMASK, st);
        if (st != 0) return false;
        bool changed = false;
        for (int j = x.j0; j <= x.j1; ++j) {
            if (j < x.L(i) || j > x.R(i) || i < x.B(j) || i > x.T(j)) {
                if (MOUT[uz(j - 1)] != 0) changed = true;
                MOUT[uz(j - 1)] = 0;
            }
        }
        if (changed) {
            ROWDA(C, IMASK, x.nc, MOUT, 0, i, st);
            if (st != 0) return false;
        }
    }
    return true;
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
    const Extents x{.LRIND = LRIND, .UDIND = UDIND, .nc = nc, .nr = nr, .ihw = ihw,
                    .i0 = ihw, .i1 = nr - ihw + 1, .j0 = ihw, .j1 = nc - ihw + 1};

    if (!data_extents(C, IMASK, MOUT, x, C.edition.radclp_spread)) {
        IERR = minc_status::IO_FAIL;
        return;
    }
    std::size_t start[5] = {0, 0, 0, 0, 0};
    const std::vector<Pt> pts = trace_outline(x, start);
    if (start[1] - start[0] == 1) return;
    sides_into_extents(x, pts, start);
    if (!widen_and_clip(C, IMASK, MOUT, x)) IERR = minc_status::IO_FAIL;
}
