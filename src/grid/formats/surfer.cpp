// Surfer grids: the text grid "DSAA" and the binary grid "DSBB" (format 13),
// and the sectioned binary grid "DSRB" (format 14).
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/grdhdr_steps.hpp"
#include "platform/file.hpp"
#include "platform/textfile.hpp"
#include "textio/freeformat.hpp"

namespace {

using namespace grdfmt;

// Surfer's blank value, 1.70141E38 in single precision (bits 7EFFFFEE).
constexpr float kSurferBlank = 1.70141E38f;

// The extents from the file's numbers, and the spacings (last - first) /
// (count - 1) computed from the unrounded numbers and rounded once into the
// record. One rule for both records: the double record gets the computed
// value, the single-precision record that value rounded. Computing in single
// precision from the already rounded extents would lose the digits that the
// subtraction cancels: 500000.3 to 500000.6 over 4 nodes gives a spacing of
// 0.1 from the file's numbers but 0.09375 from the single-precision extents.
// Rounded once, the spacing stays within one unit in the last place of the
// record's precision of the value that the file's numbers define.
template <typename Real>
void extents_and_spacings(Igr& IGR, RgrT<Real>& RGR, const double (&e)[4]) {
    for (int k = 0; k < 4; ++k) RGR(rgr::XMIN + k) = static_cast<Real>(e[k]);
    const double cols = static_cast<double>(IGR(igr::NCOLS)), rows = static_cast<double>(IGR(igr::NROWS));
    RGR(rgr::DX) = static_cast<Real>((e[1] - e[0]) / (cols - 1.0));
    RGR(rgr::DY) = static_cast<Real>((e[3] - e[2]) / (rows - 1.0));
}

template <typename Real>
void surfer_blank(RgrT<Real>& RGR) {
    RGR(rgr::BLANK) = static_cast<Real>(kSurferBlank);
    RGR(rgr::BASE) = 0;
    RGR(rgr::MULT) = 1;
    RGR(rgr::MEAN) = RGR(rgr::STDDEV) = RGR(rgr::BLANK);
}

template <typename Real>
int read_dsbb(HeaderJob<Real>& job) {
    std::array<unsigned char, 56> h{};
    if (const int st = read_header_at(job.fd, 0, h, kErrSurferShort)) return st;
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    IGR(igr::NCOLS) = le_i16(h, 4);
    IGR(igr::NROWS) = le_i16(h, 6);
    set_layout(IGR, {.data_start = 56, .element = 4, .sense = 1, .kind = 2});
    double e[4];
    for (int k = 0; k < 4; ++k) e[k] = le_f64(h, 8 + 8 * static_cast<std::size_t>(k));
    extents_and_spacings(IGR, RGR, e);
    surfer_blank(RGR);
    RGR(rgr::ZMIN) = static_cast<Real>(le_f64(h, 40));
    RGR(rgr::ZMAX) = static_cast<Real>(le_f64(h, 48));
    return 0;
}

// The text grid's five header lines are read free-format: the first is
// skipped, each later one gives two numbers (more are ignored, fewer continue
// on the next line). A header that ends early or holds a field that is no
// number stops the reading with the slots read so far; a read that fails,
// at any line, is the file that cannot be read.
template <typename Real>
int read_dsaa(HeaderJob<Real>& job) {
    plat::TextReader in;
    if (!in.open(job.name)) return kErrShortFile;
    std::string first;
    const plat::LineResult got = in.read_line(first);
    if (got == plat::LineResult::Error) return kErrShortFile;
    if (got != plat::LineResult::Ok) return kErrSurferText;
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    set_layout(IGR, {.data_start = 5, .element = 1, .sense = 1, .kind = 2});  // IGR(4): five header lines
    // 0 when the numbers were read, else the status of the line that was not.
    auto numbers = [&in](std::initializer_list<textio::Target> targets) {
        if (textio::read_free(in, targets) == textio::ReadStatus::Ok) return 0;
        return in.read_failed() ? kErrShortFile : kErrSurferText;
    };
    if (const int st = numbers({IGR(igr::NCOLS), IGR(igr::NROWS)})) return st;
    double e[4] = {0, 0, 0, 0};
    if (const int st = numbers({e[0], e[1]})) return st;
    RGR(rgr::XMIN) = static_cast<Real>(e[0]);
    RGR(rgr::XMAX) = static_cast<Real>(e[1]);
    if (const int st = numbers({e[2], e[3]})) return st;
    RGR(rgr::YMIN) = static_cast<Real>(e[2]);
    RGR(rgr::YMAX) = static_cast<Real>(e[3]);
    if (const int st = numbers({RGR(rgr::ZMIN), RGR(rgr::ZMAX)})) return st;
    extents_and_spacings(IGR, RGR, e);
    surfer_blank(RGR);
    return 0;
}

// Surfer 7: a run of sections, each an 8-byte opening (tag, length). The
// lengths are not used: "DSRB" holds 4 bytes and "GRID" 72. Every read is
// checked, so sections that run past the end of the file end the loop.
template <typename Real>
int read_dsrb(HeaderJob<Real>& job) {
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;
    if (plat::seek_handle(job.fd, 0, plat::Whence::Start) != 0) return kErrShortFile;
    for (;;) {
        std::array<unsigned char, 8> open{};
        if (const int st = read_header_next(job.fd, open.data(), open.size(), kErrSurfer7)) return st;
        const std::string_view tag(reinterpret_cast<const char*>(open.data()), 4);
        if (tag == "DSRB") {
            std::array<unsigned char, 4> version{};
            if (const int st = read_header_next(job.fd, version.data(), version.size(), kErrSurfer7)) return st;
        } else if (tag == "GRID") {
            set_layout(IGR, {.data_start = 100, .element = 8, .sense = 1, .kind = 2});
            RGR(rgr::BASE) = 0;
            RGR(rgr::MULT) = 1;
            std::array<unsigned char, 72> g{};
            if (const int st = read_header_next(job.fd, g.data(), g.size(), kErrSurfer7)) return st;
            IGR(igr::NROWS) = le_i32(g, 0);
            IGR(igr::NCOLS) = le_i32(g, 4);
            const double x1 = le_f64(g, 8), y1 = le_f64(g, 16), dx = le_f64(g, 24), dy = le_f64(g, 32);
            RGR(rgr::XMIN) = static_cast<Real>(x1);
            RGR(rgr::YMIN) = static_cast<Real>(y1);
            RGR(rgr::DX) = static_cast<Real>(dx);
            RGR(rgr::DY) = static_cast<Real>(dy);
            RGR(rgr::ZMIN) = static_cast<Real>(le_f64(g, 40));
            RGR(rgr::ZMAX) = static_cast<Real>(le_f64(g, 48));
            RGR(rgr::ROTATION) = static_cast<Real>(le_f64(g, 56));
            RGR(rgr::BLANK) = static_cast<Real>(le_f64(g, 64));
            // The far extents first + (count - 1) x spacing from the file's
            // doubles, rounded once into the record, by the same rule as
            // the spacings of the text and binary grids: a sum of three
            // single-precision roundings can miss the extent by several
            // units in the last place.
            RGR(rgr::XMAX) = static_cast<Real>(x1 + (static_cast<double>(IGR(igr::NCOLS)) - 1.0) * dx);
            RGR(rgr::YMAX) = static_cast<Real>(y1 + (static_cast<double>(IGR(igr::NROWS)) - 1.0) * dy);
            RGR(rgr::MEAN) = RGR(rgr::STDDEV) = RGR(rgr::BLANK);
        } else if (tag == "DATA") {
            return IGR(igr::NCOLS) > 0 && IGR(igr::NROWS) > 0 ? 0 : kErrSurfer7;
        } else {
            return kErrSurfer7;
        }
    }
}

}  // namespace

template <typename Real>
void read_header_surfer(HeaderJob<Real>& job) {
    if (job.IGR(igr::FORMAT) == 14)
        job.IERR = read_dsrb(job);
    else
        job.IERR = job.surfer_text ? read_dsaa(job) : read_dsbb(job);
}

template void read_header_surfer<float>(HeaderJob<float>&);
template void read_header_surfer<double>(HeaderJob<double>&);
