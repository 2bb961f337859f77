#include "textio/textfields.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/blanks.hpp"

namespace {

// Characters are looked at by 1-based position, as the statuses report them.
char at(std::string_view s, int pos) { return s[static_cast<std::size_t>(pos - 1)]; }
int length(std::string_view s) {
    // Line buffers are short; a text longer than an int can count is cut to
    // what positions can express.
    return s.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 2)
               ? std::numeric_limits<int>::max() - 2
               : static_cast<int>(s.size());
}

bool blank_or_nul(char c) { return c == ' ' || c == '\0'; }
bool is_separator(char c) { return c == ' ' || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

void dcint_current(std::string_view s, int& ivalue, int& ierr) {
    if (plat::is_blank(s)) {
        ierr = -1;
        return;
    }
    int l = 0;
    TAIL(s, l);
    const int len = length(s);
    int n = 1;
    while (n <= l && is_separator(at(s, n))) ++n;
    if (n > l) {
        ierr = -(l + 1);
        return;
    }
    int sign = 1;
    const char c = at(s, n);
    if (c == '+') {
        ++n;
    } else if (c == '-') {
        sign = -1;
        ++n;
    } else if (!is_digit(c)) {
        ierr = -n;
        return;
    }
    const int first = n;
    std::int64_t v = 0;
    int ndig = 0;
    while (ndig < 10 && n <= len && is_digit(at(s, n))) {
        v = v * 10 + (at(s, n) - '0');
        ++ndig;
        ++n;
    }
    if (ndig == 0) {
        ierr = -n;
        return;
    }
    // An eleventh digit or a value outside the 32-bit range cannot be
    // represented: fail at the first digit rather than return a cut value.
    if ((n <= len && is_digit(at(s, n))) || v > kIntMax + (sign < 0 ? 1 : 0)) {
        ierr = -first;
        return;
    }
    ivalue = static_cast<int>(sign * v);
    ierr = n;
}

void dcint_early(std::string_view s, int& ivalue, int& ierr) {
    ierr = -1;
    const int len = length(s);
    int n = 1;
    while (n <= len && is_separator(at(s, n))) ++n;
    if (n > len) return;
    int sign = 1;
    if (at(s, n) == '+' || at(s, n) == '-') {
        sign = at(s, n) == '-' ? -1 : 1;
        ++n;
    }
    std::int64_t v = 0;
    int ndig = 0;
    bool too_big = false;
    while (n <= len && is_digit(at(s, n))) {
        if (!too_big) {
            v = v * 10 + (at(s, n) - '0');
            too_big = v > kIntMax + 1;
        }
        ++ndig;
        ++n;
    }
    if (ndig == 0 || too_big || v > kIntMax + (sign < 0 ? 1 : 0)) return;
    ivalue = static_cast<int>(sign * v);
    ierr = n;
}

// What a list decoder does when only blanks follow a value before the count
// is reached: decode on (and fail on the missing value), end with success
// (the up-to mode of DCRARR), or fail at once (its exact mode).
enum class BlankRest { Decode, Ends, Fails };

// The list loop of DCRARR, DCDARR and DCIARR: values separated by blanks or
// commas, each decoded by `decode` from the rest of the text, until `want`
// values are in (at least one). After each value the rest of its field up to
// the next separator is passed over, then the run of separators; the last
// character is tested like every other, so that "12ab5" is not 12 and 5.
// IERR: the position after the last value, -1 on failure, -2 when VALUE
// holds fewer elements than must be stored. Returns the count decoded.
template <typename T, typename Decode>
long long decode_list(std::string_view s, std::span<T> value, long long want, BlankRest rest, int& ierr,
                      Decode decode) {
    if (plat::is_blank(s)) {
        ierr = -1;
        return 0;
    }
    const int len = length(s);
    int p = 1;
    long long count = 0;
    for (;;) {
        if (static_cast<unsigned long long>(count) >= value.size()) {
            ierr = -2;
            return count;
        }
        int st = 0;
        decode(s.substr(static_cast<std::size_t>(p - 1)), value[static_cast<std::size_t>(count)], st);
        if (st < 0) {
            ierr = -1;
            return count;
        }
        ++count;
        p = p + st - 1;
        if (count >= want) {
            ierr = p;
            return count;
        }
        if (rest != BlankRest::Decode && plat::is_blank(s.substr(static_cast<std::size_t>(std::min(p - 1, len))))) {
            ierr = rest == BlankRest::Ends ? p : -1;
            return count;
        }
        while (p <= len && !is_separator(at(s, p))) ++p;
        while (p <= len && is_separator(at(s, p))) ++p;
    }
}

}  // namespace

void TAIL(std::string_view STR, int& NC) {
    NC = 0;
    if (plat::is_blank(STR)) return;
    NC = length(STR);
    while (NC > 0 && blank_or_nul(at(STR, NC))) --NC;
}

void TRIM(std::span<char> STR, int& NC) {
    NC = 0;
    const std::string_view s(STR.data(), STR.size());
    if (plat::is_blank(s)) return;
    const int len = length(s);
    // The last character is never tested: the search stops there at the latest.
    int p = 1;
    while (p < len && blank_or_nul(at(s, p))) ++p;
    int t = 0;
    TAIL(s, t);
    if (p == 1) {
        NC = t;
        return;
    }
    const int k = t >= p ? t - p + 1 : 0;
    for (int i = 0; i < k; ++i) STR[static_cast<std::size_t>(i)] = STR[static_cast<std::size_t>(p - 1 + i)];
    for (int i = k; i < len; ++i) STR[static_cast<std::size_t>(i)] = ' ';
    NC = k;
}

void TRIM(std::string& STR, int& NC) { TRIM(std::span<char>(STR.data(), STR.size()), NC); }

void DCINT(std::string_view STRING, int& IVALUE, int& IERR, DcEdition ED) {
    if (ED == DcEdition::Early)
        dcint_early(STRING, IVALUE, IERR);
    else
        dcint_current(STRING, IVALUE, IERR);
}

void DCDOUB(std::string_view STRING, double& VALUE, int& IERR) {
    const int len = length(STRING);
    int sign = 0;
    bool point = false;
    bool started = false;
    int ndig = 0;
    int power = 0;
    int ndec = 0;
    int expon = 0;
    double mantis = 0.0;
    double sc = 10.0;
    int end = len + 1;
    for (int nc = 1; nc <= len; ++nc) {
        const char ch = at(STRING, nc);
        if (!started && ch == ' ') continue;
        if (!started && (ch == '+' || ch == '-')) {
            sign = ch == '-' ? -1 : 1;
            started = true;
        } else if (!point && ch == '.') {
            point = true;
            started = true;
        } else if (is_digit(ch)) {
            started = true;
            const int digit = ch - '0';
            if (ndig < 17) {
                ++ndig;
                if (point) {
                    mantis = mantis + digit / sc;
                    sc = sc * 10.0;
                } else {
                    mantis = mantis * 10.0 + digit;
                    ++power;
                }
            } else if (!point) {
                ++ndec;
            }
        } else if (ch == 'D' || ch == 'd' || ch == 'E' || ch == 'e') {
            // The exponent: up to 20 characters after the letter, blank padded.
            std::string subst(20, ' ');
            const std::string_view rest = STRING.substr(static_cast<std::size_t>(nc));
            subst.replace(0, std::min<std::size_t>(20, rest.size()), rest.substr(0, 20));
            int e = 0;
            int st = 0;
            DCINT(subst, e, st);
            if (st < 0) {
                IERR = -1;
                return;
            }
            expon = e;
            end = (nc + 1) + st - 1;
            break;
        } else {
            end = nc;
            break;
        }
    }
    if (ndig == 0) {
        IERR = -1;
        return;
    }
    VALUE = sign == -1 ? -mantis : mantis;
    const long long e = static_cast<long long>(expon) + ndec;
    if (e + power > 300) {
        IERR = -1;
        return;
    }
    if (e + power <= -300) {
        VALUE = 0.0;
    } else if (e < 0) {
        for (long long i = 0; i < -e; ++i) VALUE = VALUE / 10.0;
    } else {
        for (long long i = 0; i < e; ++i) VALUE = VALUE * 10.0;
    }
    IERR = end;
}

void DCREAL(std::string_view STR, float& RVAL, int& IERR) {
    double d = 0.0;
    DCDOUB(STR, d, IERR);
    if (IERR < 0) return;
    // The bound is 1.0E28 as a single-precision constant (9.9999994E27).
    constexpr double kBound = static_cast<double>(1.0E28f);
    if (d < kBound && d > -kBound) {
        RVAL = static_cast<float>(d);
    } else {
        IERR = -1;
    }
}

void DCRARR(std::string_view STRING, std::span<float> VALUE, int& NVAL, int& IERR, DcEdition ED) {
    if (ED == DcEdition::Early) {
        decode_list(STRING, VALUE, NVAL > 0 ? NVAL : 1, BlankRest::Decode, IERR, DCREAL);
        return;
    }
    const long long want = NVAL < 0 ? -static_cast<long long>(NVAL) : NVAL;
    const long long count =
        decode_list(STRING, VALUE, want, NVAL < 0 ? BlankRest::Ends : BlankRest::Fails, IERR, DCREAL);
    if (NVAL < 0 && IERR > 0) NVAL = static_cast<int>(count);
}

void DCDARR(std::string_view STRING, std::span<double> VALUE, int NVAL, int& IERR) {
    decode_list(STRING, VALUE, NVAL > 0 ? NVAL : 1, BlankRest::Decode, IERR, DCDOUB);
}

void DCIARR(std::string_view STRING, std::span<int> VALUE, int NVAL, int& IERR, DcEdition ED) {
    decode_list(STRING, VALUE, NVAL > 0 ? NVAL : 1, BlankRest::Decode, IERR,
                [ED](std::string_view s, int& v, int& st) { DCINT(s, v, st, ED); });
}

void UPPER(std::span<char> STRING, int N) {
    const std::size_t n = N > 0 ? std::min(static_cast<std::size_t>(N), STRING.size()) : 0;
    for (std::size_t i = 0; i < n; ++i)
        if (STRING[i] >= 'a' && STRING[i] <= 'z') STRING[i] = static_cast<char>(STRING[i] - 'a' + 'A');
}

void UPPER(std::string& STRING, int N) { UPPER(std::span<char>(STRING.data(), STRING.size()), N); }
