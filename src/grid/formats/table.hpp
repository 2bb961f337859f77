// The table of grid formats that recognition consults: status codes, the
// extension rules, the content tests in the order they are tried, which
// formats read a ".hdr" side file, and the small byte-field helpers the
// binary readers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "grid/formats/format.hpp"

namespace grdfmt {

// Status codes of the recognition frame.
inline constexpr int kErrBlankName = -1;       // name blank or beginning with NUL
inline constexpr int kErrIsolineNul = -1000;   // contouring edition: NUL in the first position
inline constexpr int kErrShortName = -1001;    // name of one character (or blank, contouring edition)
inline constexpr int kErrNoFile = -1002;       // no such file
inline constexpr int kErrIsolineText = -1004;  // contouring edition: text header with fewer than four numbers
inline constexpr int kErrUnknown = -1005;      // no format recognised, or an elevation tile of odd size
inline constexpr int kErrShortFile = -1006;    // fewer than kGridProbeBytes, or the file cannot be read
inline constexpr int kStageSideFile = -2000;   // opening the ".hdr" side file (kept if the open fails)
inline constexpr int kErrNoSideFile = -2001;   // the ".hdr" side file does not exist
inline constexpr int kStageTextOpen = -2002;   // opening a line-oriented text grid (formats 1, 3, 7, 9)
inline constexpr int kStageBinaryOpen = -2003; // opening any other grid file
inline constexpr int kErrSurfer7 = -2019;      // Surfer 7 sections out of order, or the file ends inside them
inline constexpr int kErrSrtmName = -2020;     // SRTM tile name without a readable latitude and longitude

// Faults of the Surfer, elevation-tile and binary readers that get a status
// of their own.
inline constexpr int kErrSurferShort = -2101;  // "DSBB" file ends inside its 56-byte header
inline constexpr int kErrSurferText = -2102;   // "DSAA" header ends early or holds a field that is no number
inline constexpr int kErrDtedHeader = -2103;   // DTED header ends early or its digit fields do not read
inline constexpr int kErrBinaryShort = -2104;  // formats 8, 10, 11, 12, 19, 20, 22: file ends inside the header
                                               // (format 19: before the values it announces)
inline constexpr int kErrBadCount = -2105;     // a count or size is not finite or outside the 32-bit range

// ---- extensions ----

// Elevation tiles choose between codes 16 and 17 by the file size.
enum class SizeRule { None, Srtm, Dted };

struct ExtensionRule {
    std::array<std::string_view, 4> spellings;  // exact spellings; unused entries empty
    int code;                                   // format code (16 for the elevation tiles, refined by size)
    SizeRule size_rule;
    int data_start;                             // IGR(4) set by the rule, -1 when the rule sets none
};

// The extension rules in the order they are compared.
std::span<const ExtensionRule> extension_table(GrdEdition edition);
// The rule whose spelling ends the name (names of more than four characters
// only), or nullptr.
const ExtensionRule* match_extension(std::string_view name, GrdEdition edition);
// Format code of an elevation tile of this many bytes: 16 or 17, or 0 when
// the size fits neither post count.
int elevation_code_by_size(std::int64_t size, SizeRule rule);

// ---- content tests ----

struct ProbeContext {
    std::span<const unsigned char, kGridProbeBytes> probe;  // the start of the file
    GrdEdition edition = GrdEdition::Current;
    bool single_precision = true;               // precision of the record being filled
    // Results that a test hands to the frame:
    int variant = 0;                            // IGR(2) of a Geosoft grid
    bool surfer_text = false;                   // "DSAA" rather than "DSBB"
    bool have_extents = false;                  // format 22 test decoded RGR(1) to RGR(6)
    std::array<double, 6> extents{};           // ... these values, already in the record's precision
    int status = 0;                             // a test may end recognition with a status of its own
};

struct ContentTest {
    std::string_view label;
    int code;
    bool (*holds)(ProbeContext&);
};

// The content tests in the order they are tried; the first that holds decides.
std::span<const ContentTest> content_tests(GrdEdition edition);

// Content tests that live with their formats (binary.cpp).
bool content_test_kgrid(ProbeContext& c);      // format 12: "K", rows and columns > 0
bool content_test_extents22(ProbeContext& c);  // format 22: zero words, counts, sane extents
bool content_test_header10(ProbeContext& c);   // format 10
bool content_test_counts20(ProbeContext& c);   // format 20: counts agree with extents
bool content_test_header19(ProbeContext& c);   // format 19

// ---- opening ----

// Formats 5, 6 and 18 keep their header in a ".hdr" side file (the contouring
// edition knows only 5 and 6).
bool has_side_file(int code, GrdEdition edition);
// The side file of grid NAME: the name without its last four characters
// followed by ".hdr" (survey.bil has survey.hdr).
std::string side_file_name(std::string_view name);
// The stage code in force while the header file is opened.
int open_stage(int code, bool side_file);

// ---- byte fields ----

std::int16_t le_i16(std::span<const unsigned char> b, std::size_t at);
std::int32_t le_i32(std::span<const unsigned char> b, std::size_t at);
float le_f32(std::span<const unsigned char> b, std::size_t at);
double le_f64(std::span<const unsigned char> b, std::size_t at);
std::int32_t be_i32(std::span<const unsigned char> b, std::size_t at);
float be_f32(std::span<const unsigned char> b, std::size_t at);

// Where the values lie and how they are stored: data start, element code,
// scan sense and value kind, IGR(4) to IGR(7).
struct ValueLayout {
    std::int32_t data_start, element, sense, kind;
};
void set_layout(Igr& IGR, const ValueLayout& layout);

// Read exactly n bytes from the given offset (read_header_at) or from where
// the handle stands (read_header_next): 0 when all were read; SHORT_STATUS,
// the reader's own status, when the file ends first; kErrShortFile (the file
// cannot be read) when the seek or a read fails, which is never taken for
// the end of the file.
int read_header_at(int fd, std::int64_t offset, void* buf, std::size_t n, int short_status);
int read_header_next(int fd, void* buf, std::size_t n, int short_status);
inline int read_header_at(int fd, std::int64_t offset, std::span<unsigned char> out, int short_status) {
    return read_header_at(fd, offset, out.data(), out.size(), short_status);
}

// A count held in a real field, truncated toward zero; false when the value
// is not finite or the result lies outside the 32-bit range.
bool count_from_real(double value, std::int32_t& count);

// The node count (hi - lo) / step + 1, truncated toward zero with a tolerance
// of 1e-4 of a cell so that rounding noise never loses a node: 0 to 0.3 at
// 0.1 gives 4, while 0 to 0.35 at 0.1 still gives 4. False when the count is
// not finite or outside the 32-bit range.
bool count_from_extent(double lo, double hi, double step, std::int32_t& count);

}  // namespace grdfmt
