// The Geosoft binary grid file: a 512-byte little-endian header followed by
// the stored lines of values.
//
// One serialiser and one parser of the header serve every writer and reader
// of the suite. Numbers are put together byte by byte in little-endian order,
// whatever the host, and the unaligned doubles are copied through bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace geosoft {

inline constexpr std::size_t kHeaderSize = 512;

// The blank value of every grid of the suite: a node without a value, in
// this file's values, in the grid records and in every in-memory grid. A
// single-precision value; where a double is needed it is widened
// (-1.0000000331813535E32), never written as the double -1.0E32.
inline constexpr float BLANK = -1.0E32f;

using HeaderBytes = std::array<unsigned char, kHeaderSize>;

// Field offsets within the header.
namespace off {
inline constexpr std::size_t ES = 0, SF = 4, NE = 8, NV = 12, KX = 16, DE = 20, DV = 28, X0 = 36, Y0 = 44,
                             ROT = 52, ZBASE = 60, ZMULT = 68, LABEL = 76, MAPNO = 124, PROJ = 140,
                             UNITX = 144, UNITY = 148, UNITZ = 152, NVPTS = 156, ZMIN = 160, ZMAX = 164,
                             ZMED = 168, ZMEAN = 172, ZVAR = 176, PRCS = 184, USER = 188;
}

// Every field of the header. The defaults are what this suite's writers
// store apart from the counts, geometry and range.
struct Header {
    std::int32_t element_size = 4;   // bytes per value; +1024 when compressed
    std::int32_t value_kind = 2;     // 0 unsigned, 1 signed, 2 float, 3 colour
    std::int32_t line_length = 0;    // values per stored line (columns)
    std::int32_t line_count = 0;     // stored lines (rows)
    std::int32_t scan_sense = 1;     // 1 bottom row first, -2 top row first
    double line_spacing = 0.0;       // spacing along a stored line
    double between_lines = 0.0;      // spacing between stored lines
    double x0 = 0.0;                 // x of the first column
    double y0 = 0.0;                 // y of the bottom row
    double rotation = 0.0;
    double base = 0.0;
    double multiplier = 1.0;         // stored s stands for s / multiplier + base
    std::string label = std::string(48, ' ');
    std::string map_number = std::string(16, ' ');
    std::int32_t projection = 0, x_unit = 0, y_unit = 0, z_unit = 0, valid_count = 0;
    // The range fields hold reals for float grids and int32 for integer
    // grids; they are kept as raw 32-bit patterns (see as_float / as_int).
    std::uint32_t zmin_bits = 0, zmax_bits = 0;
    float median = BLANK;
    float mean = BLANK;
    double variance = static_cast<double>(BLANK);
    std::int32_t reserved = 0;
    std::string user = std::string(324, ' ');

    float zmin() const;
    float zmax() const;
    void set_range(float lo, float hi);
};

float as_float(std::uint32_t bits);
std::int32_t as_int(std::uint32_t bits);
std::uint32_t float_bits(float v);

// The header of a grid that this suite writes: 4-byte floats, the given
// counts, row order code, geometry and value range, every other field at its
// default (rotation 0, base 0, multiplier 1, blank texts, -1.0E32 statistics).
Header system_header(std::int32_t ncols, std::int32_t nrows, std::int32_t scan_sense, double dx, double dy,
                     double x0, double y0, float zmin, float zmax);

HeaderBytes serialise(const Header& h);
Header parse(std::span<const unsigned char, kHeaderSize> bytes);

// Little-endian field access on a byte buffer.
std::int32_t get_i32(std::span<const unsigned char> b, std::size_t at);
float get_f32(std::span<const unsigned char> b, std::size_t at);
double get_f64(std::span<const unsigned char> b, std::size_t at);
void put_i32(std::span<unsigned char> b, std::size_t at, std::int32_t v);
void put_f32(std::span<unsigned char> b, std::size_t at, float v);
void put_f64(std::span<unsigned char> b, std::size_t at, double v);

// Convert stored 4-byte values between file order (little-endian) and the
// host's floats, in place. No-ops on a little-endian host.
void floats_from_file(std::span<float> values);
void floats_to_file(std::span<float> values);

// Read the 512-byte header at the start of an open file; false when the file
// cannot be positioned or holds fewer than 512 bytes.
bool read_header(int fd, Header& h);
// Write the header at the start of an open file; false on any failed
// seek or short write.
bool write_header(int fd, const Header& h);

}  // namespace geosoft
