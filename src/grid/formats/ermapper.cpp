// ER Mapper raster header (".ers"): data offset, cell type and byte order,
// grid size, cell size, null value, registration, band names, datum and
// projection; the data file's name and its rows.
#include "grid/formats/ermapper.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "grid/byteorder.hpp"
#include "grid/formats/format.hpp"
#include "grid/formats/table.hpp"
#include "grid/geosoft.hpp"
#include "grid/hdrtext.hpp"
#include "platform/file.hpp"

namespace {

// Size of the line buffer that RDLINE fills for each header line.
constexpr std::size_t kLineLength = 512;
// Minimum width of a keyword's value text and the longest quoted name kept.
constexpr std::size_t kValueLength = 80;
// Status when a header lacks a readable row count, column count, spacing or origin, or has a size
// or spacing that is not positive.
constexpr int kStatusIncomplete = -2005;

// Keywords match anywhere in the line, so the order of the tests in the reading loop decides which
// branch a line takes.
bool has(std::string_view line, std::string_view key) { return line.find(key) != std::string_view::npos; }

// The value text of a keyword line: what follows the first "=", or, without
// one, what follows the keyword's fallback position. Blank-padded so that the
// field routines always find a field that begins within it.
std::string value_of(const std::string& line, std::size_t fallback) {
    // Example: "NROFLINES = 100" gives " 100", trimmed and then padded with blanks to 81
    // characters.
    const std::size_t eq = line.find('=');
    std::string v;
    if (eq != std::string::npos) v = line.substr(eq + 1);
    else if (fallback < line.size()) v = line.substr(fallback);
    v = std::string(hdrtext::rtrim(v));
    // A value shorter than kValueLength grows to kValueLength + 1 characters; a longer one gains
    // exactly one trailing blank.
    v.resize(std::max(v.size(), kValueLength) + 1, ' ');
    return v;
}

// A quoted name, or the value text without its trailing blanks.
std::string name_of(const std::string& line, const std::string& value) {
    // Example: DATUM = "WGS84" keeps up to 80 characters after the first quote, "WGS84\"", then
    // drops the last character.
    const std::size_t q = line.find('"');
    if (q == std::string::npos) return std::string(hdrtext::rtrim(value));
    std::string s = std::string(hdrtext::rtrim(line.substr(q + 1, kValueLength)));
    if (!s.empty()) s.pop_back();  // the closing quote
    return s;
}

// An angle d:m:s (or decimal degrees without a colon); the sign of the
// degrees applies to the whole angle, "-0:30:00" included.
template <typename Real>
bool decode_angle(const std::string& value, Real& out) {
    // Example: "-0:30:00" parses its degrees as zero, so the sign is taken from the text and the
    // result is -(0 + 0.5) = -0.5. With a single colon, the text after it counts as seconds. Any
    // value containing a colon returns true.
    const std::string_view v = hdrtext::trim(value);
    const std::size_t c1 = v.find(':');
    if (c1 == std::string_view::npos) return hdrtext::first_field(v, out);
    const std::string_view deg_text = hdrtext::trim(v.substr(0, c1));
    const bool negative = !deg_text.empty() && deg_text.front() == '-';
    Real deg = static_cast<Real>(hdrtext::to_double(deg_text));
    Real minutes = Real(0), seconds = Real(0);
    const std::string_view rest = hdrtext::trim(v.substr(c1 + 1));
    const std::size_t c2 = rest.find(':');
    if (c2 == std::string_view::npos) {
        seconds = static_cast<Real>(hdrtext::to_double(rest));
    } else {
        minutes = static_cast<Real>(hdrtext::to_double(rest.substr(0, c2)));
        seconds = static_cast<Real>(hdrtext::to_double(rest.substr(c2 + 1)));
    }
    const Real frac = (seconds / Real(60) + minutes) / Real(60);
    out = negative ? -(std::fabs(deg) + frac) : deg + frac;
    return true;
}

// Band 3 gives "Band  3" with two blanks, and band 12 gives "Band 1" + "2" = "Band 12", so names
// up to 19 keep the same width.
std::string default_band_name(int band) {
    if (band <= 9) return "Band  " + std::to_string(band);
    return "Band 1" + std::to_string(band - 10);
}

}  // namespace

// Reads keyword lines until an empty line, the data end or "DATASETHEADER END", filling IGR, RGR
// and PIXSTR as keywords appear. It then requires the sizes, spacings and origin, and turns the
// registration cell into node extents. IERR ends as 0, kStatusIncomplete or the short-file status.
template <typename Real>
void read_header_ermapper(HeaderJob<Real>& job) {
    Igr& IGR = job.IGR;
    RgrT<Real>& RGR = job.RGR;
    Pixstr& PIXSTR = job.PIXSTR;
    const bool isoline = job.edition == GrdEdition::Isoline;
    const Real blank32 = static_cast<Real>(geosoft::BLANK);

    // Defaults that hold when the header lacks the matching keywords; the isoline edition differs
    // only in IGR(5), the element code base and how byte order is stored.
    IGR(2) = 1;
    IGR(3) = 1;
    IGR(4) = 0;
    IGR(5) = isoline ? 0 : 1;
    IGR(6) = 1;
    IGR(7) = 1;
    RGR(rgr::BLANK) = blank32;

    // Only the have_* flags for rows, columns, spacings and origin are required; a missing
    // registration cell counts as 0.
    Real xorg = Real(0), yorg = Real(0);
    bool have_xorg = false, have_yorg = false;
    bool skip_section = false, geo_coords = false, coord_raw = false, lsb = true;
    bool have_rows = false, have_cols = false, have_dx = false, have_dy = false, have_x = false, have_y = false;
    bool null_read = false;
    int nband = 0;
    std::string datum, projection;

    std::string raw(kLineLength, ' ');
    // The next line, prepared: 1, or 0 for an empty line or the end of the
    // data, or -1 when a read or seek fails.
    auto next_line = [&](std::string& out) -> int {
        int nc = 0, iost = 0;
        RDLINE(job.fd, raw, nc, iost);
        if (iost < 0) return -1;
        if (nc == 0) return 0;
        out = raw;
        hdrtext::keyword_line(out);
        return 1;
    };

    std::string line;
    for (;;) {
        const int got = next_line(line);
        if (got < 0) {
            job.IERR = grdfmt::kErrShortFile;  // a read that fails: the file cannot be read
            return;
        }
        if (got == 0) break;
        // Inside WARPCONTROL and REGIONINFO blocks every line is ignored until the block's END, so
        // coordinates or sizes there cannot overwrite the dataset's own.
        if (skip_section) {
            if (has(line, "WARPCONTROL END") || has(line, "REGIONINFO END")) skip_section = false;
        } else if (has(line, "HEADEROFFSET")) {
            std::int32_t v = 0;
            if (hdrtext::first_field(value_of(line, 13), v)) IGR(igr::DATA_START) = v;
        } else if (has(line, "COORDINATETYPE")) {
            const std::string v = value_of(line, 14);
            if (has(v, "LL") || has(v, "LATLONG")) geo_coords = true;
            else if (has(v, "RAW")) coord_raw = true;
        } else if (has(line, "NULLCELLVALUE")) {
            const std::string v = value_of(line, 14);
            // A null value written with exponent E+75 is out of single-precision range and maps to
            // the -1.0E32 blank. A readable value below the blank, such as -1.0E38, is raised to
            // it.
            if (has(v, "E+75")) {
                RGR(rgr::BLANK) = blank32;
                null_read = true;
            } else {
                double d = 0.0;  // decoded in double precision whatever the record's
                if (hdrtext::first_field(v, d)) {
                    RGR(rgr::BLANK) = d < static_cast<double>(blank32) ? blank32 : static_cast<Real>(d);
                    null_read = true;
                }
            }
        } else if (has(line, "CELLTYPE")) {
            // Tests run longest name first: "INTEGER" also appears in "8BITINTEGER" and
            // "16BITINTEGER", so it must come last. A cell type matching none, such as a 4-byte
            // real, keeps the base code (1, or 0 for the isoline edition).
            const std::string v = value_of(line, 9);
            const int base = isoline ? 0 : 1;
            int code = base;
            if (has(v, "8BYTEREAL")) code = base + 4;
            else if (has(v, "8BITINTEGER")) code = base + 3;
            else if (has(v, "16BITINTEGER")) code = base + 2;
            else if (has(v, "INTEGER")) code = base + 1;
            IGR(igr::ELEMENT) = code;
            if (!isoline) IGR(igr::VALUE_KIND) = has(v, "UNSIGNED") ? 0 : 1;
        } else if (has(line, "BYTEORDER")) {
            // Any byte order other than one containing "MSB" counts as least significant byte
            // first.
            lsb = !has(value_of(line, 11), "MSB");
        } else if (has(line, "XDIMENSION")) {
            // "|| have_dx" keeps an earlier success when a later line of the same keyword cannot
            // be read.
            have_dx = hdrtext::first_field(value_of(line, 11), RGR(rgr::DX)) || have_dx;
        } else if (has(line, "YDIMENSION")) {
            have_dy = hdrtext::first_field(value_of(line, 11), RGR(rgr::DY)) || have_dy;
        } else if (has(line, "NROFLINES")) {
            have_rows = hdrtext::first_field(value_of(line, 10), IGR(igr::NROWS)) || have_rows;
        } else if (has(line, "NROFCELLSPERLINE")) {
            have_cols = hdrtext::first_field(value_of(line, 16), IGR(igr::NCOLS)) || have_cols;
        } else if (has(line, "DATUM")) {
            datum = name_of(line, value_of(line, 7));
        } else if (has(line, "PROJECTION")) {
            projection = name_of(line, value_of(line, 12));
        } else if (has(line, "METERSX") || has(line, "EASTINGS")) {
            have_x = hdrtext::first_field(value_of(line, 9), RGR(rgr::XMIN)) || have_x;
        } else if (has(line, "METERSY") || has(line, "NORTHINGS")) {
            have_y = hdrtext::first_field(value_of(line, 9), RGR(rgr::YMIN)) || have_y;
        } else if ((has(line, "LATITUDE") || has(line, "LONGITUDE")) && geo_coords) {
            if (has(line, "LONGITUDE")) have_x = decode_angle(value_of(line, 9), RGR(rgr::XMIN)) || have_x;
            else have_y = decode_angle(value_of(line, 9), RGR(rgr::YMIN)) || have_y;
        } else if (has(line, "ORIGINCELLX") || has(line, "REGISTRATIONCELLX")) {
            have_xorg = hdrtext::first_field(value_of(line, 11), xorg) || have_xorg;
        } else if (has(line, "ORIGINCELLY") || has(line, "REGISTRATIONCELLY")) {
            have_yorg = hdrtext::first_field(value_of(line, 11), yorg) || have_yorg;
        } else if (has(line, "NROFBANDS")) {
            std::int32_t n = 0;
            if (hdrtext::first_field(value_of(line, 10), n)) {
                // Every band counts; the record names the first 16.
                IGR(igr::BANDS) = n;
                for (int i = 1; i <= std::min(n, Pixstr::kSlots); ++i) PIXSTR.set(i, default_band_name(i));
            }
        } else if (has(line, "BEGIN") && has(line, "BANDID")) {
            // The band name is on the line after the BEGIN BANDID line. Names read this way
            // replace the defaults in order from slot 1; an empty line here ends the header.
            const int g = next_line(line);
            if (g < 0) {
                job.IERR = grdfmt::kErrShortFile;
                return;
            }
            if (g == 0) break;
            std::string name(hdrtext::trim(value_of(line, 10)));
            if (!name.empty() && name.front() == '"') name.erase(0, 1);
            if (!name.empty() && name.back() == '"') name.pop_back();
            if (++nband <= Pixstr::kSlots) PIXSTR.set(nband, name);
        } else if (has(line, "WARPCONTROL BEGIN") || has(line, "REGIONINFO BEGIN")) {
            skip_section = true;
        }
        if (has(line, "DATASETHEADER END")) break;
    }

    // The negated comparisons also reject NaN spacings.
    if (!have_rows || !have_cols || !have_dx || !have_dy || !have_x || !have_y || IGR(igr::NCOLS) <= 0 ||
        IGR(igr::NROWS) <= 0 || !(RGR(rgr::DX) > Real(0)) || !(RGR(rgr::DY) > Real(0))) {
        job.IERR = kStatusIncomplete;
        return;
    }
    (void)coord_raw;  // a raw-coordinate header without a cell position registers at cell 0 like any other
    if (!have_xorg) xorg = Real(0);
    if (!have_yorg) yorg = Real(0);
    IGR(igr::SCAN_SENSE) = -2;

    // Example: with x 1000, RGR(5) 10 and xorg 0, RGR(1) becomes 1005, half a cell in. The y
    // registration counts from the top row: with y 5000, 100 rows, RGR(6) 10 and yorg 0, RGR(3) is
    // 4005 and RGR(4) is 4995.
    RGR(1) = RGR(1) - (xorg - Real(0.5)) * RGR(5);
    RGR(2) = RGR(1) + static_cast<Real>(IGR(8) - 1) * RGR(5);
    RGR(3) = RGR(3) - (static_cast<Real>(IGR(9)) - yorg - Real(0.5)) * RGR(6);
    RGR(4) = RGR(3) + static_cast<Real>(IGR(9) - 1) * RGR(6);

    // A null value read for 32-bit integer cells is divided by 1000, as the
    // grid conversion divides those cells; the -1.0E32 preset of a header
    // without a null value is not.
    const int int32_code = isoline ? 1 : 2;
    if (IGR(igr::ELEMENT) == int32_code && null_read) RGR(rgr::BLANK) = RGR(rgr::BLANK) / Real(1000);
    // The isoline edition records byte order in VALUE_KIND (0 low byte first). The other edition
    // negates ELEMENT for MSB data, as the elevation readers use -2 for big-endian heights.
    if (isoline) IGR(igr::VALUE_KIND) = lsb ? 0 : 1;
    else if (!lsb) IGR(igr::ELEMENT) = -IGR(igr::ELEMENT);

    // A datum and projection that are both non-blank replace the name in slot 1 as
    // "datum/projection".
    const std::string_view d = hdrtext::rtrim(datum);
    const std::string_view p = hdrtext::rtrim(projection);
    if (!hdrtext::trim(d).empty() && !hdrtext::trim(p).empty())
        PIXSTR.set(1, std::string(d) + "/" + std::string(p));
    job.IERR = 0;
}

template void read_header_ermapper<float>(HeaderJob<float>&);
template void read_header_ermapper<double>(HeaderJob<double>&);

// The header's name without ".ers" or ".ERS" is tried first, then with ".erm" appended. An empty
// string means neither lookup answered Yes.
std::string grdfmt::ermapper_data_file(const std::string& name) {
    std::string base = name;
    if (base.size() >= 4) {
        const std::string_view ext = std::string_view(base).substr(base.size() - 4);
        if (ext == ".ers" || ext == ".ERS") base.resize(base.size() - 4);
    }
    if (plat::file_at(base) == plat::Look::Yes) return base;
    if (plat::file_at(base + ".erm") == plat::Look::Yes) return base + ".erm";
    return {};
}

// Bytes per value for codes 4, 3 and 2; every other code uses 4 bytes. These match the isoline
// CELLTYPE codes: 0 for 4-byte real, 1 for 32-bit integer, 2 for 16-bit, 3 for 8-bit and 4 for
// 8-byte real.
int grdfmt::ermapper_value_bytes(int element) {
    switch (element) {
        case 4: return 8;
        case 3: return 1;
        case 2: return 2;
        default: return 4;
    }
}

// Converts the first out.size() values of RAW to floats, returning false when RAW holds fewer.
// With REVERSE set, byte swapping is done in place, so RAW is changed for the caller.
bool grdfmt::ermapper_row(std::span<std::byte> raw, int element, bool reverse, std::span<float> out) {
    const std::size_t n = out.size();
    if (raw.size() / static_cast<std::size_t>(ermapper_value_bytes(element)) < n) return false;
    int ierr = 0;
    switch (element) {
        case 4: {
            if (reverse) CHREVARR8(static_cast<int>(n), raw, ierr);
            for (std::size_t k = 0; k < n; ++k) {
                double d = 0;
                std::memcpy(&d, raw.data() + 8 * k, 8);
                out[k] = static_cast<float>(d);
            }
            break;
        }
        case 3:
            // 8-bit cells are read as unsigned 0 to 255 and need no byte swap.
            for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<float>(std::to_integer<unsigned char>(raw[k]));
            break;
        case 2: {
            if (reverse) CHREVARR2(static_cast<int>(n), raw, ierr);
            for (std::size_t k = 0; k < n; ++k) {
                std::int16_t v = 0;
                std::memcpy(&v, raw.data() + 2 * k, 2);
                out[k] = static_cast<float>(v);
            }
            break;
        }
        case 1: {
            if (reverse) CHREVARR(static_cast<int>(n), raw, ierr);
            for (std::size_t k = 0; k < n; ++k) {
                std::int32_t v = 0;
                std::memcpy(&v, raw.data() + 4 * k, 4);
                // 32-bit integers are read in thousandths, matching the division of their null
                // value: 12345 becomes 12.345.
                out[k] = static_cast<float>(v) / 1000.0f;
            }
            break;
        }
        default: {
            if (reverse) CHREVARR(static_cast<int>(n), raw, ierr);
            // 4-byte reals are copied bit for bit after any swap.
            for (std::size_t k = 0; k < n; ++k) std::memcpy(&out[k], raw.data() + 4 * k, 4);
            break;
        }
    }
    return true;
}
