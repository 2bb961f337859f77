// Format 2: the Geosoft binary grid (512-byte little-endian header), and the
// big-endian record variant that begins with one 28-byte sequential record.
#include <cmath>
#include <cstdint>
#include <algorithm>

#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "grid/grdhdr_steps.hpp"
#include "platform/file.hpp"

namespace {

// Status of a Geosoft header that ends before the fields it needs.
constexpr int kShortHeader = -2040;
// Status of a big-endian record whose extent gives no usable node count.
constexpr int kBadExtent = -2041;

constexpr unsigned char kUnknownRange[4] = {0x00, 0x80, 0xFF, 0xFF};

bool column_ordered(std::int32_t scan_sense) {
    return scan_sense == 4 || scan_sense == -3 || scan_sense == -1 || scan_sense == 2;
}

bool is_record_length_28(std::span<const unsigned char> b, std::size_t at) {
    return b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 0 && b[at + 3] == 0x1C;
}

// Read from the start of the file into buf (zero-filled); the number of bytes
// read, or -1 when the file is not open or cannot be positioned or read.
std::int64_t read_start(int fd, std::span<unsigned char> buf) {
    if (fd < 0 || plat::seek_handle(fd, 0, plat::Whence::Start) != 0) return -1;
    return plat::read_handle(fd, buf.data(), buf.size());
}

template <typename Real>
void read_big_endian_record(HeaderJob<Real>& job) {
    std::array<unsigned char, 36> buf{};
    const std::int64_t got = read_start(job.fd, buf);
    if (got < 36) {
        job.IERR = got < 0 ? grdfmt::kErrShortFile : kShortHeader;
        return;
    }
    // Each of the nine 4-byte words is stored most significant byte first.
    auto word = [&](std::size_t k) {
        std::array<unsigned char, 4> le{buf[4 * k + 3], buf[4 * k + 2], buf[4 * k + 1], buf[4 * k]};
        return geosoft::get_f32(le, 0);
    };
    job.IGR(igr::DATA_START) = 36;
    job.IGR(igr::ELEMENT) = 4;
    job.IGR(igr::SCAN_SENSE) = 1;
    job.IGR(igr::VALUE_KIND) = 2;
    for (int k = 0; k < 7; ++k) job.RGR(rgr::XMIN + k) = static_cast<Real>(word(static_cast<std::size_t>(k + 1)));
    std::int32_t nc = 0, nr = 0;
    // Counts from the extent, with the shared tolerance of 1e-4 of a cell so
    // that rounding noise in the stored reals never loses a node.
    if (!grdfmt::count_from_extent(job.RGR(rgr::XMIN), job.RGR(rgr::XMAX), job.RGR(rgr::DX), nc) ||
        !grdfmt::count_from_extent(job.RGR(rgr::YMIN), job.RGR(rgr::YMAX), job.RGR(rgr::DY), nr)) {
        job.IERR = kBadExtent;
        return;
    }
    job.IGR(igr::NCOLS) = nc;
    job.IGR(igr::NROWS) = nr;
    for (int slot = rgr::ZMIN; slot <= rgr::STDDEV; ++slot) job.RGR(slot) = job.RGR(rgr::BLANK);
    job.IERR = 0;
}

// Blank value by value kind and element size (current edition).
template <typename Real>
void set_blank(RgrT<Real>& RGR, std::int32_t kind, std::int32_t size) {
    if (kind == 2) {
        RGR(rgr::BLANK) = grd_const<Real>(geosoft::BLANK);
        return;
    }
    if (kind == 0) {
        if (size == 1) RGR(rgr::BLANK) = Real(255);
        if (size == 2) RGR(rgr::BLANK) = Real(65536);
        if (size == 4) RGR(rgr::BLANK) = static_cast<Real>(4294967295.0);
    } else if (kind == 1) {
        if (size == 1) RGR(rgr::BLANK) = Real(-127);
        if (size == 2) RGR(rgr::BLANK) = Real(-32767);
        if (size == 4) RGR(rgr::BLANK) = static_cast<Real>(-2147483647.0);
    }
}

template <typename Real>
void read_ordinary(HeaderJob<Real>& job) {
    geosoft::HeaderBytes buf{};
    // Everything up to the range fields at 160 to 167 must be there; a read
    // that fails is no short header.
    const std::int64_t got = read_start(job.fd, buf);
    if (got < 168) {
        job.IERR = got < 0 ? grdfmt::kErrShortFile : kShortHeader;
        return;
    }
    const std::span<const unsigned char> b(buf);
    const bool isoline = job.edition == GrdEdition::Isoline;
    auto& IGR = job.IGR;
    auto& RGR = job.RGR;

    const std::int32_t es_word = geosoft::get_i32(b, geosoft::off::ES);
    const std::int32_t kind_word = geosoft::get_i32(b, geosoft::off::SF);
    const auto first = static_cast<std::int32_t>(static_cast<signed char>(buf[0]));
    const auto second = static_cast<std::int32_t>(static_cast<signed char>(buf[1]));

    IGR(igr::DATA_START) = 512;
    if (isoline) {
        IGR(igr::ELEMENT) = es_word;
        IGR(igr::VALUE_KIND) = kind_word;
    } else {
        // A compressed grid (1024 added to the size) shows in byte 1.
        IGR(igr::ELEMENT) = second > 0 ? -first : first;
        std::int32_t kind = kind_word;
        if (kind == 3)
            kind = 2;
        else if (kind == 2 && first == 2)
            kind = 1;
        IGR(igr::VALUE_KIND) = kind;
    }
    const std::int32_t sense = geosoft::get_i32(b, geosoft::off::KX);
    IGR(igr::SCAN_SENSE) = sense;

    std::int32_t nc = geosoft::get_i32(b, geosoft::off::NE);
    std::int32_t nr = geosoft::get_i32(b, geosoft::off::NV);
    double dx = geosoft::get_f64(b, geosoft::off::DE);
    double dy = geosoft::get_f64(b, geosoft::off::DV);
    if (column_ordered(sense)) {
        std::swap(nc, nr);
        std::swap(dx, dy);
    }
    IGR(igr::NCOLS) = nc;
    IGR(igr::NROWS) = nr;
    RGR(rgr::DX) = static_cast<Real>(dx);
    RGR(rgr::DY) = static_cast<Real>(dy);
    RGR(rgr::XMIN) = static_cast<Real>(geosoft::get_f64(b, geosoft::off::X0));
    RGR(rgr::XMAX) = RGR(rgr::XMIN) + static_cast<Real>(static_cast<std::int64_t>(nc) - 1) * RGR(rgr::DX);
    RGR(rgr::YMIN) = static_cast<Real>(geosoft::get_f64(b, geosoft::off::Y0));
    RGR(rgr::YMAX) = RGR(rgr::YMIN) + static_cast<Real>(static_cast<std::int64_t>(nr) - 1) * RGR(rgr::DY);
    RGR(rgr::BASE) = static_cast<Real>(geosoft::get_f64(b, geosoft::off::ZBASE));
    RGR(rgr::MULT) = static_cast<Real>(geosoft::get_f64(b, geosoft::off::ZMULT));

    const std::int32_t size = IGR(igr::ELEMENT) < 0 ? -IGR(igr::ELEMENT) : IGR(igr::ELEMENT);
    if (isoline) {
        if (size == 4) RGR(rgr::BLANK) = grd_const<Real>(geosoft::BLANK);
        if (size == 2) RGR(rgr::BLANK) = Real(-32767);
        if (size == 1) RGR(rgr::BLANK) = Real(-127);
    } else {
        set_blank(RGR, IGR(igr::VALUE_KIND), size);
    }

    // Value range at 160 and 164, in data units.
    const bool unknown_bytes = std::equal(buf.begin() + 160, buf.begin() + 164, kUnknownRange);
    bool known = !unknown_bytes;
    Real lo = 0, hi = 0;
    const bool as_reals = isoline ? size == 4 : IGR(igr::VALUE_KIND) == 2;
    const bool as_ints = isoline ? (size == 1 || size == 2) : !as_reals;
    if (known && as_reals) {
        const float f160 = geosoft::get_f32(b, 160);
        const float f164 = geosoft::get_f32(b, 164);
        if (!std::isfinite(f160) || f160 < grdconst::kNullLimit) known = false;
        lo = static_cast<Real>(f160);
        hi = static_cast<Real>(f164);
    } else if (known && as_ints) {
        const std::int32_t i160 = geosoft::get_i32(b, 160);
        const std::int32_t i164 = geosoft::get_i32(b, 164);
        const bool sentinel = isoline ? i160 == -32767
                                      : (size == 1 && i160 == -127) || (size == 2 && i160 == -32767) ||
                                            (size == 4 && i160 == -2147483647);
        if (sentinel) known = false;
        lo = static_cast<Real>(i160);
        hi = static_cast<Real>(i164);
    }
    // The contouring edition reads no range for values of other sizes and
    // leaves the preset in place.
    if (as_reals || as_ints) {
        RGR(rgr::ZMIN) = known ? lo / RGR(rgr::MULT) + RGR(rgr::BASE) : RGR(rgr::BLANK);
        RGR(rgr::ZMAX) = known ? hi / RGR(rgr::MULT) + RGR(rgr::BASE) : RGR(rgr::BLANK);
    }
    RGR(rgr::MEAN) = RGR(rgr::BLANK);
    RGR(rgr::STDDEV) = RGR(rgr::BLANK);
    job.IERR = 0;
}

}  // namespace

bool geosoft_content_test(std::span<const unsigned char, kGridProbeBytes> probe, int& variant, GrdEdition edition) {
    const std::span<const unsigned char> b(probe);
    const std::int32_t kind = geosoft::get_i32(b, 4);
    if (edition == GrdEdition::Isoline) {
        const std::int32_t size = geosoft::get_i32(b, 0);
        if (size >= 1 && size <= 4 && kind >= 0 && kind <= 2) {
            variant = 0;
            return true;
        }
    } else {
        // Only the first byte of the element size counts, so compressed
        // grids of 1-, 2- or 4-byte values pass and 8-byte grids do not.
        const int first = static_cast<signed char>(probe[0]);
        if (first >= 1 && first <= 4 && kind >= 0 && kind <= 3) {
            variant = 0;
            return true;
        }
    }
    if (is_record_length_28(b, 0) && is_record_length_28(b, 32)) {
        variant = 1;
        return true;
    }
    return false;
}

template <typename Real>
void read_header_geosoft(HeaderJob<Real>& job) {
    if (job.IGR(igr::BANDS) == 1)
        read_big_endian_record(job);
    else
        read_ordinary(job);
}

template void read_header_geosoft<float>(HeaderJob<float>&);
template void read_header_geosoft<double>(HeaderJob<double>&);
