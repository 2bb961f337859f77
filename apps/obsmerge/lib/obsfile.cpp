#include "obsmerge/lib/obsfile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/blanks.hpp"
#include "textio/freeformat.hpp"
#include "textio/textfields.hpp"

namespace obsmerge {

void READLINE(plat::TextReader& FILE, std::string& LINE, int& IERR) {
    IERR = 0;
    std::string raw;
    for (;;) {
        const plat::LineResult r = FILE.read_line(raw);
        if (r != plat::LineResult::Ok) {
            LINE.clear();
            if (r == plat::LineResult::Error) IERR = -1;
            return;
        }
        if (!raw.empty() && raw.front() == '!') continue;
        if (raw.find("IPTYPE") != std::string::npos) continue;
        const std::size_t bang = raw.find('!');
        if (bang != std::string::npos) {
            raw.erase(bang);
        } else {
            const std::size_t quote = raw.find('\'');
            if (quote != std::string::npos) raw.erase(quote);
        }
        int nc = 0;
        TAIL(raw, nc);
        if (nc == 0) continue;
        LINE = std::move(raw);
        return;
    }
}

namespace {

constexpr float NO_SD = -99999.0f;

// Source blocks read from a file in layout B; later blocks are not read.
constexpr long long MAX_B_BLOCKS = 1000;

int tail_length(std::string_view s) {
    int nc = 0;
    TAIL(s, nc);
    return nc;
}

bool has_pole(std::string_view s) {
    return s.find("POLE") != std::string_view::npos || s.find("pole") != std::string_view::npos;
}

// Exactly n numbers from the start of the line.
bool decode_exact(std::string_view line, int n, std::span<float> v) {
    int nval = n;
    int ierr = 0;
    DCRARR(line, v, nval, ierr);
    return ierr > 0;
}

// Up to n numbers; count found in *count.
bool decode_upto(std::string_view line, int n, std::span<float> v, int& count) {
    int nval = -n;
    int ierr = 0;
    DCRARR(line, v, nval, ierr);
    count = nval;
    return ierr > 0;
}

// Four fixed-width 10-character fields run together with a value after
// them: blank the last character of each field so that they separate.
std::string split_fixed_54(std::string line) {
    for (std::size_t col : {10u, 20u, 30u, 40u}) {
        if (line.size() >= col) line[col - 1] = ' ';
    }
    return line;
}

// Column of the first blank (1-based); a line without one is taken as
// followed by blanks.
std::size_t first_blank_column(std::string_view line) {
    const std::size_t p = line.find(' ');
    return p == std::string_view::npos ? line.size() + 1 : p + 1;
}

// Two 10-character fields run together at the start of a source or receiver
// line: separate columns 1-10, 11-20 and the rest.
std::string split_fixed_20(const std::string& line) {
    return line.substr(0, 10) + ' ' + line.substr(10, 10) + ' ' + line.substr(20);
}

// Rounded to the nearest integer, halves away from zero; limited to the
// 32-bit range so that no out-of-range value reaches the conversion.
long long round_count(float v) {
    const double r = std::round(static_cast<double>(v));
    if (!(r > -2147483648.0)) return -2147483648LL;
    if (!(r < 2147483647.0)) return 2147483647LL;
    return static_cast<long long>(r);
}

std::string padded_name(const std::string& name) {
    std::string s = name;
    if (s.size() < 80) s.resize(80, ' ');
    return s;
}

plat::Failure failure(std::string message) { return plat::error({std::move(message)}); }

plat::Failure fail_sources(const std::string& name) {
    return failure(textio::free_line({" error decoding the number of sources for data file ", padded_name(name)}));
}

plat::Failure fail_format(const std::string& name) {
    return failure(textio::free_line({" error decoding the format for data file ", padded_name(name)}));
}

plat::Failure fail_locations(long long number) {
    return failure(textio::free_line({" error decoding source locations : ", number}));
}

plat::Failure fail_io(const plat::TextReader& file) {
    return failure(" error reading data file : " + file.path() + " after line " + std::to_string(file.line_number()));
}

// A data line after the last of the count line's source blocks.
plat::Failure fail_after_blocks(const plat::TextReader& file, long long nblocks) {
    return failure(textio::free_line({" error decoding data file " + file.path() + ", line " +
                                      std::to_string(file.line_number()) + ": data after the last of its " +
                                      std::to_string(nblocks) + " source blocks"}));
}

// A receiver line of source block J whose receiver is the line before's.
plat::Failure fail_repeated(const plat::TextReader& file, long long j) {
    return failure(textio::free_line({" error decoding data file " + file.path() + ", line " +
                                      std::to_string(file.line_number()) +
                                      ": the receiver of the line before it again, in source block " +
                                      std::to_string(j)}));
}

// Skip the title line.
bool skip_title(plat::TextReader& file) {
    std::string title;
    return file.read_line(title) != plat::LineResult::Error;
}

// The first meaningful line after the title, passing over a "POLE" line.
bool first_data_line(plat::TextReader& file, std::string& line) {
    int ierr = 0;
    READLINE(file, line, ierr);
    if (ierr == 0 && has_pole(line)) READLINE(file, line, ierr);
    return ierr == 0;
}

// Up to seven numbers of the first meaningful line, with the repair of a
// 54-character line whose fixed-width fields ran together.
bool decode_first_line(const std::string& line, std::span<float> v, int& count) {
    bool ok = decode_upto(line, 7, v, count);
    if (ok && count == 2 && tail_length(line) == 54) ok = decode_upto(split_fixed_54(line), 7, v, count);
    return ok;
}

plat::Failed read_blocks(plat::TextReader& file, const ObsFileInfo& info, bool as_b,
                          const std::function<void(const ObsReading&)>& deliver, std::string& warning) {
    const std::string& name = info.name;
    if (!skip_title(file)) return fail_io(file);
    std::string line;
    if (!first_data_line(file, line)) return fail_io(file);
    if (plat::is_blank(line, plat::BLANK_NUL)) return fail_sources(name);

    std::array<float, 8> v{};
    long long nblocks = 0;
    if (as_b) {
        // Blocks follow one another to the end of the file, at most
        // MAX_B_BLOCKS of them; the line just read is the first source line.
        nblocks = MAX_B_BLOCKS;
    } else {
        int count = 0;
        if (!decode_first_line(line, v, count) || count < 3) return fail_sources(name);
        nblocks = round_count(v[0]);
        line.clear();
    }

    const int nvalues = std::abs(info.ITYPE) + (as_b ? 2 : 0);
    int ierr = 0;
    for (long long j = 1; j <= nblocks; ++j) {
        if (plat::is_blank(line, plat::BLANK_NUL)) {
            READLINE(file, line, ierr);
            if (ierr != 0) return fail_io(file);
            if (as_b && plat::is_blank(line, plat::BLANK_NUL)) break;
        }
        ObsReading r;
        r.source = static_cast<int>(std::min<long long>(j, 2147483647LL));
        long long nrec = 0;
        if (as_b) {
            if (!decode_exact(line, 5, v)) return fail_locations(j);
            r.C1 = v[0];
            r.C1Y = v[1];
            r.C2 = v[2];
            r.C2Y = v[3];
            nrec = round_count(v[4]);
        } else {
            bool ok = decode_exact(line, 3, v);
            if (!ok && first_blank_column(line) == 21) ok = decode_exact(split_fixed_20(line), 3, v);
            if (!ok) return fail_locations(j);
            r.C1 = std::min(v[0], v[1]);
            r.C2 = std::max(v[0], v[1]);
            nrec = round_count(v[2]);
        }
        for (long long i = 1; i <= nrec; ++i) {
            READLINE(file, line, ierr);
            if (ierr != 0) return fail_io(file);
            r.SDATA = NO_SD;
            bool ok = decode_exact(line, nvalues, v);
            if (!ok && !as_b && first_blank_column(line) == 21)
                ok = decode_exact(split_fixed_20(line), nvalues, v);
            if (!ok) return fail_locations(j);
            if (as_b) {
                r.P1 = v[0];
                r.P1Y = v[1];
                r.P2 = v[2];
                r.P2Y = v[3];
                r.RDATA = v[4];
                if (nvalues == 6) r.SDATA = v[5];
            } else {
                const float P1 = std::min(v[0], v[1]), P2 = std::max(v[0], v[1]);
                // The receiver of the line before, again: a repeated line,
                // which puts every later block out of step with its lines.
                if (i > 1 && P1 == r.P1 && P2 == r.P2) return fail_repeated(file, j);
                r.P1 = P1;
                r.P2 = P2;
                r.RDATA = v[2];
                if (nvalues == 4) r.SDATA = v[3];
            }
            deliver(r);
        }
        line.clear();
    }
    if (!as_b) {
        // The count line's blocks are all read: a data line after them is
        // one the count leaves out, a line lost or repeated above it
        // having put the blocks out of step.
        READLINE(file, line, ierr);
        if (ierr != 0) return fail_io(file);
        if (!plat::is_blank(line, plat::BLANK_TAB_CR_NUL)) return fail_after_blocks(file, nblocks);
    }
    if (as_b && nblocks == MAX_B_BLOCKS) {
        // A data line after the last block read is data left out.
        READLINE(file, line, ierr);
        if (ierr == 0 && !plat::is_blank(line, plat::BLANK_NUL))
            warning = " only the first " + std::to_string(MAX_B_BLOCKS) +
                      " source blocks are read from : " + file.path();
    }
    return std::nullopt;
}

plat::Failed read_lines(plat::TextReader& file, const ObsFileInfo& info,
                         const std::function<void(const ObsReading&)>& deliver) {
    if (!skip_title(file)) return fail_io(file);
    const int nvalues = info.error_column ? 6 : 5;
    int source = 0;
    float prev_c1 = -1.0e32f;
    float prev_c2 = -1.0e32f;
    std::array<float, 8> v{};
    std::string line;
    int ierr = 0;
    for (;;) {
        READLINE(file, line, ierr);
        while (ierr == 0 && has_pole(line)) READLINE(file, line, ierr);
        if (ierr != 0) return fail_io(file);
        if (plat::is_blank(line, plat::BLANK_NUL)) break;
        bool ok = decode_exact(line, nvalues, v);
        if (!ok && tail_length(line) == 54) ok = decode_exact(split_fixed_54(line), nvalues, v);
        // Layout C has no source blocks: the message names the line.
        if (!ok) return fail_locations(file.line_number());
        ObsReading r;
        r.C1 = std::min(v[0], v[1]);
        r.C2 = std::max(v[0], v[1]);
        r.P1 = std::min(v[2], v[3]);
        r.P2 = std::max(v[2], v[3]);
        r.RDATA = v[4];
        r.SDATA = nvalues == 6 ? v[5] : NO_SD;
        // A new source starts when the pair moves on to larger positions.
        if (r.C2 - prev_c2 > 0.1f && std::fabs(r.C1 - prev_c1) > 0.1f) {
            ++source;
            prev_c1 = r.C1;
            prev_c2 = r.C2;
        }
        r.source = source;
        deliver(r);
    }
    return std::nullopt;
}

}  // namespace

bool has_error_column(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '/' || name[i] == '\\') start = i + 1;
    }
    const std::string_view base = name.substr(start);
    return base.find(".obs") != std::string_view::npos || base.find(".OBS") != std::string_view::npos;
}

plat::Failed detect_obs_layout(plat::TextReader& file, const std::string& name, ObsFileInfo& info) {
    info.name = name;
    info.error_column = has_error_column(name);
    const int type = info.error_column ? 4 : 3;
    if (!skip_title(file)) return fail_io(file);
    std::string line;
    if (!first_data_line(file, line)) return fail_io(file);
    if (plat::is_blank(line, plat::BLANK_NUL)) return fail_sources(name);

    std::array<float, 8> v{};
    int count = 0;
    if (!decode_first_line(line, v, count) || count < 3) return fail_sources(name);
    switch (count) {
    case 3:
        info.layout = ObsLayout::A;
        break;
    case 4:
        return fail_format(name);
    case 5: {
        // Whole when dropping the tenths digit changes nothing.
        const double fifth = v[4];
        const bool whole = std::trunc(std::trunc(10.0 * fifth) / 10.0) == fifth;
        info.layout = (fifth >= 1.0 && whole) ? ObsLayout::B : ObsLayout::C;
        break;
    }
    default:
        info.layout = ObsLayout::C;
        break;
    }
    info.ITYPE = info.layout == ObsLayout::C ? -type : type;
    if (!file.rewind()) return fail_io(file);
    return std::nullopt;
}

plat::Failed read_obs_file(plat::TextReader& file, const ObsFileInfo& info, bool IS3D,
                            const std::function<void(const ObsReading&)>& deliver, std::string& warning) {
    warning.clear();
    if (!file.rewind()) return fail_io(file);
    if (info.layout == ObsLayout::C) return read_lines(file, info, deliver);
    return read_blocks(file, info, IS3D || info.layout == ObsLayout::B, deliver, warning);
}

}  // namespace obsmerge
