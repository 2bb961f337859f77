/*
 * Builds one image line from stored grids and writes it out. INTERP_GRID_LINE interpolates one
 * grid at height YVAL, caching the rows above, at and below in IMAGE_RBUFF and a node code per
 * column in I_VEC. Both are rebuilt only when the centre row differs from JCURRENT, so callers
 * must keep all three between calls. GENERATE_GRID_LINE either hands the line to that
 * interpolator, or samples up to three selected grids cell by cell, or shades from derivative
 * rows, filling S_WORK, T_WORK and IMAGE_CELL. WRITE_GRID_LINE encodes S_WORK and writes it to
 * FILOUT.
 */
#include "raster/rasterline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "grid/byteorder.hpp"
#include "grid/chargrid_lines.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "polygon/cellinterp.hpp"
#include "sampling/nbrules.hpp"
#include "textio/real2char.hpp"

namespace {

// Status for an array or work area too short for the call.
constexpr int kShortArray = -4;

// Values at or below -1.0E30 count as blank.
bool has_data(float v) { return v > -1.0E30f; }

// trunc(v) for a row or column number; false when v is not a number that
// fits one (the line then lies off the grid).
bool whole(float v, int& out) {
    // The negated range test also rejects NaN and infinities.
    if (!(v > -1.0E9f && v < 1.0E9f)) return false;
    out = static_cast<int>(std::trunc(v));
    return true;
}

// ---- Neighbourhood of a pixel in the interpolator -------------------------

// The nine nodes of a 3 x 3 neighbourhood as a strip of three rows T, C, B
// (top to bottom) of three columns L, M, R: element row * 3 + column.
using Strip = std::array<float, 9>;

// Node bits of the neighbourhood code and their place in the strip.
enum Node : std::uint16_t { RT = 1, RC = 2, RB = 4, MT = 8, MC = 16, MB = 32, LT = 64, LC = 128, LB = 256 };
struct Place { int col, row; };  // 0..2 each

// Maps each node bit to its strip column and row. The columns follow the bit groups (R 1, 2, 4; M
// 8, 16, 32; L 64, 128, 256), so a full neighbourhood is 511.
constexpr Place place(Node n) {
    switch (n) {
        case RT: return {2, 0};
        case RC: return {2, 1};
        case RB: return {2, 2};
        case MT: return {1, 0};
        case MC: return {1, 1};
        case MB: return {1, 2};
        case LT: return {0, 0};
        case LC: return {0, 1};
        case LB: return {0, 2};
    }
    // Reached only for a value outside the enumerators; the centre is returned.
    return {1, 1};
}

// A view of one pixel's strip plus its offsets and weights; it holds a reference, so the strip
// must outlive it.
struct Pixel {
    const Strip& s;
    float u, w;                      // snapped offsets (right, down)
    std::array<float, 3> aq, bq;     // weights of the unsnapped offsets
    float operator[](Node n) const {
        const Place p = place(n);
        return s[static_cast<std::size_t>(p.row * 3 + p.col)];
    }
};

// The plane through three nodes, at (u, w); L, M, R at u = -1, 0, 1 and
// T, C, B at w = -1, 0, 1.
float plane(const Pixel& px, Node a, Node b, Node c) {
    // Solves for the gradient by Cramer's rule from the edges a to b and a to c. For MC, RC, RB:
    // (ub, wb) = (1, 0) and (uc, wc) = (1, 1), so det is 1 and the value is MC + u(RC - MC) + w(RB
    // - RC).
    const Place pa = place(a), pb = place(b), pc = place(c);
    const float ua = static_cast<float>(pa.col - 1), wa = static_cast<float>(pa.row - 1);
    const float ub = static_cast<float>(pb.col - 1) - ua, wb = static_cast<float>(pb.row - 1) - wa;
    const float uc = static_cast<float>(pc.col - 1) - ua, wc = static_cast<float>(pc.row - 1) - wa;
    const float vb = px[b] - px[a], vc = px[c] - px[a];
    const float det = ub * wc - uc * wb;  // +-1 or +-2 for the triangles used
    const float gu = (vb * wc - vc * wb) / det, gw = (ub * vc - uc * vb) / det;
    return px[a] + (px.u - ua) * gu + (px.w - wa) * gw;
}

// BILIN on the strip: the cell whose top-left node is column i, row j
// (1-based), at fractions x along the row and y down the rows.
float cell(const Pixel& px, int i, int j, float x, float y) { return BILIN(px.s, 3, i, j, x, y); }

// The first rule whose condition holds, whose needed nodes all have data and whose excluded nodes
// have none gives the value. List order is therefore the priority: three-node fits before two-node
// lines before averaged neighbours, and a bilinear cell before the triangle planes inside it.
struct Rule {
    bool (*when)(float u, float w);
    std::uint16_t needs;
    std::uint16_t lacks;  // nodes that must be without data
    float (*value)(const Pixel& px);
};

// The rules tried after the centre and the complete neighbourhood, in order.
const Rule kRules[] = {
    // Along the row (w = 0).
    {[](float, float w) { return w == 0; }, LC | MC | RC, 0,
     [](const Pixel& p) { return p.aq[0] * p[LC] + p.aq[1] * p[MC] + p.aq[2] * p[RC]; }},
    {[](float u, float w) { return w == 0 && u < 0; }, MC | LC, 0,
     [](const Pixel& p) { return (1 + p.u) * p[MC] - p.u * p[LC]; }},
    {[](float u, float w) { return w == 0 && u < 0; }, MT | MC | MB | LT | LB, 0,
     [](const Pixel& p) { return ((1 + p.u) * (p[MT] + p[MB]) - p.u * (p[LT] + p[LB])) / 2; }},
    {[](float u, float w) { return w == 0 && u > 0; }, MC | RC, 0,
     [](const Pixel& p) { return (1 - p.u) * p[MC] + p.u * p[RC]; }},
    {[](float u, float w) { return w == 0 && u > 0; }, RT | RB | MT | MC | MB, 0,
     [](const Pixel& p) { return ((1 - p.u) * (p[MT] + p[MB]) + p.u * (p[RT] + p[RB])) / 2; }},
    // Along the column (u = 0).
    {[](float u, float) { return u == 0; }, MT | MC | MB, 0,
     [](const Pixel& p) { return p.bq[0] * p[MT] + p.bq[1] * p[MC] + p.bq[2] * p[MB]; }},
    {[](float u, float w) { return u == 0 && w < 0; }, MT | MC, 0,
     [](const Pixel& p) { return (1 + p.w) * p[MC] - p.w * p[MT]; }},
    {[](float u, float w) { return u == 0 && w < 0; }, LT | LC | MC | RT | RC, 0,
     [](const Pixel& p) { return ((1 + p.w) * (p[LC] + p[RC]) - p.w * (p[LT] + p[RT])) / 2; }},
    {[](float u, float w) { return u == 0 && w > 0; }, MC | MB, 0,
     [](const Pixel& p) { return (1 - p.w) * p[MC] + p.w * p[MB]; }},
    {[](float u, float w) { return u == 0 && w > 0; }, LC | LB | MC | RC | RB, 0,
     [](const Pixel& p) { return ((1 - p.w) * (p[LC] + p[RC]) + p.w * (p[LB] + p[RB])) / 2; }},
    // Right of the centre.
    {[](float u, float w) { return u > 0 && w != 0; }, MT | MC | MB | RT | RB, RC,
     [](const Pixel& p) {
         // Used only when RC is blank: each column is interpolated linearly between its T and B
         // nodes at w, then the M and R results are blended at u.
         return (1 - p.u) * ((1 - p.w) * p[MT] + (1 + p.w) * p[MB]) / 2 +
                p.u * ((1 - p.w) * p[RT] + (1 + p.w) * p[RB]) / 2;
     }},
    {[](float u, float w) { return u > 0 && w < 0; }, MT | RT | MC | RC, 0,
     [](const Pixel& p) { return cell(p, 2, 1, p.u, 1 + p.w); }},
    {[](float u, float w) { return u > 0 && w < 0 && u + w <= 0; }, MC | MT | RT, 0,
     [](const Pixel& p) { return plane(p, MC, MT, RT); }},
    {[](float u, float w) { return u > 0 && w < 0 && u - w <= 1; }, MC | MT | RC, 0,
     [](const Pixel& p) { return plane(p, MC, MT, RC); }},
    {[](float u, float w) { return u > 0 && w < 0 && u + w >= 0; }, MC | RC | RT, 0,
     [](const Pixel& p) { return plane(p, MC, RC, RT); }},
    {[](float u, float w) { return u > 0 && w > 0; }, MC | RC | MB | RB, 0,
     [](const Pixel& p) { return cell(p, 2, 2, p.u, p.w); }},
    {[](float u, float w) { return u > 0 && w > 0 && u <= w; }, MC | MB | RB, 0,
     [](const Pixel& p) { return plane(p, MC, MB, RB); }},
    {[](float u, float w) { return u > 0 && w > 0 && u + w <= 1; }, MC | RC | MB, 0,
     [](const Pixel& p) { return plane(p, MC, RC, MB); }},
    {[](float u, float w) { return u > 0 && w > 0 && u >= w; }, MC | RC | RB, 0,
     [](const Pixel& p) { return plane(p, MC, RC, RB); }},
    // Left of the centre.
    {[](float u, float w) { return u < 0 && w != 0; }, MT | MC | MB | LT | LB, LC,
     [](const Pixel& p) {
         // The mirror case for a blank LC, where u is negative so -u weighs the L column.
         return (1 + p.u) * ((1 - p.w) * p[MT] + (1 + p.w) * p[MB]) / 2 -
                p.u * ((1 - p.w) * p[LT] + (1 + p.w) * p[LB]) / 2;
     }},
    {[](float u, float w) { return u < 0 && w < 0; }, LT | MT | LC | MC, 0,
     [](const Pixel& p) { return cell(p, 1, 1, 1 + p.u, 1 + p.w); }},
    {[](float u, float w) { return u < 0 && w < 0 && u + w >= -1; }, MC | MT | LC, 0,
     [](const Pixel& p) { return plane(p, MC, MT, LC); }},
    {[](float u, float w) { return u < 0 && w < 0 && u <= w; }, MC | LC | LT, 0,
     [](const Pixel& p) { return plane(p, MC, LC, LT); }},
    {[](float u, float w) { return u < 0 && w < 0 && u >= w; }, MC | MT | LT, 0,
     [](const Pixel& p) { return plane(p, MC, MT, LT); }},
    {[](float u, float w) { return u < 0 && w > 0; }, LC | MC | LB | MB, 0,
     [](const Pixel& p) { return cell(p, 1, 2, 1 + p.u, p.w); }},
    {[](float u, float w) { return u < 0 && w > 0 && u + w >= 0; }, MC | MB | LB, 0,
     [](const Pixel& p) { return plane(p, MC, MB, LB); }},
    {[](float u, float w) { return u < 0 && w > 0 && u - w >= -1; }, MC | MB | LC, 0,
     [](const Pixel& p) { return plane(p, MC, MB, LC); }},
    {[](float u, float w) { return u < 0 && w > 0 && u + w <= 0; }, MC | LC | LB, 0,
     [](const Pixel& p) { return plane(p, MC, LC, LB); }},
};

// A GCC/Clang builtin that counts the node bits set in the code.
int bits_set(std::uint16_t c) { return __builtin_popcount(c); }

// The value of a pixel from its neighbourhood code and nodes, or blank: u
// and wq are the offsets right of and below the centre node, w the line's
// offset after snapping (0 within 0.01 of the row). The weights come from
// the unsnapped offsets.
float interpolate(std::uint16_t code, const Strip& s, float u, float wq, float w, float znull) {
    const std::array<float, 3> aq = nbrules::lagrange(u), bq = nbrules::lagrange(wq);
    // Too few nodes, no centre, or only a line through the centre.
    if (bits_set(code) < 3 || !(code & MC) || code == 56 || code == 146 || code == 273 || code == 84) return znull;
    // Snapping comes after the weights are taken, so aq still reflects the exact offset.
    if (std::fabs(u) < 0.01f) u = 0;
    // On the centre node itself, the stored value is returned as it stands.
    if (u == 0 && w == 0) return s[4];
    // With all nine nodes present, BIQUAD over the strip with both weight sets decides, and no
    // rule is tried.
    if (code == 511) return BIQUAD(s, 3, 2, u, w, aq, bq);
    const Pixel px{s, u, w, aq, bq};
    for (const Rule& r : kRules)
        if (r.when(u, w) && (code & r.needs) == r.needs && !(code & r.lacks)) return r.value(px);
    // No rule fits the offsets and the available nodes.
    return znull;
}

// ---- Work area slots -------------------------------------------------------

struct Slots {
    // IMAGE_RBUFF is split into four equal slots. Slot 0 holds no row and stays blank, so column 0
    // of slot 1 (its last element) is a blank pad, and column 0 of each later slot reads the
    // blanked tail of the slot before.
    std::span<float> buf;
    std::size_t len;  // slot length
    // Integer division: any remainder of the buffer beyond four slots is never used.
    explicit Slots(std::span<float> b) : buf(b), len(b.size() / 4) {}
    std::span<float> slot(int k) { return buf.subspan(static_cast<std::size_t>(k) * len, len); }
    // Value of column c (0 = the pad before the first) of slot k.
    float at(int k, int c) const { return buf[static_cast<std::size_t>(k) * len + static_cast<std::size_t>(c) - 1]; }
};

const Igr* record(std::span<const Igr> IGR, int g) {
    // 1-based lookup; a number outside the array gives nullptr (or handle -1 below).
    return g >= 1 && static_cast<std::size_t>(g) <= IGR.size() ? &IGR[static_cast<std::size_t>(g - 1)] : nullptr;
}

int handle_of(std::span<const int> h, int g) {
    return g >= 1 && static_cast<std::size_t>(g) <= h.size() ? h[static_cast<std::size_t>(g - 1)] : -1;
}

}  // namespace

// Each slot needs one element more than a row, for its trailing blank pad. The widest of the
// stored and nominal column counts sets the size, which is at least 4 × 2.
std::size_t raster_work_size(std::span<const Igr> IGR) {
    std::int64_t widest = 1;
    for (const Igr& g : IGR) widest = std::max<std::int64_t>({widest, g(igr::STORED_NCOLS), g(igr::NCOLS)});
    return 4 * static_cast<std::size_t>(widest + 1);
}

void INTERP_GRID_LINE(int ISELG, int& JCURRENT, float /*X0*/, float /*X1*/, float DXS, int /*NXS*/, float YVAL,
                      std::span<float> GRDINTX, std::span<const Igr> IGR, std::span<const Rgr> RGR, int OUTPUT_NX,
                      float OUTPUT_XMIN, float /*OUTPUT_DX*/, float OUTPUT_ZNULL, std::span<const int> IMAGE_HANDLE,
                      std::span<const int> /*DERIV_HANDLE*/, std::span<float> S_WORK, std::span<float> IMAGE_RBUFF,
                      std::span<int> I_VEC, int& IMAGE_ERR) {
    // RGR must be at least as long as IGR, because its record is indexed by the same ISELG.
    const Igr* gi = record(IGR, ISELG);
    const auto nout = static_cast<std::size_t>(std::max(OUTPUT_NX, 0));
    if (!gi || RGR.size() < IGR.size() || S_WORK.size() < nout || GRDINTX.size() < nout) {
        IMAGE_ERR = kShortArray;
        return;
    }
    const Igr& g = *gi;
    const Rgr& r = RGR[static_cast<std::size_t>(ISELG - 1)];
    const float dx = r(5), dy = r(6);
    // Half a row of margin beyond r(3)..r(4); a line outside it is all null, and IMAGE_ERR is left
    // untouched.
    if (YVAL < r(3) - dy / 2 || YVAL > r(4) + dy / 2) {
        std::fill_n(GRDINTX.begin(), nout, OUTPUT_ZNULL);
        return;
    }
    const int n = g(igr::STORED_NCOLS);
    Slots slots(IMAGE_RBUFF);
    // The slot needs n + 1 elements so that the element after the row's last value can be blanked.
    if (n < 1 || static_cast<std::size_t>(n) + 1 > slots.len || I_VEC.size() < static_cast<std::size_t>(n)) {
        IMAGE_ERR = kShortArray;
        return;
    }
    int jj = 0;
    // Row counted from the top edge r(4) + dy/2, biased by 1E-4. With r(4) 100 and dy 10, YVAL 94
    // gives trunc(1.1001) = 1 and jj 2, whose centre is 90. A quotient that does not fit gives jj
    // 0.
    if (!whole((r(4) + dy / 2 - YVAL) / dy + 1.0E-4f, jj)) jj = -1;
    jj += 1;
    if (jj != JCURRENT) {
        // Rows above, at and below into slots 1, 2, 3; a row off the grid,
        // or one that cannot be read, is blank. The element before each
        // slot's first value (the last of the slot before) and after its
        // last value are blank pads.
        std::fill(IMAGE_RBUFF.begin(), IMAGE_RBUFF.begin() + static_cast<std::ptrdiff_t>(4 * slots.len), geosoft::BLANK);
        JCURRENT = jj;
        for (int k = 0; k < 3; ++k) {
            const int row = jj - 1 + k;
            if (row < 1 || row > g(igr::NROWS)) continue;
            std::span<float> s = slots.slot(k + 1);
            int ierr = 0;
            GRDRDL(handle_of(IMAGE_HANDLE, ISELG), g, r, row, s, ierr);
            // IMAGE_ERR takes each read's status in turn, so a later successful read replaces an
            // earlier failure's code.
            IMAGE_ERR = ierr;
            if (ierr != 0) {
                std::fill(s.begin(), s.end(), geosoft::BLANK);
                JCURRENT = 0;  // read again for the next line
            } else {
                std::fill(s.begin() + n, s.end(), geosoft::BLANK);
            }
        }
        // Code of column j: bits for the three rows across columns j - 1, j and j + 1. They are
        // read from slot columns j - 1 + c, so columns 0 and n + 1 fall on blank pads.
        for (int j = 1; j <= n; ++j) {
            int code = 0;
            const int bit[3][3] = {{LT, LC, LB}, {MT, MC, MB}, {RT, RC, RB}};  // [column][row]
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    if (has_data(slots.at(k + 1, j - 1 + c))) code |= bit[c][k];
            I_VEC[static_cast<std::size_t>(j - 1)] = code;
        }
    }

    const float ycen = r(4) - static_cast<float>(jj - 1) * dy;
    // Offset of the line from the centre row in units of r(22), negative when the line lies above
    // it; centre 90 and YVAL 94 give -4/r(22).
    float w = (ycen - YVAL) / r(22);
    const float wq = w;  // weights from the unsnapped offset
    if (std::fabs(w) < 0.01f) w = 0;
    for (std::size_t i = 0; i < nout; ++i) {
        const float x = OUTPUT_XMIN + static_cast<float>(i) * DXS;
        float& out = S_WORK[i];
        out = OUTPUT_ZNULL;
        if (x < r(1) - dx / 2 || x > r(2) + dx / 2) continue;
        int j = 0;
        // Column from the left edge r(1) - dx/2, biased by -1E-4 and clamped to 1..n. With r(1) 0
        // and dx 10, x 14 gives trunc(1.8999) + 1 = 2 and u = (14 - 10)/10 = 0.4.
        if (!whole((x - r(1) + dx / 2) / dx - 1.0E-4f, j)) continue;
        j = std::clamp(j + 1, 1, n);
        const float u = (x - (r(1) + static_cast<float>(j - 1) * dx)) / dx;
        Strip s{};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) s[static_cast<std::size_t>(k * 3 + c)] = slots.at(k + 1, j - 1 + c);
        const auto code = static_cast<std::uint16_t>(I_VEC[static_cast<std::size_t>(j - 1)]);
        out = interpolate(code, s, u, wq, w, OUTPUT_ZNULL);
    }
}

namespace {

// The intensity 0..1 of a surface with slope components sx, sy lit by the
// sun (t1, t2, t3), scaled between cmin and 1.
float shade(float sx, float sy, const std::array<float, 3>& t, float cmin) {
    // Slopes are clamped to ±1 first, which keeps every square-root argument non-negative.
    sx = std::clamp(sx, -1.0f, 1.0f);
    sy = std::clamp(sy, -1.0f, 1.0f);
    const float den = 1 - sx * sx * sy * sy;
    float xs, ys;
    if (den > 0) {
        xs = sx * std::sqrt((1 - sy * sy) / den);
        ys = sy * std::sqrt((1 - sx * sx) / den);
    } else {
        // Both components of magnitude 1: the limit along the diagonal.
        xs = sx * std::sqrt(0.5f);
        ys = sy * std::sqrt(0.5f);
    }
    // zs completes the unit normal (xs, ys, zs), and is held at 0 against rounding.
    const float zs = std::sqrt(std::max(0.0f, 1 - xs * xs - ys * ys));
    const float cmax = 1;
    if (!(cmax - cmin > 0)) return 0;
    // Maps the sun-normal product from [cmin, 1] to [0, 1]. With inclination 45, cmin = cos 135 ≈
    // -0.707, and a flat surface gives (0.707 + 0.707)/1.707 ≈ 0.83.
    const float v = (xs * t[0] + ys * t[1] + zs * t[2] - cmin) / (cmax - cmin);
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// A pixel keeps -1 in IMAGE_CELL until a grid gives it a value, then 0, so earlier selections take
// precedence over later ones.
void GENERATE_GRID_LINE(int IMAGE_STYLE, int INTERP, float XMIN, float XMAX, float DX, int NX, float Y, int ILOOP,
                        int& JCURRENT, int FIRST_GRID, float OUTPUT_ZNULL, float SUN_AZIMUTH, float SUN_INCLINATION,
                        std::span<const float> SUN_SX, std::span<const Igr> IGR, std::span<const Rgr> RGR,
                        std::span<const int> GRDSEL, std::span<int> IMAGE_CELL, std::span<std::int16_t> I2BUFF,
                        std::span<int> I_VEC, std::span<float> IMAGE_RBUFF, std::span<float> S_WORK,
                        std::span<float> T_WORK, std::span<const float> GRID_VIEW, std::span<const int> IMAGE_HANDLE,
                        std::span<const int> DERIV_HANDLE, std::span<const float> IMAGE_BASE_OFFSET, int& IMAGE_ERR) {
    const int nsel = static_cast<int>(std::min<std::size_t>(GRDSEL.size(), 3));
    // Interpolated mode hands the whole line to the first selected grid above 0, using S_WORK as
    // both output and work area; the other selections are not used.
    if (INTERP == 1 && ILOOP == 1) {
        for (int k = 0; k < nsel; ++k) {
            const int g = GRDSEL[static_cast<std::size_t>(k)];
            if (g <= 0) continue;
            INTERP_GRID_LINE(g, JCURRENT, XMIN, XMAX, DX, NX, Y, S_WORK, IGR, RGR, NX, XMIN, DX, OUTPUT_ZNULL,
                             IMAGE_HANDLE, DERIV_HANDLE, S_WORK, IMAGE_RBUFF, I_VEC, IMAGE_ERR);
            return;
        }
        return;
    }
    const auto n = static_cast<std::size_t>(std::max(NX, 0));
    if (S_WORK.size() < n || T_WORK.size() < n || IMAGE_CELL.size() < n || GRID_VIEW.size() < 4) {
        IMAGE_ERR = kShortArray;
        return;
    }
    std::fill_n(IMAGE_CELL.begin(), n, -1);
    std::fill_n(S_WORK.begin(), n, OUTPUT_ZNULL);
    std::fill_n(T_WORK.begin(), n, OUTPUT_ZNULL);
    // A line outside the GRID_VIEW y range stays all null.
    if (Y < GRID_VIEW[2] || Y > GRID_VIEW[3]) return;

    // The sun, once per call.
    const float deg = 0.017453292f;
    const float az = SUN_AZIMUTH * deg, inc = SUN_INCLINATION * deg;
    // Sun direction, with azimuth measured from the y axis towards x and inclination above the
    // plane.
    const std::array<float, 3> sun{std::cos(inc) * std::sin(az), std::cos(inc) * std::cos(az), std::sin(inc)};
    // cos(180° - inclination) = -cos(inclination), the lowest product, which the shade scale maps
    // to 0.
    const float cmin = std::cos((180.0f - SUN_INCLINATION) * deg);

    Slots slots(IMAGE_RBUFF);
    for (int slot = 1; slot <= nsel; ++slot) {
        const int g = GRDSEL[static_cast<std::size_t>(slot - 1)];
        const Igr* gi = record(IGR, g);
        if (g <= 0 || !gi || RGR.size() < static_cast<std::size_t>(g)) continue;
        const Igr& gr = *gi;
        const Rgr& r = RGR[static_cast<std::size_t>(g - 1)];
        int nline = 0, imin = 0;
        // Row nline is counted from r(20) in steps of r(22), and the first column imin from r(17)
        // in steps of r(21). Pixel k then takes column imin + k + 1, one column per pixel, without
        // using DX.
        if (!whole((r(20) - Y) / r(22) + 1, nline) || !whole((XMIN - r(17)) / r(21), imin)) continue;
        if (nline < 1 || nline > gr(igr::STORED_NROWS)) continue;
        const int ncols = gr(igr::STORED_NCOLS);
        // Column j of pixel k (from 0) and whether it lies in the grid.
        auto column = [&](std::size_t k, int& j) {
            const long long c = static_cast<long long>(imin) + static_cast<long long>(k) + 1;
            // Clamped in long long so that the int j cannot overflow; the return value, not j,
            // says whether the column is inside the grid.
            j = static_cast<int>(std::clamp<long long>(c, 0, static_cast<long long>(ncols) + 1));
            return c >= 1 && c <= ncols;
        };
        const float offset =
            static_cast<std::size_t>(g) <= IMAGE_BASE_OFFSET.size() ? IMAGE_BASE_OFFSET[static_cast<std::size_t>(g - 1)]
                                                                     : 0.0f;

        if (ILOOP == 2) {
            const std::size_t half = I2BUFF.size() / 2;
            if (half < static_cast<std::size_t>(ncols)) {
                IMAGE_ERR = kShortArray;
                continue;
            }
            // I2BUFF is split in half, x derivatives first, and each half must be at least one row
            // wide.
            std::span<std::int16_t> dxs = I2BUFF.first(half), dys = I2BUFF.subspan(half, half);
            int ierr = 0;
            DRVRDL(handle_of(DERIV_HANDLE, g), gr, r, nline, dxs, dys, ierr);
            IMAGE_ERR = ierr;
            if (ierr != 0) continue;
            for (std::size_t k = 0; k < n; ++k) {
                int j = 0;
                if (IMAGE_CELL[k] != -1 || !column(k, j)) continue;
                const int dxc = dxs[static_cast<std::size_t>(j - 1)], dyc = dys[static_cast<std::size_t>(j - 1)];
                if (dxc <= 0) continue;
                // Derivative bytes are scaled by 64/256 into an index into SUN_SX, so 100 gives
                // 25. A non-positive x derivative, a negative y derivative or an index outside the
                // table leaves the pixel unfilled.
                const int ix = dxc * 64 / 256, iy = dyc * 64 / 256;
                if (ix < 0 || iy < 0 || static_cast<std::size_t>(ix) >= SUN_SX.size() ||
                    static_cast<std::size_t>(iy) >= SUN_SX.size())
                    continue;
                S_WORK[k] = shade(SUN_SX[static_cast<std::size_t>(ix)], SUN_SX[static_cast<std::size_t>(iy)], sun, cmin);
                IMAGE_CELL[k] = 0;
            }
            continue;
        }

        if (slots.len < static_cast<std::size_t>(ncols) + 1) {
            IMAGE_ERR = kShortArray;
            continue;
        }
        std::span<float> row = slots.slot(1);
        int ierr = 0;
        GRDRDL(handle_of(IMAGE_HANDLE, g), gr, r, nline, row, ierr);
        IMAGE_ERR = ierr;
        if (ierr != 0) continue;
        // Style 6 pairs grids. The slot numbered FIRST_GRID fills S_WORK. Any other slot writes
        // T_WORK only where it has a value and clears the pixel where it is blank, so FIRST_GRID's
        // slot must come before them to have filled anything.
        const bool second = IMAGE_STYLE == 6 && slot != FIRST_GRID;
        for (std::size_t k = 0; k < n; ++k) {
            int j = 0;
            if (!column(k, j)) continue;
            const float v = row[static_cast<std::size_t>(j - 1)];
            if (second) {
                if (IMAGE_CELL[k] != 0) continue;
                if (has_data(v)) {
                    T_WORK[k] = v + offset;
                } else {
                    S_WORK[k] = OUTPUT_ZNULL;
                    IMAGE_CELL[k] = -1;
                }
            } else if (IMAGE_CELL[k] == -1 && has_data(v)) {
                S_WORK[k] = v + offset;
                IMAGE_CELL[k] = 0;
            }
        }
    }
}

namespace {

// Text lines of REAL2CHAR fields, each ended by CR LF.
std::string field(float v, int width, int decimals) {
    std::string f;
    REAL2CHAR(v, width, decimals, f);
    return f;
}

}  // namespace

// NUMVALID is updated only by formats 2 and 8; other formats leave it as it was.
void WRITE_GRID_LINE(int OUTPUT_GRID_FORMAT, int FILOUT, float Y, int JLOOP, int ILOOP, int& NUMVALID, int OUTPUT_NX,
                     float OUTPUT_XMIN, float OUTPUT_DX, float OUTPUT_ZNULL, float OUTPUT_ZMIN, float OUTPUT_ZMAX,
                     float DZHIST, std::span<float> S_WORK, int CELTYP, bool OUTPUT_UNIX_GRID, bool IMAGE_CLIP_NULL,
                     int& IERR) {
    IERR = 0;
    const auto n = static_cast<std::size_t>(std::max(OUTPUT_NX, 0));
    if (S_WORK.size() < n) {
        IERR = kShortArray;
        return;
    }
    const std::span<float> line = S_WORK.first(n);
    std::string bytes;
    auto put = [&](const void* p, std::size_t size) { bytes.append(static_cast<const char*>(p), size); };
    auto count_valid = [&] {
        NUMVALID = static_cast<int>(std::count_if(line.begin(), line.end(), [&](float v) { return v != OUTPUT_ZNULL; }));
    };

    switch (OUTPUT_GRID_FORMAT) {
        case 1:
            if (CELTYP == 2) {
                for (float v : line) {
                    // Byte cells: truncated and clamped to 0..255, with NaN written as 0.
                    const float t = std::isnan(v) ? 0.0f : std::clamp(std::trunc(v), 0.0f, 255.0f);
                    bytes.push_back(static_cast<char>(static_cast<unsigned char>(t)));
                }
            } else if (CELTYP == 1) {
                for (float v : line) {
                    const float t = std::isnan(v) ? 0.0f : std::clamp(std::trunc(v), -32768.0f, 32767.0f);
                    // Passing through int16 to uint16 keeps a negative value's two's-complement
                    // bits, which are written low byte first.
                    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(t));
                    bytes.push_back(static_cast<char>(s & 0xFF));
                    bytes.push_back(static_cast<char>(s >> 8));
                }
            } else {
                if (OUTPUT_UNIX_GRID && CELTYP == 0) {
                    int ierr = 0;
                    // line is a view of S_WORK, so whatever CHREVARR does to it in place stays in
                    // the caller's array.
                    CHREVARR(OUTPUT_NX, line, ierr);
                }
                put(line.data(), n * sizeof(float));
            }
            break;
        case 2:
            put(line.data(), n * sizeof(float));
            count_valid();
            break;
        case 8: {
            // The byte count of the values is written both before and after them, each in machine
            // byte order, and is limited to INT32_MAX.
            const auto len = static_cast<std::int32_t>(std::min<std::size_t>(n * 4, INT32_MAX));
            put(&len, 4);
            put(line.data(), n * sizeof(float));
            put(&len, 4);
            count_valid();
            break;
        }
        case 7: {
            // Every non-null value is checked before anything is formatted, so a bad step (-2) or
            // a level beyond kMaxLevel (-3) writes nothing. For example, range 0..100 with step
            // 0.5 puts 50 at level 100.
            if (!(DZHIST > 0) || std::isinf(DZHIST)) {
                IERR = -2;
                return;
            }
            for (float v : line) {
                if (v == OUTPUT_ZNULL) continue;
                const float z = ILOOP == 2 ? std::min(std::max(v, 0.0f), 1.0f)
                                           : std::min(std::max(v, OUTPUT_ZMIN), OUTPUT_ZMAX) - OUTPUT_ZMIN;
                const float q = z / DZHIST;
                if (!(q >= 0 && q < static_cast<float>(chargrid::kMaxLevel + 1))) {
                    IERR = -3;
                    return;
                }
            }
            bytes = chargrid::format_row(JLOOP, line, OUTPUT_ZNULL, OUTPUT_ZMIN, OUTPUT_ZMAX, DZHIST, ILOOP == 2);
            break;
        }
        case 3:
        case 4:
        case 9:
            // Five 14-character fields per CR LF line, so 12 values give lines of 5, 5 and 2.
            for (std::size_t start = 0; start < n; start += 5) {
                for (std::size_t i = start; i < std::min(n, start + 5); ++i) bytes += field(line[i], 14, 6);
                bytes += "\r\n";
            }
            break;
        case 10:
            for (std::size_t i = 0; i < n; ++i) {
                // Clipped nulls are skipped; x comes from the pixel index, while y is the same for
                // the whole line.
                if (IMAGE_CLIP_NULL && line[i] == OUTPUT_ZNULL) continue;
                const float x = OUTPUT_XMIN + static_cast<float>(i) * OUTPUT_DX;
                bytes += field(x, 12, 2) + field(Y, 12, 2) + field(line[i], 14, 6) + "\r\n";
            }
            break;
        default:
            // An unknown format writes nothing and leaves IERR at 0.
            return;
    }
    // The line goes out in one write, and nothing is written when no bytes were produced.
    if (!bytes.empty() && !plat::write_all(FILOUT, bytes.data(), bytes.size())) IERR = -1;
}
