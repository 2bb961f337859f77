// Helpers for the recognition and header-reader tests: byte buffers with
// little- and big-endian fields, and one call of each entry point.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "grid/formats/format.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace rt {

// A file image under construction; fields are placed byte by byte.
struct Bytes {
    std::string b;
    explicit Bytes(std::size_t n = 0) : b(n, '\0') {}
    void grow(std::size_t end) { if (b.size() < end) b.resize(end, '\0'); }
    void u32le(std::size_t at, std::uint32_t v) { grow(at + 4); for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xFF); }
    void u32be(std::size_t at, std::uint32_t v) { grow(at + 4); for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * (3 - k))) & 0xFF); }
    void u64le(std::size_t at, std::uint64_t v) { grow(at + 8); for (int k = 0; k < 8; ++k) b[at + k] = char((v >> (8 * k)) & 0xFF); }
    void i16le(std::size_t at, std::int16_t v) { grow(at + 2); b[at] = char(v & 0xFF); b[at + 1] = char((std::uint16_t(v) >> 8) & 0xFF); }
    void i32le(std::size_t at, std::int32_t v) { u32le(at, std::uint32_t(v)); }
    void i32be(std::size_t at, std::int32_t v) { u32be(at, std::uint32_t(v)); }
    void f32le(std::size_t at, float v) { u32le(at, std::bit_cast<std::uint32_t>(v)); }
    void f32be(std::size_t at, float v) { u32be(at, std::bit_cast<std::uint32_t>(v)); }
    void f64le(std::size_t at, double v) { u64le(at, std::bit_cast<std::uint64_t>(v)); }
    void text(std::size_t at, const std::string& s) { grow(at + s.size()); b.replace(at, s.size(), s); }
};

template <typename Real>
struct Record {
    Igr igr;
    RgrT<Real> rgr;
    Pixstr pix;
    int status = 12345;
};

// One call of GRDRDH (float), READ_GRID_HEADER (double) or the contouring
// edition, with IGR(1) preset as given.
inline Record<float> read_single(const std::string& name, int preset = 0) {
    Record<float> r;
    r.igr(igr::FORMAT) = preset;
    GRDRDH(name, r.igr, r.rgr, r.pix, r.status);
    return r;
}
inline Record<double> read_double(const std::string& name, int preset = 0) {
    Record<double> r;
    r.igr(igr::FORMAT) = preset;
    READ_GRID_HEADER(name, r.igr, r.rgr, r.pix, r.status);
    return r;
}
inline Record<float> read_isoline(const std::string& name, int preset = 0) {
    Record<float> r;
    r.igr(igr::FORMAT) = preset;
    GRDRDH_ISOLINE(name, r.igr, r.rgr, r.pix, r.status);
    return r;
}

// The exit copies that every return leaves.
template <typename Real>
bool exit_copies_hold(const Record<Real>& r) {
    for (int k = 1; k <= 6; ++k) {
        const Real a = r.rgr(k), b = r.rgr(16 + k);
        if (!(a == b || (a != a && b != b))) return false;
    }
    return r.igr(14) == r.igr(8) && r.igr(15) == r.igr(9);
}

// Run one format reader directly on a file, as the frame would after
// recognising it as the given code (no 120-byte minimum, no presets).
template <typename Real>
int run_reader(void (*reader)(HeaderJob<Real>&), const std::string& path, int code, bool surfer_text = false,
               int data_start = 0) {
    Igr igr;
    RgrT<Real> rgr;
    Pixstr pix;
    int ierr = 777;
    igr(igr::FORMAT) = code;
    igr(igr::DATA_START) = data_start;
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    HeaderJob<Real> job{.name = path, .fd = f.fd(), .surfer_text = surfer_text, .IGR = igr, .RGR = rgr,
                        .PIXSTR = pix, .IERR = ierr};
    reader(job);
    return ierr;
}

}  // namespace rt
