/*
 * Holds the tables that grid recognition consults and the small helpers the format readers share.
 * A name is first matched against the extension rules by its last four characters. The probe bytes
 * then go through the content tests in list order, and the first test that holds decides the
 * format code. The contouring edition sees only the first seven extension rules and its own
 * shorter test list. Some tests also leave results in ProbeContext (the Surfer text flag, a
 * status) for the frame to read. Byte-field decoders, exact-length header reads and checked count
 * conversions serve the binary readers.
 */
#include "grid/formats/table.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "grid/hdrtext.hpp"
#include "grid/vulcan.hpp"
#include "platform/file.hpp"

namespace grdfmt {
namespace {

// Compares only as many bytes as the tag holds, so whatever follows the tag in the probe is
// ignored; the two trailing spaces of "PCIDSK  " are part of the match.
bool starts_with(std::span<const unsigned char, kGridProbeBytes> probe, std::string_view tag) {
    return std::memcmp(probe.data(), tag.data(), tag.size()) == 0;
}

// Extension rules, compared in this order. The contouring edition stops after
// the ESRI ASCII grid.
constexpr ExtensionRule kExtensions[] = {
    {{".ers", ".ERS"}, 1, SizeRule::None, -1},
    {{".gxf", ".GXF"}, 3, SizeRule::None, -1},
    {{".pix", ".PIX"}, 4, SizeRule::None, -1},
    {{".bil", ".BIL"}, 5, SizeRule::None, -1},
    {{".bip", ".BIP"}, 6, SizeRule::None, -1},
    {{".bgd", ".BGD"}, 8, SizeRule::None, -1},
    {{".ASC", ".asc", ".arc", ".ARC"}, 9, SizeRule::None, -1},
    {{".hgt", ".HGT"}, 16, SizeRule::Srtm, 0},
    {{".DT2", ".dt2", ".dt1", ".DT1"}, 16, SizeRule::Dted, 3428},
    {{".flt", ".FLT"}, 18, SizeRule::None, 0},
};
// The first seven rules run from ".ers" through the ESRI ASCII spellings (code 9), so the
// contouring edition never matches the elevation tiles or ".flt".
constexpr std::size_t kIsolineExtensions = 7;

bool tag_hash(ProbeContext& c) { return c.probe[0] == '#'; }
bool tag_pcidsk(ProbeContext& c) { return starts_with(c.probe, "PCIDSK  "); }
bool tag_chargrid(ProbeContext& c) { return starts_with(c.probe, "$$GRID$$"); }
bool tag_bgd(ProbeContext& c) { return starts_with(c.probe, "$$BGD"); }
bool tag_tool(ProbeContext& c) { return starts_with(c.probe, "TOOL"); }
// "DSAA" and "DSBB" both yield code 13, so this flag is the only thing that tells the Surfer
// header reader to read text rather than binary.
bool tag_dsaa(ProbeContext& c) {
    if (!starts_with(c.probe, "DSAA")) return false;
    c.surfer_text = true;
    return true;
}
bool tag_dsbb(ProbeContext& c) {
    if (!starts_with(c.probe, "DSBB")) return false;
    c.surfer_text = false;
    return true;
}
bool tag_dsrb(ProbeContext& c) { return starts_with(c.probe, "DSRB"); }
bool tag_cdf(ProbeContext& c) { return starts_with(c.probe, "CDF"); }
bool tag_ncols(ProbeContext& c) { return starts_with(c.probe, "ncols") || starts_with(c.probe, "NCOLS"); }
bool geosoft(ProbeContext& c) { return geosoft_content_test(c.probe, c.variant, c.edition); }
bool isoline_text(ProbeContext& c);

// The exact tag tests come before the structural tests (format 12 onward), so a file that begins
// with a known tag is decided by that tag and never reaches a looser test.
constexpr ContentTest kCurrentTests[] = {
    {"\"#\" (GXF)", 3, tag_hash},
    {"\"PCIDSK  \"", 4, tag_pcidsk},
    {"\"$$GRID$$\" (CHARGRID)", 7, tag_chargrid},
    {"\"$$BGD\"", 8, tag_bgd},
    {"\"TOOL\"", 11, tag_tool},
    {"\"DSAA\" (Surfer text)", 13, tag_dsaa},
    {"\"DSBB\" (Surfer binary)", 13, tag_dsbb},
    {"\"DSRB\" (Surfer 7)", 14, tag_dsrb},
    {"\"CDF\" (netCDF)", 21, tag_cdf},
    {"\"ncols\" or \"NCOLS\" (ESRI ASCII)", 9, tag_ncols},
    {"\"K\" 16-bit grid", 12, content_test_kgrid},
    {"integer counts and double extents", 22, content_test_extents22},
    {"Geosoft grid, ordinary or big-endian record", 2, geosoft},
    {"4096-byte real header", 10, content_test_header10},
    {"592-byte double header", 20, content_test_counts20},
    {"real header from byte 5", 19, content_test_header19},
};

// The contouring list has no Surfer or netCDF entries and ends with isoline_text, the one test
// here that can set a status of its own.
constexpr ContentTest kIsolineTests[] = {
    {"\"#\" (GXF)", 3, tag_hash},
    {"\"PCIDSK  \"", 4, tag_pcidsk},
    {"\"$$GRID$$\" (CHARGRID)", 7, tag_chargrid},
    {"\"$$BGD\"", 8, tag_bgd},
    {"\"TOOL\"", 11, tag_tool},
    {"\"ncols\" or \"NCOLS\" (ESRI ASCII)", 9, tag_ncols},
    {"Geosoft grid", 2, geosoft},
    {"4096-byte real header", 10, content_test_header10},
    {"text header of four extents", 4, isoline_text},
};

// The contouring edition's last test: a header that is not all blank whose
// first four fields read x1, x2, y1, y2 with x1 < x2 and y1 < y2. Fewer than
// four fields ends recognition with its own status.
bool isoline_text(ProbeContext& c) {
    // A probe made only of spaces is not taken for a text header, although blank fields might
    // otherwise parse.
    bool all_blank = true;
    for (unsigned char b : c.probe) all_blank = all_blank && b == ' ';
    if (all_blank) return false;
    std::string line(reinterpret_cast<const char*>(c.probe.data()), c.probe.size());
    CLEANUP(line, static_cast<int>(line.size()));
    std::array<float, 4> v{};
    int ierr = 0;
    FDCRARR(line, v, 4, ierr);
    if (ierr != 0) {
        c.status = kErrIsolineText;
        return false;
    }
    // Both comparisons are strict, so "0 10 5 5" (equal y extents) does not hold, and neither does
    // a reversed pair.
    return v[0] < v[1] && v[2] < v[3];
}

}  // namespace

std::span<const ExtensionRule> extension_table(GrdEdition edition) {
    std::span<const ExtensionRule> all(kExtensions);
    return edition == GrdEdition::Isoline ? all.first(kIsolineExtensions) : all;
}

const ExtensionRule* match_extension(std::string_view name, GrdEdition edition) {
    // A name of four characters or fewer, such as ".bil" alone, never matches. Spellings are
    // compared exactly, so ".Bil" matches no rule.
    if (name.size() <= 4) return nullptr;
    const std::string_view ext = name.substr(name.size() - 4);
    for (const ExtensionRule& rule : extension_table(edition))
        for (std::string_view s : rule.spellings)
            if (!s.empty() && s == ext) return &rule;
    return nullptr;
}

// SRTM: the number of 2-byte samples must be a square; 1201 x 1201 x 2 = 2884802 bytes gives n =
// 1201 and code 16. DTED: 3428 header bytes are removed and the rest halved; the 3601 test is
// tried first, so n = 1201 x 601 fails it (n / 3601 = 200) and passes the 1201 test (601 > 600),
// giving 16.
int elevation_code_by_size(std::int64_t size, SizeRule rule) {
    if (size < 0) return 0;
    if (rule == SizeRule::Srtm) {
        const auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(size / 2)));
        if (n == 1201) return 16;
        if (n == 3601) return 17;
        return 0;
    }
    if (rule == SizeRule::Dted) {
        const std::int64_t n = (size - 3428) / 2;
        if (n / 3601 > 1000) return 17;
        if (n / 1201 > 600) return 16;
        return 0;
    }
    return 0;
}

std::span<const ContentTest> content_tests(GrdEdition edition) {
    if (edition == GrdEdition::Isoline) return kIsolineTests;
    return kCurrentTests;
}

// Formats 5 and 6 read a side file in both editions, format 18 only in the current one.
bool has_side_file(int code, GrdEdition edition) {
    if (code == 5 || code == 6) return true;
    return code == 18 && edition == GrdEdition::Current;
}

// The last four characters are cut whatever they are; a name shorter than four gives ".hdr" alone.
std::string side_file_name(std::string_view name) {
    return std::string(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0)) + ".hdr";
}

// A side file outranks the format code: a BIL grid reports the side-file stage, not the binary
// one.
int open_stage(int code, bool side_file) {
    if (side_file) return kStageSideFile;
    if (code == 1 || code == 3 || code == 7 || code == 9) return kStageTextOpen;
    return kStageBinaryOpen;
}

// Going through uint16 makes the high bit the sign: bytes FF FF give -1.
std::int16_t le_i16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Starts from the highest byte at at + 3, so the byte at AT ends up least significant.
std::int32_t le_i32(std::span<const unsigned char> b, std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | b[at + static_cast<std::size_t>(k)];
    return static_cast<std::int32_t>(u);
}

std::int32_t be_i32(std::span<const unsigned char> b, std::size_t at) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u = (u << 8) | b[at + k];
    return static_cast<std::int32_t>(u);
}

float le_f32(std::span<const unsigned char> b, std::size_t at) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(le_i32(b, at)));
}

float be_f32(std::span<const unsigned char> b, std::size_t at) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(be_i32(b, at)));
}

// Unlike the other decoders this one hands the 8 bytes to the Vulcan binary decoder; the subspan
// needs at + 8 to lie within b.
double le_f64(std::span<const unsigned char> b, std::size_t at) {
    return DECODE_VULCAN_BINARY(b.subspan(at, 8), -1);
}

void set_layout(Igr& IGR, const ValueLayout& layout) {
    IGR(igr::DATA_START) = layout.data_start;
    IGR(igr::ELEMENT) = layout.element;
    IGR(igr::SCAN_SENSE) = layout.sense;
    IGR(igr::VALUE_KIND) = layout.kind;
}

// A negative count is a failed read and gives kErrShortFile; a short non-negative count is the end
// of the file and gives the caller's status.
int read_header_next(int fd, void* buf, std::size_t n, int short_status) {
    const std::int64_t got = plat::read_handle(fd, buf, n);
    if (got < 0) return kErrShortFile;
    return got == static_cast<std::int64_t>(n) ? 0 : short_status;
}

int read_header_at(int fd, std::int64_t offset, void* buf, std::size_t n, int short_status) {
    // The seek must land exactly on OFFSET; any other result counts as a failure, not as a short
    // file.
    if (plat::seek_handle(fd, offset, plat::Whence::Start) != offset) return kErrShortFile;
    return read_header_next(fd, buf, n, short_status);
}

// Truncation runs toward zero (3.9 gives 3, -2.5 gives -2), and the range check is made on the
// truncated value, so 2147483647.9 is accepted.
bool count_from_real(double value, std::int32_t& count) {
    if (!std::isfinite(value)) return false;
    const double t = std::trunc(value);
    if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;
    count = static_cast<std::int32_t>(t);
    return true;
}

// 0 to 0.7 at 0.1 gives q = 7.999999999999999 in double, which truncation alone would make 7; the
// 1e-4 nudge, signed like q, brings it to 8. A zero step makes q infinite or NaN and gives false.
bool count_from_extent(double lo, double hi, double step, std::int32_t& count) {
    const double q = (hi - lo) / step + 1.0;
    if (!std::isfinite(q)) return false;
    return count_from_real(q + std::copysign(1.0e-4, q), count);
}

}  // namespace grdfmt
