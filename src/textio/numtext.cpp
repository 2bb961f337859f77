/*
 * Converts between reals and decimal text for the field edits and the fixed-column reader.
 * print_real formats one real, and round_to_power gives the integer digits of a magnitude divided
 * by a power of ten. real_text rewrites a field's number as "[-]i.fe<exp>", folding implied
 * decimals and the scale factor into the exponent. The fixed-field helpers strip every blank and
 * read an empty or sign-only field as zero before handing over to real_text or int_from_text.
 */
#include "textio/numtext.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace textio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string without_blanks(std::string_view s) {
    std::string t;
    for (char c : s)
        if (c != ' ') t += c;
    return t;
}

}  // namespace

std::string print_real(const char* fmt, int prec, double v) {
    // The two forms the edits use go through to_chars, which rounds the exact
    // binary value half to even like printf and writes the same text, some
    // four times faster; any other format goes to snprintf.
    const bool fixed = std::strcmp(fmt, "%.*f") == 0;
    if ((fixed || std::strcmp(fmt, "%.*e") == 0) && prec >= 0) {
        char buf[512];
        const auto r = std::to_chars(buf, buf + sizeof buf, v,
                                     fixed ? std::chars_format::fixed : std::chars_format::scientific, prec);
        // A text too long for the 512-byte buffer makes to_chars fail, so it falls through to
        // snprintf.
        if (r.ec == std::errc()) return std::string(buf, r.ptr);
    }
    // The first snprintf only measures. The second writes into a string one longer for the
    // terminating NUL, which the resize then drops.
    const int n = std::snprintf(nullptr, 0, fmt, prec, v);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, prec, v);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::string round_to_power(double a, int m) {
    if (a < 0) a = -a;
    if (a == 0.0) return "0";
    // The 40 digits serve only to read the decimal exponent of |a|.
    const std::string probe = print_real("%.*e", 40, a);
    const int e10 = std::atoi(probe.c_str() + probe.find('e') + 1);
    // sig is the digit count of the rounded quotient: a=12345, m=2 gives e10=4, sig=3, text
    // "1.23e+04" and digits "123".
    const int sig = e10 + 1 - m;
    // Here |a| lies below 10**(m-1), so the quotient is under 0.1.
    if (sig < 0) return "0";
    if (sig == 0) {
        // |a| lies below 10**m: it rounds to 1 only above half of it.
        const double half = std::strtod(("5e" + std::to_string(m - 1)).c_str(), nullptr);
        // A tie, with a exactly at half, gives 0, the even result.
        return a > half ? "1" : "0";
    }
    const std::string s = print_real("%.*e", sig - 1, a);
    const std::size_t epos = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits += s[i];
    const int e = std::atoi(s.c_str() + epos + 1);
    // Rounding can carry into a new digit: a=99999, m=2 prints "1.00e+05", so e=5, one zero is
    // appended and the result is "1000".
    const int zeros = e + 1 - sig - m;
    if (zeros > 0) digits.append(static_cast<std::size_t>(zeros), '0');
    return digits;
}

bool real_text(std::string_view s, int implied_d, int k, std::string& out) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    const std::size_t ip_start = i;
    while (i < n && is_digit(s[i])) ++i;
    const std::string_view ip = s.substr(ip_start, i - ip_start);
    std::string_view fp;
    bool point = false;
    if (i < n && s[i] == '.') {
        point = true;
        const std::size_t fp_start = ++i;
        while (i < n && is_digit(s[i])) ++i;
        fp = s.substr(fp_start, i - fp_start);
    }
    // At least one digit is needed before or after the point, so "." and "-E5" fail.
    if (ip.empty() && fp.empty()) return false;
    long long ex = 0;
    bool has_exp = false;
    if (i < n) {
        const char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++i;
        else if (c != '+' && c != '-') return false;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        // An exponent letter or sign with no digits after it fails.
        if (i >= n) return false;
        while (i < n) {
            if (!is_digit(s[i])) return false;
            // The cap keeps ex from overflowing; so large an exponent is out of range either way.
            if (ex < 1000000000) ex = ex * 10 + (s[i] - '0');
            ++i;
        }
        if (eneg) ex = -ex;
        has_exp = true;
    }
    // "123" with implied_d=2 becomes 123.0e-2, that is 1.23. Without an exponent, k=1 turns "1.3"
    // into 1.3e-1.
    if (!point) ex -= implied_d;
    if (!has_exp) ex -= k;
    char exp_text[24];
    const auto exp_end = std::to_chars(exp_text, exp_text + sizeof exp_text, ex).ptr;
    out.clear();
    out.reserve(ip.size() + fp.size() + static_cast<std::size_t>(exp_end - exp_text) + 5);
    if (neg) out += '-';
    if (ip.empty()) out += '0';
    out += ip;
    out += '.';
    if (fp.empty()) out += '0';
    out += fp;
    out += 'e';
    out.append(exp_text, exp_end);
    return true;
}

bool fixed_real_text(std::string_view field, int d, int k, std::string& out) {
    // Blanks inside the field are dropped too, so "1 2" reads as 12.
    const std::string t = without_blanks(field);
    if (t.empty() || t == "+" || t == "-") {
        out = "0";
        return true;
    }
    return real_text(t, d, k, out);
}

bool fixed_int_text(std::string_view field, std::string& out) {
    std::string t = without_blanks(field);
    if (t.empty() || t == "+" || t == "-") t = "0";
    long long v = 0;
    if (!int_from_text(t, v)) return false;
    // out keeps the sign as written, e.g. "+12".
    out = t;
    return true;
}

bool int_from_text(std::string_view s, long long& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= s.size()) return false;
    unsigned long long u = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        const unsigned dig = static_cast<unsigned>(s[i] - '0');
        // The bound lets u reach 2**63, so the most negative long long is accepted. The next check
        // rejects that value when there is no minus.
        if (u > (9223372036854775808ULL - dig) / 10) return false;
        u = u * 10 + dig;
    }
    if (!neg && u > 9223372036854775807ULL) return false;
    v = neg ? static_cast<long long>(0 - u) : static_cast<long long>(u);
    return true;
}

}  // namespace textio
