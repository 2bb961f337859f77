#include "sampling/grdsub.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "sampling/floatgrid.hpp"
#include "sampling/grdval.hpp"

namespace {

constexpr int kOutputFailed = -5;
constexpr int kOutputIsInput = -6;

// Columns i1..i2 and rows j1..j2 of the input, from 1, rows from the south.
struct Selection {
    std::int64_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    std::int64_t cols() const { return i2 - i1 + 1; }
    std::int64_t rows() const { return j2 - j1 + 1; }
};

// The input grid: record geometry and its file, rows addressed from the south.
struct Input {
    std::string name;
    std::int64_t nx, ny;
    float xmin, ymin, dx, dy, blank;
    bool top_first;
    grdrow::FloatRows file;

    Input(std::string n, const Igr& IGR, const Rgr& RGR)
        : name(std::move(n)), nx(IGR(igr::STORED_NCOLS)), ny(IGR(igr::STORED_NROWS)), xmin(RGR(1)), ymin(RGR(3)),
          dx(RGR(5)), dy(RGR(6)), blank(RGR(7)), top_first(IGR(igr::SCAN_SENSE) == -2) {}

    int open() {
        if (file.handle() >= 0) return 0;
        return sampling::open_float_grid(file, name, plat::Access::Read, nx, ny);
    }
    // Row r (from 1, counted from the south) into file.row().
    bool read(std::int64_t r) { return file.read(top_first ? ny - r + 1 : r); }
};

// INT(v) + 1 of a node position, truncating towards zero; kept inside a
// range that every comparison with a grid size handles.
std::int64_t snap(float v) {
    if (std::isnan(v)) return 1;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -1.0E15f, 1.0E15f))) + 1;
}

// Steps shared by both routines: names, windows, the data-extent scan and
// the size test. 0 when the rectangle is usable.
int select(Input& in, float& XMIN, float& XMAX, float& YMIN, float& YMAX, Selection& s) {
    const bool xgiven = XMIN < XMAX;
    const bool ygiven = YMIN < YMAX || (YMIN == YMAX && xgiven);
    if (xgiven) {
        s.i1 = std::max<std::int64_t>(1, snap((XMIN - in.xmin) / in.dx));
        s.i2 = std::min<std::int64_t>(in.nx, snap((XMAX - in.xmin) / in.dx));
    } else {
        s.i1 = in.nx, s.i2 = 1;
    }
    if (ygiven) {
        s.j1 = std::max<std::int64_t>(1, snap((YMIN - in.ymin) / in.dy));
        s.j2 = std::min<std::int64_t>(in.ny, snap((YMAX - in.ymin) / in.dy));
    } else {
        s.j1 = in.ny, s.j2 = 1;
    }
    if (!xgiven || !ygiven) {
        if (const int st = in.open(); st != 0) return st;
        for (std::int64_t r = 1; r <= in.ny; ++r) {
            if (ygiven && (r < s.j1 || r > s.j2)) continue;
            if (!in.read(r)) return sampling::kReadFailed;
            const std::vector<float>& row = in.file.row();
            for (std::int64_t c = 1; c <= in.nx; ++c) {
                if (xgiven && (c < s.i1 || c > s.i2)) continue;
                if (row[static_cast<std::size_t>(c - 1)] > -1.0E30f) {
                    s.j1 = std::min(s.j1, r), s.j2 = std::max(s.j2, r);
                    s.i1 = std::min(s.i1, c), s.i2 = std::max(s.i2, c);
                }
            }
        }
        if (!xgiven) {
            XMIN = static_cast<float>(s.i1 - 1) * in.dx + in.xmin;
            XMAX = static_cast<float>(s.i2 - 1) * in.dx + in.xmin;
        }
        if (!ygiven) {
            YMIN = static_cast<float>(s.j1 - 1) * in.dy + in.ymin;
            YMAX = static_cast<float>(s.j2 - 1) * in.dy + in.ymin;
        }
    }
    if (s.i2 - s.i1 < 4 || s.j2 - s.j1 < 4) return -1;
    return in.open();
}

// The output grid: created, filled row by row with statistics, finished
// with its header; removed again when anything fails.
class Output {
public:
    Output(std::string name, const Input& in, const Selection& s, std::int64_t ncols, std::int64_t nrows, double dx,
           double dy)
        : name_(std::move(name)), ncols_(ncols), nrows_(nrows), top_first_(in.top_first), blank_(in.blank) {
        h_ = geosoft::system_header(static_cast<std::int32_t>(ncols), static_cast<std::int32_t>(nrows),
                                    in.top_first ? -2 : 1, dx, dy,
                                    static_cast<double>(in.xmin) + static_cast<double>(s.i1 - 1) * in.dx,
                                    static_cast<double>(in.ymin) + static_cast<double>(s.j1 - 1) * in.dy,
                                    geosoft::BLANK, geosoft::BLANK);
    }
    // Takes rotation, base and multiplier from the input's own header, and
    // its row order code from the record; then starts the output, unless
    // its name leads to the input file or to any other input of the run.
    // The output is written beside its name and put in place by finish().
    // 0 or a status.
    int start(const Input& in, int row_order) {
        geosoft::Header src;
        if (!geosoft::read_header(in.file.handle(), src)) return sampling::kReadFailed;
        h_.rotation = src.rotation;
        h_.base = src.base;
        h_.multiplier = src.multiplier;
        h_.scan_sense = row_order;
        // A comparison that cannot tell fails the output.
        const plat::Look same = plat::same_output_target(name_, in.name);
        if (same == plat::Look::Yes) return kOutputIsInput;
        if (same == plat::Look::CannotTell) return kOutputFailed;
        if (!file_.create(name_))
            return file_.status() == plat::OutputFile::Status::IsInput ? kOutputIsInput : kOutputFailed;
        return geosoft::write_header(file_.fd(), h_) ? 0 : kOutputFailed;
    }
    // Output row t (from 0, counted from the south).
    bool write(std::int64_t t, const std::vector<float>& row) {
        for (float v : row) {
            if (std::fabs(v - blank_) > 0.1f) {
                ++count_;
                lo_ = std::min(lo_, v);
                hi_ = std::max(hi_, v);
            }
        }
        const std::int64_t pos = top_first_ ? nrows_ - 1 - t : t;
        return file_.write_at(grdrow::kGeosoftHeader + 4 * ncols_ * pos, row.data(), row.size() * sizeof(float));
    }
    bool finish() {
        if (lo_ < hi_) {
            h_.valid_count = static_cast<std::int32_t>(std::min<std::int64_t>(count_, INT32_MAX));
            h_.set_range(lo_, hi_);
        }
        if (!geosoft::write_header(file_.fd(), h_)) {
            file_.abandon();
            return false;
        }
        return file_.commit();
    }
    // Nothing of the output stays; a file of its name stays as it was.
    void discard() { file_.abandon(); }

private:
    std::string name_;
    std::int64_t ncols_, nrows_;
    bool top_first_;
    float blank_;
    geosoft::Header h_;
    plat::OutputFile file_;
    std::int64_t count_ = 0;
    float lo_ = 1.0E30f, hi_ = -1.0E30f;
};

// Copies the selected nodes row by row.
int copy_rows(Input& in, const Selection& s, Output& out) {
    std::vector<float> row(static_cast<std::size_t>(s.cols()));
    for (std::int64_t k = 0; k < s.rows(); ++k) {
        if (!in.read(s.j1 + k)) return sampling::kReadFailed;
        const auto first = in.file.row().begin() + (s.i1 - 1);
        std::copy(first, first + s.cols(), row.begin());
        if (!out.write(k, row)) return kOutputFailed;
    }
    return 0;
}

// Names and the steps before any output. Returns false with IERR set when
// the call ends here.
bool prepare(std::string_view OUTFIL, Input& in, std::string& out, float& XMIN,
             float& XMAX, float& YMIN, float& YMAX, Selection& s, int& IERR) {
    IERR = 0;
    out = plat::name_to_nul_trimmed(OUTFIL);
    if (in.name.empty() || out.empty()) {
        IERR = -1;
        return false;
    }
    IERR = select(in, XMIN, XMAX, YMIN, YMAX, s);
    return IERR == 0;
}

}  // namespace

void GRDSUB(std::string_view INFILE, const Igr& IGR, const Rgr& RGR, std::string_view OUTFIL, float& XMIN,
            float& XMAX, float& YMIN, float& YMAX, int& IERR) {
    Input in(plat::name_to_nul_trimmed(INFILE), IGR, RGR);
    std::string outname;
    Selection s;
    if (!prepare(OUTFIL, in, outname, XMIN, XMAX, YMIN, YMAX, s, IERR)) return;
    Output out(outname, in, s, s.cols(), s.rows(), in.dx, in.dy);
    IERR = out.start(in, IGR(igr::SCAN_SENSE));
    if (IERR == 0) IERR = copy_rows(in, s, out);
    if (IERR == 0 && !out.finish()) IERR = kOutputFailed;
    if (IERR != 0) out.discard();
}

void GRDRESAMP(std::string_view INFILE, const Igr& IGR, const Rgr& RGR, std::string_view OUTFIL, float& XMIN,
               float& XMAX, float DXNEW, float& YMIN, float& YMAX, float DYNEW, int& IERR) {
    Input in(plat::name_to_nul_trimmed(INFILE), IGR, RGR);
    std::string outname;
    Selection s;
    if (!prepare(OUTFIL, in, outname, XMIN, XMAX, YMIN, YMAX, s, IERR)) return;

    // New sizes: the selection's when the spacing is kept, else as many
    // whole new cells as the selection's extent plus one cell holds.
    const bool copy = DXNEW == in.dx && DYNEW == in.dy;
    auto new_count = [](std::int64_t n, float step, float new_step) -> std::int64_t {
        if (new_step == step) return n;
        if (!(new_step > 0)) return 0;
        const float c = static_cast<float>(n) * step / new_step;
        return c >= 1 && c < 2147483648.0f ? static_cast<std::int64_t>(c) : 0;
    };
    const std::int64_t nxnew = new_count(s.cols(), in.dx, DXNEW), nynew = new_count(s.rows(), in.dy, DYNEW);
    if (nxnew < 1 || nynew < 1) {
        IERR = -1;
        return;
    }

    Output out(outname, in, s, nxnew, nynew, DXNEW, DYNEW);
    IERR = out.start(in, IGR(igr::SCAN_SENSE));
    if (IERR == 0 && copy) IERR = copy_rows(in, s, out);
    if (IERR == 0 && !copy) {
        // Output nodes in double precision from the output's origin, so that
        // they sit where the output's header places them.
        const double x0 = static_cast<double>(in.xmin) + static_cast<double>(s.i1 - 1) * in.dx;
        const double y0 = static_cast<double>(in.ymin) + static_cast<double>(s.j1 - 1) * in.dy;
        std::vector<double> x(static_cast<std::size_t>(nxnew)), y(x.size());
        std::vector<float> row(x.size());
        for (std::size_t m = 0; m < x.size(); ++m) x[m] = static_cast<double>(m) * DXNEW + x0;
        // Rows in the order the output stores them.
        for (std::int64_t n = 0; n < nynew; ++n) {
            const std::int64_t t = in.top_first ? nynew - 1 - n : n;
            std::fill(y.begin(), y.end(), static_cast<double>(t) * DYNEW + y0);
            GRDVALD(0, in.name, IGR, RGR, {}, static_cast<int>(nxnew), x, y, row, IERR);
            if (IERR < -1) break;
            if (!out.write(t, row)) {
                IERR = kOutputFailed;
                break;
            }
        }
    }
    if (IERR >= -1 && !out.finish()) IERR = kOutputFailed;
    if (IERR < -1) out.discard();
}
