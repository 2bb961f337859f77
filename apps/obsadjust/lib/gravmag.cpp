/*
 * Reads observation files in two header layouts and formats their lines for output. The gravity
 * layout has a single count line; the magnetic layout has three values, then two values with an
 * optional structure flag, then the count. ObsFile wraps a line reader and records after every
 * read whether it hit an error rather than the end of the file, so failures can be reported either
 * as runtime errors or as detected errors with the file and line. decode_observation reads each
 * data line in free format first and falls back to fixed columns. head_lines and observation_line
 * format the header and data lines for output.
 */
#include "obsadjust/lib/gravmag.hpp"

#include <algorithm>
#include <span>

#include "platform/blanks.hpp"
#include "platform/names.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace obsadjust {

namespace {

// A line without '!' is kept whole, because find returns npos and substr then takes everything.
std::string without_comment(std::string_view line) { return std::string(line.substr(0, line.find('!'))); }

// Counts runs of characters other than space; for example "1  2 3" gives 3. Only ' ' separates
// fields, so callers turn commas and tabs into spaces first.
std::size_t field_count(std::string_view s) {
    std::size_t n = 0;
    bool in = false;
    for (char c : s) {
        const bool blank = c == ' ';
        if (!blank && !in) ++n;
        in = !blank;
    }
    return n;
}

}  // namespace

// Only these exact spellings match; a mixed-case word such as "Grav" is not among them.
bool gravity_name(std::string_view regional) {
    for (const char* word : {"DEN", "den", "GRV", "grv", "GRAV", "grav"})
        if (plat::name_contains(regional, word)) return true;
    return false;
}

bool ObsFile::open(const std::string& path) { return in_.open(path); }

// read_error_ is overwritten on every call, so it describes only the most recent read.
bool ObsFile::next_line(std::string& line) {
    const plat::LineResult r = in_.read_line(line);
    read_error_ = r == plat::LineResult::Error;
    return r == plat::LineResult::Ok;
}

// Blank lines and comment-only lines may follow the observations; the first other line fails. If
// the loop ended on a read error, a runtime failure is returned instead.
plat::Failed ObsFile::nothing_after(long count) {
    std::string line;
    while (next_line(line))
        if (!plat::is_blank(without_comment(line), plat::BLANK_TAB))
            return failure("values after the " + std::to_string(count) + " observations counted");
    if (read_error_) return plat::runtime(unread_line());
    return std::nullopt;
}

std::string ObsFile::unread_line() const {
    // The number is one past the last line read, which names the line that could not be read.
    return in_.path() + ", line " + std::to_string(in_.line_number() + 1) + ": the line cannot be read";
}

plat::Failure ObsFile::missing_line(const std::string& what) const {
    // A read error takes priority over a plain end of file.
    if (read_error_) return plat::runtime(unread_line());
    // A file without a line is empty whatever it was to begin with.
    if (in_.line_number() == 0) return failure("the file is empty", false);
    return failure("the file ends before " + what);
}

plat::Failure ObsFile::failure(const std::string& what, bool runtime) const {
    const std::string where = in_.path() + ", line " + std::to_string(in_.line_number()) + ": " + what;
    // The flag chooses between a runtime failure and a detected error; both carry the path and the
    // last line read.
    return runtime ? plat::runtime(where) : plat::error({" " + where});
}

plat::Failed ObsFile::read_count(Head& h) {
    std::string line;
    if (!next_line(line)) return missing_line("the number of observations");
    return count_from(line, h);
}

plat::Failed ObsFile::count_from(const std::string& line, Head& h) const {
    // Text after '!' is ignored, so a comment may follow the count.
    if (textio::read_free(without_comment(line), {textio::Target(h.count)}) != textio::ReadStatus::Ok)
        return failure("the number of observations cannot be read");
    return std::nullopt;
}

plat::Failed ObsFile::read_line2(Head& h) {
    std::string line;
    if (!next_line(line)) return missing_line("its second header line");
    const std::string text = without_comment(line);
    std::span<float> h2(h.h2);
    // Reads two floats into h2 and then the flag.
    switch (textio::read_free(text, {h2, textio::Target(h.flag)})) {
    case textio::ReadStatus::Ok: return std::nullopt;
    case textio::ReadStatus::Eof:
        // Two values alone: structure flag 1.
        h.flag = 1;
        // Eof means too few values were found; exactly two values are accepted, with the flag left
        // at 1.
        if (textio::read_free(text, {h2}) == textio::ReadStatus::Ok) return std::nullopt;
        break;
    case textio::ReadStatus::Error: break;
    }
    return failure("the second header line cannot be read");
}

// Commas and tabs become spaces only for counting fields. Example: "100, 200, 300" counts as 3
// fields, so a non-gravity name tries the magnetic layout; a single field always goes to the
// gravity layout.
plat::Failed ObsFile::read_local_head(bool gravity, Head& h) {
    h = Head{};
    // The first line is looked at alike in both layouts, so that one file
    // ends the same way whatever the regional name makes of it.
    std::string line;
    if (!next_line(line)) return missing_line("its first line");
    const std::string text = without_comment(line);
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    const std::size_t fields = field_count(spaced);
    if (fields == 0) return failure("the first line holds no values", false);
    if (!gravity && fields > 1) {
        switch (textio::read_free(text, {std::span<float>(h.h1)})) {
        case textio::ReadStatus::Ok:
            h.layout = Layout::Magnetic;
            if (plat::Failed s = read_line2(h)) return s;
            return read_count(h);
        case textio::ReadStatus::Eof: return failure("the first line holds two values only", false);
        case textio::ReadStatus::Error:
            // Values that read with their commas as blanks: the line's only
            // fault is an empty value.
            if (textio::read_free(spaced, {std::span<float>(h.h1)}) != textio::ReadStatus::Error)
                return failure("the first line holds an empty value");
            break;
        }
    }
    // One field, or fields that are not three numbers: the gravity layout,
    // whose first line is the count.
    h.h1 = {};
    h.layout = Layout::Gravity;
    h.flag = 1;
    // The original line is read as the count; a line that is not a count fails there.
    return count_from(line, h);
}

// The caller fixes the layout here; unlike the local head, the first line is not inspected to
// choose one.
plat::Failed ObsFile::read_regional_head(Layout layout, Head& h) {
    h = Head{};
    h.layout = layout;
    if (layout == Layout::Gravity) return read_count(h);
    std::string line;
    if (!next_line(line)) return missing_line("its first header line");
    if (textio::read_free(without_comment(line), {std::span<float>(h.h1)}) != textio::ReadStatus::Ok)
        return failure("the first header line cannot be read");
    if (plat::Failed s = read_line2(h)) return s;
    return read_count(h);
}

// Any 'N' or 'n' anywhere in the line counts.
bool marks_missing(std::string_view line) { return line.find_first_of("Nn") != std::string_view::npos; }

bool decode_observation(std::string_view line, bool angles, Observation& o, std::string* why) {
    // In the fixed layout x, y and z take 10 columns each and the value takes 14; with angles, two
    // 8-column fields come before the value.
    static const textio::Layout plain("(3F10.0,F14.0)");
    static const textio::Layout with_angles("(3F10.0,2F8.0,F14.0)");
    o = Observation{};
    // The free-format read's problem is the line's: the fixed columns are
    // only its second chance.
    std::string problem;
    bool fixed = false;
    if (angles) {
        if (textio::read_free(line, {o.x, o.y, o.z, o.a1, o.a2, o.value}, &problem) == textio::ReadStatus::Ok)
            return true;
        // The observation is reset because the failed free read may have filled part of it.
        o = Observation{};
        fixed = with_angles.read_fixed(line, {o.x, o.y, o.z, o.a1, o.a2, o.value}) == textio::ReadStatus::Ok;
    } else {
        if (textio::read_free(line, {o.x, o.y, o.z, o.value}, &problem) == textio::ReadStatus::Ok) return true;
        o = Observation{};
        fixed = plain.read_fixed(line, {o.x, o.y, o.z, o.value}) == textio::ReadStatus::Ok;
    }
    // why is set only when both reads fail, and then holds the free-format problem rather than the
    // fixed-column one.
    if (!fixed && why) *why = problem;
    return fixed;
}

// The count written is the number given by the caller, not the one read from the file. The
// magnetic layout gives three lines; the gravity layout gives only the count line.
std::vector<std::string> head_lines(const Head& h, long written) {
    std::vector<std::string> v;
    if (h.layout == Layout::Magnetic) {
        v.push_back((textio::FreeLine() << h.h1[0] << h.h1[1] << h.h1[2]).str());
        v.push_back((textio::FreeLine() << h.h2[0] << h.h2[1] << h.flag).str());
    }
    v.push_back((textio::FreeLine() << written).str());
    return v;
}

std::string observation_line(const Head& h, const Observation& o, float error) {
    static const textio::Layout plain("(3F10.1,2F14.4)");
    static const textio::Layout with_angles("(3F10.1,2F8.2,2F14.2)");
    // The error is written as an extra column after the value.
    const textio::Records r = h.angles() ? with_angles.format({o.x, o.y, o.z, o.a1, o.a2, o.value, error})
                                         : plain.format({o.x, o.y, o.z, o.value, error});
    // Returns the first formatted line, or an empty string if the layout produced none.
    return r.lines.empty() ? std::string() : r.lines.front();
}

}  // namespace obsadjust
