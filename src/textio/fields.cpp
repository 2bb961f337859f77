/*
 * Formats and reads single fixed-width fields of the record layouts. The numeric output routines
 * build a digit string with print_real or round_to_power, then place sign, point and padding
 * themselves; a number that overflows its width becomes asterisks through stars, while fmt_A cuts
 * text to its width instead. The input routines leave field cleanup to fixed_real_text or
 * fixed_int_text, then convert the result and refuse non-finite or out-of-range values, leaving
 * the caller's variable untouched on failure.
 */
#include "textio/fields.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/numtext.hpp"

namespace textio {

namespace {

// A width of zero or less still yields one asterisk, so a failed field is never invisible.
std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Without a positive width the text comes back as it is; otherwise text too long for the field
// gives all asterisks, never a cut number.
std::string right(const std::string& s, int w) {
    if (w <= 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string non_finite(double v, int w) {
    std::string s;
    if (std::isnan(v)) {
        s = "NaN";
    } else {
        // The long spelling is used only with no width or a width of 9 or more, where even
        // -Infinity fits; F8 gets -Inf.
        s = (w <= 0 || w >= 9) ? "Infinity" : "Inf";
        if (v < 0) s = "-" + s;
    }
    return right(s, w);
}

}  // namespace

std::string fmt_I(long long v, int w) { return right(std::to_string(v), w); }

std::string fmt_F(double v, int w, int d, int k) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d < 0) d = 0;
    // signbit rather than v < 0, so -0.0 is written with its minus sign.
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // The digits of |v| * 10**(d+k), rounded once from the exact value, then
    // the point is put d digits from the right: the scale factor moves the
    // decimal point, it does not multiply in binary.
    std::string digits;
    const int pos = d + k;
    if (pos >= 0) {
        digits = print_real("%.*f", pos, a);
        // Removing the point turns, for pos 2, "3.14" into "314", the integer |v| * 100.
        digits.erase(digits.find('.') == std::string::npos ? digits.size() : digits.find('.'), 1);
    } else {
        // printf cannot take a negative precision, so when k pulls the point left of the decimals
        // (d + k < 0) the digits come from round_to_power with -pos.
        digits = round_to_power(a, -pos);
    }
    // digits: the integer |v| * 10**d, at least d + 1 of them; the integer
    // part is what stands before the last d, without its leading zeros.
    const std::size_t dd = static_cast<std::size_t>(d);
    // Only a short string can occur when k < 0: 0.5 in F5.2 with k = -1 prints "%.1f" as "05",
    // padded to "005", which reads as 0.05.
    if (digits.size() < dd + 1) digits.insert(0, dd + 1 - digits.size(), '0');
    const std::size_t ip_end = digits.size() - dd;
    std::size_t ip_start = digits.find_first_not_of('0');
    // An all-zero string, or one whose first non-zero digit lies among the decimals, leaves the
    // integer part empty.
    if (ip_start == std::string::npos || ip_start > ip_end) ip_start = ip_end;
    const std::size_t ip_len = ip_end - ip_start;
    const std::size_t body = ip_len + 1 + dd;
    const std::size_t sign = neg ? 1 : 0;
    // A zero integer part is written as 0 when there is room for it (always
    // without a width).
    const bool lead_zero = ip_len == 0 && (w <= 0 || sign + body < static_cast<std::size_t>(w));
    const std::size_t len = sign + (lead_zero ? 1 : 0) + body;
    // The length counts the 0 only when it was granted, so 123.456 in F5.2 needs 6 characters and
    // gives "*****".
    if (w > 0 && len > static_cast<std::size_t>(w)) return stars(w);
    std::string out;
    out.reserve(w > 0 ? static_cast<std::size_t>(w) : len);
    // Left padding is what right-justifies the field.
    if (w > 0) out.append(static_cast<std::size_t>(w) - len, ' ');
    if (neg) out += '-';
    if (lead_zero) out += '0';
    out.append(digits, ip_start, ip_len);
    out += '.';
    out.append(digits, ip_end, dd);
    return out;
}

std::string fmt_E(double v, int w, int d, int k, int ed) {
    if (!std::isfinite(v)) return non_finite(v, w);
    // Scale factors outside -d < k <= d+1 leave no room for the digits the form asks for, so the
    // field is asterisks.
    if (d < 0 || k <= -d || k > d + 1) return stars(w);
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // With k > 0 there are k digits before the point and d-k+1 after it, d+1 in all; with k <= 0
    // the |k| zeros after the point take places from d.
    const int sig = k > 0 ? d + 1 : d + k;
    std::string digits;
    int e10 = 0;
    if (a == 0.0) {
        digits.assign(static_cast<std::size_t>(sig), '0');
    } else {
        // %e gives one digit before the point and sig-1 after it; dropping the point leaves
        // exactly sig digits, and the text after 'e' is the exponent.
        const std::string s = print_real("%.*e", sig - 1, a);
        const std::size_t epos = s.find('e');
        for (std::size_t i = 0; i < epos; ++i)
            if (s[i] != '.') digits += s[i];
        e10 = std::atoi(s.c_str() + epos + 1);
    }
    // printf's exponent assumes one leading digit: 1234.5 in E10.3 with k = 0 prints "1.23e+03",
    // so e10 is 3, expo 4 and the mantissa .123.
    const int expo = a == 0.0 ? 0 : e10 + 1 - k;
    std::string mant;
    bool lead_zero = false;
    if (k > 0) {
        mant = digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
    } else {
        mant = "." + std::string(static_cast<std::size_t>(-k), '0') + digits;
        lead_zero = true;
    }
    std::string ex;
    const int ae = expo < 0 ? -expo : expo;
    const char esign = expo < 0 ? '-' : '+';
    if (ed > 0) {
        std::string n = std::to_string(ae);
        // An exponent with more digits than the Ee width allows makes the whole field asterisks.
        if (static_cast<int>(n.size()) > ed) return stars(w);
        ex = std::string("E") + esign + std::string(static_cast<std::size_t>(ed) - n.size(), '0') + n;
    } else if (ae <= 99) {
        ex = std::string("E") + esign + (ae < 10 ? "0" : "") + std::to_string(ae);
    } else if (ae <= 999) {
        ex = std::string(1, esign) + std::to_string(ae);
    } else {
        return stars(w);
    }
    const std::string sign = neg ? "-" : "";
    std::string body = mant + ex;
    // As in fmt_F, the 0 before the point is added only when the field still has room for it.
    if (lead_zero && (w <= 0 || static_cast<int>(sign.size() + body.size()) < w)) body = "0" + body;
    return right(sign + body, w);
}

std::string fmt_A(std::string_view s, int w) {
    if (w < 0) return std::string(s);
    // Longer text keeps its leftmost w characters; a width of zero gives an empty string.
    if (s.size() >= static_cast<std::size_t>(w)) return std::string(s.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

bool read_F(std::string_view field, int d, double& value, int k) {
    std::string text;
    if (!fixed_real_text(field, d, k, text)) return false;
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    // A field such as 1E999 converts to infinity and is refused, so value keeps its old content.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool read_I(std::string_view field, int& value) {
    std::string text;
    if (!fixed_int_text(field, text)) return false;
    long long v = 0;
    // The range is checked on the 64-bit result, so a value just outside int is refused rather
    // than wrapped.
    if (!int_from_text(text, v) || v < -2147483648LL || v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace textio
