// CHARGRID data lines: coding and decoding.
#include "grid/chargrid_lines.hpp"

#include <algorithm>
#include <cmath>

#include "grid/hdrtext.hpp"
#include "textio/fields.hpp"

namespace chargrid {

namespace {
// The 64 digits are the characters from ':' up to the one before 'z', so the blank mark 'z' can
// never be read as a digit.
constexpr char kZero = ':';   // digit 0, code 58
constexpr char kBlank = 'z';  // no data
constexpr std::int32_t kDigits = 64;

// The largest level nchar digits can hold, 64^nchar - 1: 63 for one digit, 262143 for three.
std::int32_t capacity(int nchar) {
    std::int32_t c = 1;
    for (int i = 0; i < nchar; ++i) c *= kDigits;
    return c - 1;
}
}  // namespace

// Clamping nchar to 1..3 and the level to 0..capacity keeps every level representable; digits are
// filled from the last, most significant first, so level 65 with two digits becomes two digits of
// value 1.
std::string encode_level(std::int32_t level, int nchar) {
    nchar = std::clamp(nchar, 1, 3);
    std::int32_t l = std::clamp(level, std::int32_t{0}, capacity(nchar));
    std::string code(static_cast<std::size_t>(nchar), kZero);
    for (int i = nchar - 1; i >= 0; --i) {
        code[static_cast<std::size_t>(i)] = static_cast<char>(kZero + l % kDigits);
        l /= kDigits;
    }
    return code;
}

// No checking here: callers such as decode_level test the characters first.
std::int32_t code_number(std::string_view code) {
    std::int32_t n = 0;
    for (char c : code) n = n * kDigits + (static_cast<unsigned char>(c) - kZero);
    return n;
}

bool is_blank_code(std::string_view code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c == kBlank; });
}

// The blank test comes before the digit test because 'z' lies outside the digit range and would
// otherwise be rejected.
std::int32_t decode_level(std::string_view code) {
    if (code.empty() || code.size() > 3) return kBadCode;
    if (is_blank_code(code)) return kBlankLevel;
    const auto digit = [](char c) {
        const int d = static_cast<unsigned char>(c) - kZero;
        return d >= 0 && d < kDigits;
    };
    if (!std::all_of(code.begin(), code.end(), digit)) return kBadCode;
    return code_number(code);
}

std::string row_label(std::int32_t row) {
    // F4.0 of the row number taken as a single-precision real.
    return textio::fmt_F(static_cast<double>(static_cast<float>(row)), kLabelWidth, 0);
}

// The second pass clamps to 0..1 and ignores low and high; the first clamps to low..high and
// shifts by low. With low 0, high 100, step 10, a value of 37 gives 3.7, truncated to level 3.
std::int32_t value_level(float value, float low, float high, float step, bool second_pass) {
    float z;
    if (second_pass) {
        z = std::min(std::max(value, 0.0f), 1.0f);
    } else {
        z = std::min(std::max(value, low), high) - low;
    }
    const float q = z / step;
    if (std::isnan(q) || q <= 0.0f) return 0;
    if (q >= static_cast<float>(kMaxLevel)) return kMaxLevel;
    return static_cast<std::int32_t>(std::trunc(q));
}

std::string format_row(std::int32_t row, std::span<const float> values, float blank, float low, float high,
                       float step, bool second_pass) {
    std::string out;
    const std::string label = row_label(row);
    // Long rows continue on further lines of at most kValuesPerLine codes, each repeating the row
    // label; an empty row yields an empty string.
    for (std::size_t start = 0; start < values.size(); start += kValuesPerLine) {
        const std::size_t end = std::min(values.size(), start + kValuesPerLine);
        out += label;
        for (std::size_t i = start; i < end; ++i) {
            if (values[i] == blank) out += "zzz";
            else out += encode_level(value_level(values[i], low, high, step, second_pass));
        }
        out += "\r\n";
    }
    return out;
}

bool decode_line(std::string_view line, int nchar, std::int32_t& label, std::vector<std::int32_t>& levels) {
    levels.clear();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (nchar < 1 || nchar > 3 || line.size() < static_cast<std::size_t>(kLabelWidth)) return false;
    const double l = hdrtext::to_double(line.substr(0, kLabelWidth));
    // Clamping before rounding keeps a huge label inside int32; a non-finite label becomes 0.
    label = std::isfinite(l) ? static_cast<std::int32_t>(std::lround(std::clamp(l, -1.0e9, 1.0e9))) : 0;
    const std::string_view codes = line.substr(kLabelWidth);
    // The codes must be whole nchar-wide groups; one bad code rejects the line, with levels
    // holding only the codes before it.
    if (codes.size() % static_cast<std::size_t>(nchar) != 0) return false;
    for (std::size_t p = 0; p < codes.size(); p += static_cast<std::size_t>(nchar)) {
        const std::int32_t l = decode_level(codes.substr(p, static_cast<std::size_t>(nchar)));
        if (l == kBadCode) return false;
        levels.push_back(l);
    }
    return true;
}

}  // namespace chargrid
