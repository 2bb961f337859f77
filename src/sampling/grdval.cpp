#include "sampling/grdval.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "grid/geosoft.hpp"
#include "grid/grdrow.hpp"
#include "platform/names.hpp"
#include "polygon/cellinterp.hpp"
#include "sampling/floatgrid.hpp"
#include "sampling/nbrules.hpp"

namespace {

constexpr float kNullBelow = -1.0E30f;
constexpr int kShortArray = -5;

bool blank(float v) { return v < kNullBelow; }

// Node values by column i and row j (both from 0, rows from the south), from
// a grid file or from a caller's array in file order. Nodes outside the
// array, or outside the grid's own columns and rows, read as blank.
class Nodes {
public:
    // 0, or the status of a failed open or check.
    int use_file(const std::string& name, std::int64_t ncols, std::int64_t nrows, bool top_first) {
        const int st = sampling::open_float_grid(file_, name, plat::Access::Read, ncols, nrows);
        if (st == 0) set(ncols, nrows, top_first, true);
        return st;
    }
    int use_memory(std::span<const float> z, std::int64_t ncols, std::int64_t nrows, bool top_first) {
        if (ncols < 0 || nrows < 0 || static_cast<std::uint64_t>(ncols) * static_cast<std::uint64_t>(nrows) > z.size())
            return kShortArray;
        mem_ = z;
        set(ncols, nrows, top_first, false);
        return 0;
    }
    // Limits the nodes that exist to columns 0..nx-1 and rows 0..ny-1.
    void bound(std::int64_t nx, std::int64_t ny) {
        bx_ = std::min(bx_, nx);
        by_ = std::min(by_, ny);
    }
    // 'count' values of row j from column i on; false when a read fails.
    bool get(std::int64_t i, std::int64_t j, float* out, int count) {
        if (j < 0 || j >= by_ || i < 0 || i + count > bx_) {
            // Partly outside: node by node.
            if (count > 1) {
                for (int k = 0; k < count; ++k)
                    if (!get(i + k, j, out + k, 1)) return false;
                return true;
            }
            *out = geosoft::BLANK;
            return true;
        }
        const std::int64_t s = top_first_ ? nrows_ - 1 - j : j;
        const std::int64_t at = s * ncols_ + i;
        if (!from_file_) {
            std::copy_n(mem_.begin() + at, count, out);
            return true;
        }
        return plat::read_at(file_.handle(), grdrow::kGeosoftHeader + at * 4, out,
                             static_cast<std::size_t>(count) * sizeof(float));
    }

private:
    void set(std::int64_t ncols, std::int64_t nrows, bool top_first, bool from_file) {
        ncols_ = bx_ = ncols;
        nrows_ = by_ = nrows;
        top_first_ = top_first;
        from_file_ = from_file;
    }
    grdrow::FloatRows file_;
    std::span<const float> mem_;
    std::int64_t ncols_ = 0, nrows_ = 0, bx_ = 0, by_ = 0;
    bool top_first_ = false, from_file_ = false;
};

// Where a point lies in the grid of the record's saved geometry.
struct Frame {
    float xmin, xmax, ymin, ymax, dx, dy;
    std::int64_t nx, ny;

    Frame(const Igr& IGR, const Rgr& RGR)
        : xmin(RGR(17)), xmax(RGR(18)), ymin(RGR(19)), ymax(RGR(20)), dx(RGR(21)), dy(RGR(22)),
          nx(IGR(igr::STORED_NCOLS)), ny(IGR(igr::STORED_NROWS)) {}

    // Within half a cell of the outermost nodes (bounds in single precision).
    template <typename Coord>
    bool inside(Coord x, Coord y) const {
        const float x0 = xmin - dx / 2, x1 = xmax + dx / 2, y0 = ymin - dy / 2, y1 = ymax + dy / 2;
        return Coord(x0) <= x && x <= Coord(x1) && Coord(y0) <= y && y <= Coord(y1);
    }

    // Nearest node index along one axis, halves away from zero, limited to
    // 0..n-1; 'off' receives the offset from that node in cells.
    template <typename Coord>
    static std::int64_t nearest(Coord c, float origin, float step, std::int64_t n, float& off) {
        const Coord t = (c - Coord(origin)) / Coord(step);
        std::int64_t k = 0;
        if (t > 0) {
            const Coord r = std::round(t);
            k = r >= Coord(n - 1) ? n - 1 : static_cast<std::int64_t>(r);
        }
        const float node = static_cast<float>(k) * step + origin;
        off = static_cast<float>((c - Coord(node)) / Coord(step));
        return k;
    }
};

// The 3 x 3 block last loaded, with its data flags and blank count.
struct Block {
    std::array<float, 9> n{};
    std::uint16_t has_data = 0;
    int blanks = 0;
    std::int64_t i0 = -1, j0 = -1;
};

bool load_block(Nodes& nodes, std::int64_t i0, std::int64_t j0, bool log_mode, Block& b) {
    for (int r = 0; r < 3; ++r)
        if (!nodes.get(i0, j0 + r, b.n.data() + 3 * r, 3)) return false;
    b.i0 = i0;
    b.j0 = j0;
    b.has_data = 0;
    b.blanks = 0;
    for (int k = 0; k < 9; ++k) {
        float& v = b.n[static_cast<std::size_t>(k)];
        if (blank(v)) {
            ++b.blanks;
            continue;
        }
        b.has_data = static_cast<std::uint16_t>(b.has_data | (1u << k));
        if (log_mode) v = v > 0 ? std::log10(v) : -8.0f;
    }
    return true;
}

// Value in a loaded block at offsets (p, q) from its centre, or blank.
float block_value(const Block& b, float p, float q) {
    if (b.blanks == 9) return geosoft::BLANK;
    if (b.blanks == 0) {
        const std::array<float, 3> aq = nbrules::lagrange(p), bq = nbrules::lagrange(q);
        return BIQUAD(b.n, 3, 2, p, q, aq, bq);
    }
    const auto r = nbrules::interpolate(b.n, b.has_data, p, q);
    return r ? r->value : geosoft::BLANK;
}

// Name, array and status checks shared by the samplers. Returns the file
// name, or an empty text with IERR set when the call ends here.
std::string checked_name(std::string_view GSNAME, std::int64_t npts, std::size_t nx, std::size_t ny,
                         std::size_t nz, int& IERR) {
    std::string name = plat::name_to_nul_trimmed(GSNAME);
    if (name.empty()) {
        IERR = -1;
        return name;
    }
    const auto n = static_cast<std::uint64_t>(npts);
    if (nx < n || ny < n || nz < n) {
        IERR = kShortArray;
        return {};
    }
    return name;
}

template <typename Coord>
void sample_quadratic(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR,
                      std::span<const float> ZGRID, int NPTS, std::span<const Coord> X, std::span<const Coord> Y,
                      std::span<float> Z, int& IERR) {
    const bool log_mode = NPTS < 0;
    const std::int64_t npts = std::abs(static_cast<std::int64_t>(NPTS));
    const std::string name = checked_name(GSNAME, npts, X.size(), Y.size(), Z.size(), IERR);
    if (name.empty()) return;
    IERR = 0;
    std::fill_n(Z.begin(), npts, geosoft::BLANK);
    const int code = IGR(igr::FORMAT);
    const Frame f(IGR, RGR);
    // Image formats hold no floats; the block needs three columns and rows.
    if (code == 4 || code == 5 || code == 6 || f.nx < 3 || f.ny < 3) {
        IERR = -1;
        return;
    }
    const bool top_first = IGR(igr::SCAN_SENSE) == -2;
    Nodes nodes;
    IERR = IMEM == 0 ? nodes.use_file(name, f.nx, f.ny, top_first) : nodes.use_memory(ZGRID, f.nx, f.ny, top_first);
    if (IERR != 0) return;

    Block block;
    for (std::int64_t k = 0; k < npts; ++k) {
        const Coord x = X[static_cast<std::size_t>(k)], y = Y[static_cast<std::size_t>(k)];
        float& z = Z[static_cast<std::size_t>(k)];
        if (!f.inside(x, y)) continue;
        float p = 0, q = 0;
        const std::int64_t i = Frame::nearest(x, f.xmin, f.dx, f.nx, p);
        const std::int64_t j = Frame::nearest(y, f.ymin, f.dy, f.ny, q);
        float v0 = 0;
        if (!nodes.get(i, j, &v0, 1)) {
            IERR = sampling::kReadFailed;
            std::fill_n(Z.begin(), npts, geosoft::BLANK);
            return;
        }
        if (std::fabs(p) + std::fabs(q) < 0.001f) {
            if (!log_mode) z = v0;
            else if (v0 > 0) z = std::log10(v0);
        } else if (!blank(v0)) {
            // The block centred on the nearest node, shifted inwards at the
            // edges; p and q then count from its centre.
            std::int64_t i0 = i - 1, j0 = j - 1;
            if (i == f.nx - 1) i0 = i - 2, p += 1;
            else if (i == 0) i0 = 0, p -= 1;
            if (j == f.ny - 1) j0 = j - 2, q += 1;
            else if (j == 0) j0 = 0, q -= 1;
            if ((i0 != block.i0 || j0 != block.j0) && !load_block(nodes, i0, j0, log_mode, block)) {
                IERR = sampling::kReadFailed;
                std::fill_n(Z.begin(), npts, geosoft::BLANK);
                return;
            }
            z = block_value(block, p, q);
        }
        if (log_mode && z > -1.0E10f) z = std::pow(10.0f, z);
    }
}

// Catmull-Rom weights of the nodes at -1, 0, 1 and 2 for a position t.
std::array<float, 4> cubic_weights(float t) {
    return {((-0.5f * t + 1.0f) * t - 0.5f) * t, (1.5f * t - 2.5f) * (t * t) + 1.0f,
            ((2.0f - 1.5f * t) * t + 0.5f) * t, (0.5f * t - 0.5f) * (t * t)};
}

}  // namespace

void GRDVAL(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::span<const float> ZGRID,
            int NPTS, std::span<const float> X, std::span<const float> Y, std::span<float> Z, int& IERR) {
    sample_quadratic<float>(IMEM, GSNAME, IGR, RGR, ZGRID, NPTS, X, Y, Z, IERR);
}

void GRDVALD(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, std::span<const float> ZGRID,
             int NPTS, std::span<const double> X, std::span<const double> Y, std::span<float> Z, int& IERR) {
    sample_quadratic<double>(IMEM, GSNAME, IGR, RGR, ZGRID, NPTS, X, Y, Z, IERR);
}

void BICUBIC_GRID_INTERPOLATION(int IMEM, std::string_view GSNAME, const Igr& IGR, const Rgr& RGR, int NX, int NY,
                                std::span<const float> ZGRID, int NPTS, std::span<const float> X,
                                std::span<const float> Y, std::span<float> Z, int& IERR) {
    const std::int64_t npts = std::max(NPTS, 0);
    const std::string name = checked_name(GSNAME, npts, X.size(), Y.size(), Z.size(), IERR);
    if (name.empty()) return;
    IERR = 0;
    std::fill_n(Z.begin(), npts, geosoft::BLANK);
    const Frame f(IGR, RGR);
    const bool top_first = IGR(igr::SCAN_SENSE) == -2;
    Nodes nodes;
    IERR = IMEM == 0 ? nodes.use_file(name, f.nx, f.ny, top_first) : nodes.use_memory(ZGRID, NX, NY, top_first);
    if (IERR != 0) return;
    nodes.bound(NX, NY);

    auto fail = [&] {
        IERR = sampling::kReadFailed;
        std::fill_n(Z.begin(), npts, geosoft::BLANK);
    };
    for (std::int64_t k = 0; k < npts; ++k) {
        const float x = X[static_cast<std::size_t>(k)], y = Y[static_cast<std::size_t>(k)];
        float& z = Z[static_cast<std::size_t>(k)];
        if (f.nx < 1 || f.ny < 1 || !f.inside(x, y)) continue;
        float p = 0, q = 0;
        std::int64_t i = Frame::nearest(x, f.xmin, f.dx, f.nx, p);
        std::int64_t j = Frame::nearest(y, f.ymin, f.dy, f.ny, q);
        float v0 = 0;
        if (!nodes.get(i, j, &v0, 1)) return fail();
        if (std::fabs(p) + std::fabs(q) < 0.001f) {
            z = v0;
            continue;
        }
        if (blank(v0)) continue;
        // South-west corner of the cell holding the point.
        if (p < 0 && i > 0) --i, p += 1;
        if (q < 0 && j > 0) --j, q += 1;
        const std::array<float, 4> wp = cubic_weights(p), wq = cubic_weights(q);
        float sum = 0;
        for (int r = 0; r < 4; ++r) {
            std::array<float, 4> t{};
            if (!nodes.get(i - 1, j - 1 + r, t.data(), 4)) return fail();
            if (blank(t[1])) t[1] = v0;
            if (blank(t[0])) t[0] = t[1];
            if (blank(t[2])) t[2] = t[1];
            if (blank(t[3])) t[3] = t[2];
            const float row = wp[0] * t[0] + wp[1] * t[1] + wp[2] * t[2] + wp[3] * t[3];
            sum += wq[static_cast<std::size_t>(r)] * row;
        }
        z = sum;
    }
}
