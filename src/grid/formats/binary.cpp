// Binary grids without a reader of their own: the "$$BGD" grid (8), the grid
// with a 4096-byte header (10), the "TOOL" grid (11), the 16-bit "K" grid
// (12), the grid with a real header from byte 5 (19), the grid with a 592-byte
// double header (20) and the grid with integer counts and double extents (22).
// The untagged ones are recognised by the plausibility of their numbers.
#include <array>
#include <cstdint>
#include <limits>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdhdr_steps.hpp"
#include "platform/file.hpp"

namespace grdfmt {

bool content_test_kgrid(ProbeContext& c) {
    return le_f32(c.probe, 6) > 0.0f && c.probe[0] == 'K' && le_f32(c.probe, 2) > 0.0f;
}

namespace {

// Format 22: the doubles that go to RGR(1) to RGR(6), from the first 76
// bytes of the file.
constexpr std::size_t kExtentsAt22[6] = {12, 20, 28, 36, 60, 68};

double extent22(std::span<const unsigned char> head, int k) {
    return le_f64(head, kExtentsAt22[static_cast<std::size_t>(k)]);
}

}  // namespace

bool content_test_extents22(ProbeContext& c) {
    const auto& p = c.probe;
    if (!(le_i32(p, 12) == 0 && le_i32(p, 8) == 0 && le_i32(p, 0) > 0 && le_i32(p, 4) > 0)) return false;
    // RGR(1) to RGR(6) in the record's precision; they stay in the record
    // even when the extent test then fails.
    for (int k = 0; k < 6; ++k) {
        const double v = extent22(p, k);
        c.extents[static_cast<std::size_t>(k)] = c.single_precision ? static_cast<double>(static_cast<float>(v)) : v;
    }
    c.have_extents = true;
    const auto& e = c.extents;
    return e[5] > 0.0 && e[4] > 0.0 && e[0] < e[1] && e[2] < e[3];
}

bool content_test_header10(ProbeContext& c) {
    const auto& p = c.probe;
    return le_f32(p, 20) == 0.0f && le_f32(p, 8) > 0.0f && le_f32(p, 0) > 0.0f && le_f32(p, 4) > 0.0f;
}

bool content_test_counts20(ProbeContext& c) {
    std::array<double, 8> h{};
    for (std::size_t k = 0; k < 8; ++k) h[k] = le_f64(c.probe, 8 * k);
    const double tenth = static_cast<double>(0.1f);
    // Signed differences: a count from the extents that falls short of the
    // stored one always passes.
    return h[3] > 0.0 && h[2] > 0.0 && h[0] > 0.0 && h[1] > 0.0 &&
           ((h[5] - h[4]) / h[2] + 1.0) - h[0] < tenth && ((h[7] - h[6]) / h[3] + 1.0) - h[1] < tenth;
}

// The fields lie at file offsets 5 to 56, all inside the first 120 bytes.
bool content_test_header19(ProbeContext& c) {
    const auto& p = c.probe;
    return le_f32(p, 53) > 0.0f && le_f32(p, 49) > 0.0f && le_f32(p, 45) > 0.0f && le_f32(p, 41) > 0.0f &&
           le_i16(p, 15) > 0 && le_i16(p, 13) > 0 && le_f32(p, 5) > 0.0f && le_f32(p, 9) > 0.0f;
}

}  // namespace grdfmt

namespace {

using namespace grdfmt;

template <typename Real>
Real widen(float v) { return static_cast<Real>(v); }

// RGR(2) and RGR(4) from the first node, the count and the spacing.
template <typename Real>
void computed_extents(Igr& IGR, RgrT<Real>& RGR) {
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(static_cast<std::int64_t>(IGR(igr::NCOLS)) - 1) * RGR(rgr::DX);
    RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(static_cast<std::int64_t>(IGR(igr::NROWS)) - 1) * RGR(rgr::DY);
}

template <typename Real>
void range_and_stats_blank(RgrT<Real>& RGR, int first, int last) {
    for (int slot = first; slot <= last; ++slot) RGR(slot) = RGR(rgr::BLANK);
}

// Column and row counts held in real fields, truncated toward zero; false
// (and IGR untouched) when either is not finite or leaves the 32-bit range.
bool counts_from_reals(double cols, double rows, Igr& IGR) {
    std::int32_t nc = 0, nr = 0;
    if (!count_from_real(cols, nc) || !count_from_real(rows, nr)) return false;
    IGR(igr::NCOLS) = nc;
    IGR(igr::NROWS) = nr;
    return true;
}

// What the headers of single-precision numbers (formats 10, 11, 12 and 19)
// set besides their fields, once the blank value is in place: the layout,
// the far extents from the first node, the count and the spacing, and
// RGR(10) to RGR(13) = the blank value. Formats 10, 11 and 19 store plain
// values (base 0, multiplier 1); format 12 reads its base and multiplier.
template <typename Real>
void finish_real_header(HeaderJob<Real>& job, const ValueLayout& layout, bool plain_values) {
    set_layout(job.IGR, layout);
    computed_extents(job.IGR, job.RGR);
    if (plain_values) {
        job.RGR(rgr::BASE) = 0;
        job.RGR(rgr::MULT) = 1;
    }
    range_and_stats_blank(job.RGR, rgr::ZMIN, rgr::STDDEV);
}

// Format 8: big-endian header words; the extents in the file are cell edges.
template <typename Real>
int read_bgd(HeaderJob<Real>& job) {
    std::array<unsigned char, 236> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrBinaryShort)) return st;
    std::int32_t rows = be_i32(h, 112), cols = be_i32(h, 116);
    auto& RGR = job.RGR;
    auto& IGR = job.IGR;
    for (int k = 0; k < 4; ++k) RGR(rgr::XMIN + k) = widen<Real>(be_f32(h, 88 + 4 * static_cast<std::size_t>(k)));
    IGR(igr::NROWS) = rows;
    IGR(igr::NCOLS) = cols;
    RGR(rgr::DX) = widen<Real>(be_f32(h, 120));
    RGR(rgr::DY) = widen<Real>(be_f32(h, 124));
    RGR(rgr::ZMIN) = widen<Real>(be_f32(h, 144));
    RGR(rgr::ZMAX) = widen<Real>(be_f32(h, 148));
    const Real two = 2;
    RGR(rgr::XMIN) = RGR(rgr::XMIN) + RGR(rgr::DX) / two;
    RGR(rgr::XMAX) = RGR(rgr::XMAX) - RGR(rgr::DX) / two;
    RGR(rgr::YMIN) = RGR(rgr::YMIN) + RGR(rgr::DY) / two;
    RGR(rgr::YMAX) = RGR(rgr::YMAX) - RGR(rgr::DY) / two;
    RGR(rgr::ROTATION) = widen<Real>(be_f32(h, 216));
    RGR(rgr::BLANK) = widen<Real>(be_f32(h, 232));
    IGR(igr::DATA_START) = 512;
    IGR(igr::ELEMENT) = 4;
    IGR(igr::VALUE_KIND) = 1;
    range_and_stats_blank(RGR, rgr::MEAN, rgr::STDDEV);
    return 0;
}

// Format 10: cell size, columns, rows, origin; values column by column from 4096.
template <typename Real>
int read_header10(HeaderJob<Real>& job) {
    std::array<unsigned char, 24> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrBinaryShort)) return st;
    if (!counts_from_reals(le_f32(h, 4), le_f32(h, 8), job.IGR)) return kErrBadCount;
    auto& RGR = job.RGR;
    RGR(rgr::DX) = RGR(rgr::DY) = widen<Real>(le_f32(h, 0));
    RGR(rgr::XMIN) = widen<Real>(le_f32(h, 12));
    RGR(rgr::YMIN) = widen<Real>(le_f32(h, 16));
    RGR(rgr::BLANK) = widen<Real>(grdconst::kNullLimit);
    finish_real_header(job, {.data_start = 4096, .element = 4, .sense = -1, .kind = 2}, true);
    return 0;
}

// Format 11: "TOOL", a real header, values from byte 240, top row first.
template <typename Real>
int read_tool(HeaderJob<Real>& job) {
    std::array<unsigned char, 240> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrBinaryShort)) return st;
    if (!counts_from_reals(le_f32(h, 196), le_f32(h, 188), job.IGR)) return kErrBadCount;
    auto& RGR = job.RGR;
    RGR(rgr::BLANK) = widen<Real>(le_f32(h, 180));
    RGR(rgr::XMIN) = widen<Real>(le_f32(h, 204));
    RGR(rgr::YMIN) = widen<Real>(le_f32(h, 212));
    RGR(rgr::DX) = widen<Real>(le_f32(h, 220));
    RGR(rgr::DY) = widen<Real>(le_f32(h, 228));
    finish_real_header(job, {.data_start = 240, .element = 4, .sense = -2, .kind = 2}, true);
    return 0;
}

// Format 12: "K", 16-bit values from byte 130 with base and multiplier.
template <typename Real>
int read_kgrid(HeaderJob<Real>& job) {
    std::array<unsigned char, 130> h{};  // bytes 0 and 1 are not used
    if (const int st = read_header_at(job.fd, 2, std::span(h).subspan(2), kErrBinaryShort)) return st;
    if (!counts_from_reals(le_f32(h, 6), le_f32(h, 2), job.IGR)) return kErrBadCount;
    auto& RGR = job.RGR;
    RGR(rgr::MULT) = widen<Real>(le_f32(h, 10));
    RGR(rgr::BASE) = widen<Real>(le_f32(h, 14));
    RGR(rgr::YMIN) = widen<Real>(le_f32(h, 18));
    RGR(rgr::XMIN) = widen<Real>(le_f32(h, 22));
    RGR(rgr::DY) = widen<Real>(le_f32(h, 38));
    RGR(rgr::DX) = widen<Real>(le_f32(h, 42));
    RGR(rgr::BLANK) = widen<Real>(le_f32(h, 102));
    finish_real_header(job, {.data_start = 130, .element = 2, .sense = 1, .kind = 1}, false);
    return 0;
}

// Format 19: a real header from byte 5; the values are the last
// columns x rows x 4 bytes of the file, column by column.
template <typename Real>
int read_header19(HeaderJob<Real>& job) {
    std::array<unsigned char, 25> h{};  // file offsets 5 to 24
    if (const int st = read_header_at(job.fd, 5, std::span(h).subspan(5), kErrBinaryShort)) return st;
    const std::int64_t size = plat::handle_size(job.fd);
    if (size < 0) return kErrShortFile;
    auto& RGR = job.RGR;
    auto& IGR = job.IGR;
    RGR(rgr::DX) = widen<Real>(le_f32(h, 5));
    RGR(rgr::DY) = widen<Real>(le_f32(h, 9));
    IGR(igr::NROWS) = le_i16(h, 13);
    IGR(igr::NCOLS) = le_i16(h, 15);
    RGR(rgr::XMIN) = widen<Real>(le_f32(h, 17));
    RGR(rgr::YMIN) = widen<Real>(le_f32(h, 21));
    // A file too short for the values it announces has no data start.
    const std::int64_t start = size - std::int64_t{IGR(igr::NCOLS)} * IGR(igr::NROWS) * 4;
    if (start < 0) return kErrBinaryShort;
    if (start > std::numeric_limits<std::int32_t>::max()) return kErrBadCount;
    RGR(rgr::BLANK) = widen<Real>(grdconst::kNullLimit);
    finish_real_header(job, {.data_start = static_cast<std::int32_t>(start), .element = 4, .sense = -1, .kind = 2},
                       true);
    return 0;
}

// Format 20: ten doubles; counts truncated; 8-byte values from byte 592.
template <typename Real>
int read_header20(HeaderJob<Real>& job) {
    std::array<unsigned char, 80> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrBinaryShort)) return st;
    std::array<double, 10> v{};
    for (std::size_t k = 0; k < 10; ++k) v[k] = le_f64(h, 8 * k);
    if (!counts_from_reals(v[0], v[1], job.IGR)) return kErrBadCount;
    auto& RGR = job.RGR;
    RGR(rgr::DX) = static_cast<Real>(v[2]);
    RGR(rgr::DY) = static_cast<Real>(v[3]);
    RGR(rgr::XMIN) = static_cast<Real>(v[4]);
    RGR(rgr::XMAX) = static_cast<Real>(v[5]);
    RGR(rgr::YMIN) = static_cast<Real>(v[6]);
    RGR(rgr::YMAX) = static_cast<Real>(v[7]);
    RGR(rgr::ZMIN) = static_cast<Real>(v[8]);
    RGR(rgr::ZMAX) = static_cast<Real>(v[9]);
    set_layout(job.IGR, {.data_start = 592, .element = 8, .sense = 1, .kind = -1});
    RGR(rgr::BLANK) = widen<Real>(-1.0E8f);
    return 0;
}

// Format 22: the counts and the extents that the content test decoded, read
// again from the file (a caller's preset code 22 gets the file's own fields).
template <typename Real>
int read_header22(HeaderJob<Real>& job) {
    std::array<unsigned char, 76> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrBinaryShort)) return st;
    auto& RGR = job.RGR;
    auto& IGR = job.IGR;
    IGR(igr::NCOLS) = le_i32(h, 0);
    IGR(igr::NROWS) = le_i32(h, 4);
    for (int k = 0; k < 6; ++k) RGR(rgr::XMIN + k) = static_cast<Real>(extent22(h, k));
    set_layout(IGR, {.data_start = 892, .element = 4, .sense = -2, .kind = 2});
    RGR(rgr::BLANK) = widen<Real>(geosoft::BLANK);
    return 0;
}

}  // namespace

template <typename Real>
void read_header_binary(HeaderJob<Real>& job) {
    int status = 0;
    switch (job.IGR(igr::FORMAT)) {
        case 8: status = read_bgd(job); break;
        case 10: status = read_header10(job); break;
        case 11: status = read_tool(job); break;
        case 12: status = read_kgrid(job); break;
        case 19: status = read_header19(job); break;
        case 20: status = read_header20(job); break;
        case 22: status = read_header22(job); break;
        default: status = 0; break;
    }
    job.IERR = status;
}

template void read_header_binary<float>(HeaderJob<float>&);
template void read_header_binary<double>(HeaderJob<double>&);
