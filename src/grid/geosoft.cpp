/*
 * Reads and writes the 512-byte Geosoft header through a single parse and a single serialise, each
 * of which visits every field at its fixed offset. Private byte helpers assemble little-endian
 * values whatever the host's byte order. read_header and write_header first seek to byte 0 and
 * then do an exact-length read or a full write. The range fields are carried as raw 32-bit
 * patterns, so integer and float grids pass through unchanged. Stored float values are
 * byte-swapped only on a big-endian host.
 */
#include "grid/geosoft.hpp"

#include <bit>
#include <cstring>

#include "grid/byteorder.hpp"
#include "platform/file.hpp"

namespace geosoft {

namespace {

// Each byte is widened before shifting, so b[at + 3] << 24 is done in unsigned 32 bits rather than
// int.
std::uint32_t get_u32(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void put_u32(std::span<unsigned char> b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

// The low word is at AT and the high word at at + 4, so this matches put_u64.
std::uint64_t get_u64(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint64_t>(get_u32(b, at)) | static_cast<std::uint64_t>(get_u32(b, at + 4)) << 32;
}

void put_u64(std::span<unsigned char> b, std::size_t at, std::uint64_t v) {
    put_u32(b, at, static_cast<std::uint32_t>(v));
    put_u32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// Longer text is cut to WIDTH and shorter text is padded with spaces: "AB" in width 4 is stored as
// "AB  ".
void put_text(std::span<unsigned char> b, std::size_t at, std::size_t width, const std::string& text) {
    for (std::size_t k = 0; k < width; ++k)
        b[at + k] = k < text.size() ? static_cast<unsigned char>(text[k]) : static_cast<unsigned char>(' ');
}

// Returns exactly WIDTH characters, padding and any NULs included; nothing is trimmed.
std::string get_text(std::span<const unsigned char> b, std::size_t at, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), width);
}

// Called only when the host is big-endian.
[[maybe_unused]] void swap_floats(std::span<float> values) {
    for (float& v : values) REVBYT(v);
}

}  // namespace

float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::int32_t as_int(std::uint32_t bits) { return std::bit_cast<std::int32_t>(bits); }
std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

float Header::zmin() const { return as_float(zmin_bits); }
float Header::zmax() const { return as_float(zmax_bits); }
// Stores float bit patterns; for an integer grid, set zmin_bits and zmax_bits directly and read
// them back with as_int, since zmin() reinterprets the bits as a float.
void Header::set_range(float lo, float hi) {
    zmin_bits = float_bits(lo);
    zmax_bits = float_bits(hi);
}

std::int32_t get_i32(std::span<const unsigned char> b, std::size_t at) { return as_int(get_u32(b, at)); }
float get_f32(std::span<const unsigned char> b, std::size_t at) { return as_float(get_u32(b, at)); }
double get_f64(std::span<const unsigned char> b, std::size_t at) { return std::bit_cast<double>(get_u64(b, at)); }
void put_i32(std::span<unsigned char> b, std::size_t at, std::int32_t v) {
    put_u32(b, at, std::bit_cast<std::uint32_t>(v));
}
void put_f32(std::span<unsigned char> b, std::size_t at, float v) { put_u32(b, at, float_bits(v)); }
void put_f64(std::span<unsigned char> b, std::size_t at, double v) {
    put_u64(b, at, std::bit_cast<std::uint64_t>(v));
}

// Only the counts, scan sense, geometry and range are set; element size 4, float kind and the
// BLANK statistics come from the struct defaults.
Header system_header(std::int32_t ncols, std::int32_t nrows, std::int32_t scan_sense, double dx, double dy,
                     double x0, double y0, float zmin, float zmax) {
    Header h;
    h.line_length = ncols;
    h.line_count = nrows;
    h.scan_sense = scan_sense;
    h.line_spacing = dx;
    h.between_lines = dy;
    h.x0 = x0;
    h.y0 = y0;
    h.set_range(zmin, zmax);
    return h;
}

// The fields run contiguously from byte 0 to USER's 324 bytes ending at 512, so every byte of the
// header is written.
HeaderBytes serialise(const Header& h) {
    HeaderBytes out{};
    std::span<unsigned char> b(out);
    put_i32(b, off::ES, h.element_size);
    put_i32(b, off::SF, h.value_kind);
    put_i32(b, off::NE, h.line_length);
    put_i32(b, off::NV, h.line_count);
    put_i32(b, off::KX, h.scan_sense);
    put_f64(b, off::DE, h.line_spacing);
    put_f64(b, off::DV, h.between_lines);
    put_f64(b, off::X0, h.x0);
    put_f64(b, off::Y0, h.y0);
    put_f64(b, off::ROT, h.rotation);
    put_f64(b, off::ZBASE, h.base);
    put_f64(b, off::ZMULT, h.multiplier);
    put_text(b, off::LABEL, 48, h.label);
    put_text(b, off::MAPNO, 16, h.map_number);
    put_i32(b, off::PROJ, h.projection);
    put_i32(b, off::UNITX, h.x_unit);
    put_i32(b, off::UNITY, h.y_unit);
    put_i32(b, off::UNITZ, h.z_unit);
    put_i32(b, off::NVPTS, h.valid_count);
    // The range is written as raw bits rather than through put_f32, so an integer grid's range
    // keeps its int32 pattern.
    put_u32(b, off::ZMIN, h.zmin_bits);
    put_u32(b, off::ZMAX, h.zmax_bits);
    put_f32(b, off::ZMED, h.median);
    put_f32(b, off::ZMEAN, h.mean);
    put_f64(b, off::ZVAR, h.variance);
    put_i32(b, off::PRCS, h.reserved);
    put_text(b, off::USER, 324, h.user);
    return out;
}

Header parse(std::span<const unsigned char, kHeaderSize> bytes) {
    std::span<const unsigned char> b(bytes);
    Header h;
    h.element_size = get_i32(b, off::ES);
    h.value_kind = get_i32(b, off::SF);
    h.line_length = get_i32(b, off::NE);
    h.line_count = get_i32(b, off::NV);
    h.scan_sense = get_i32(b, off::KX);
    h.line_spacing = get_f64(b, off::DE);
    h.between_lines = get_f64(b, off::DV);
    h.x0 = get_f64(b, off::X0);
    h.y0 = get_f64(b, off::Y0);
    h.rotation = get_f64(b, off::ROT);
    h.base = get_f64(b, off::ZBASE);
    h.multiplier = get_f64(b, off::ZMULT);
    h.label = get_text(b, off::LABEL, 48);
    h.map_number = get_text(b, off::MAPNO, 16);
    h.projection = get_i32(b, off::PROJ);
    h.x_unit = get_i32(b, off::UNITX);
    h.y_unit = get_i32(b, off::UNITY);
    h.z_unit = get_i32(b, off::UNITZ);
    h.valid_count = get_i32(b, off::NVPTS);
    h.zmin_bits = get_u32(b, off::ZMIN);
    h.zmax_bits = get_u32(b, off::ZMAX);
    h.median = get_f32(b, off::ZMED);
    h.mean = get_f32(b, off::ZMEAN);
    h.variance = get_f64(b, off::ZVAR);
    h.reserved = get_i32(b, off::PRCS);
    h.user = get_text(b, off::USER, 324);
    return h;
}

void floats_from_file(std::span<float> values) {
    if constexpr (std::endian::native == std::endian::big) swap_floats(values);
}

void floats_to_file(std::span<float> values) {
    if constexpr (std::endian::native == std::endian::big) swap_floats(values);
}

// The seek puts the read at byte 0 wherever the handle stood before; on failure h is left
// untouched.
bool read_header(int fd, Header& h) {
    HeaderBytes bytes{};
    if (plat::seek_handle(fd, 0, plat::Whence::Start) != 0) return false;
    if (!plat::read_exact(fd, bytes.data(), bytes.size())) return false;
    h = parse(bytes);
    return true;
}

// The bytes are built before the seek, so a failed seek writes nothing.
bool write_header(int fd, const Header& h) {
    const HeaderBytes bytes = serialise(h);
    if (plat::seek_handle(fd, 0, plat::Whence::Start) != 0) return false;
    return plat::write_all(fd, bytes.data(), bytes.size());
}

}  // namespace geosoft
