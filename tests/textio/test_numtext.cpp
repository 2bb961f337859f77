// print_real against the C library's snprintf: the same text for every value
// and precision the edits ask for, exact binary ties and extreme values
// included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/numtext.hpp"

using textio::print_real;

namespace {

std::string c_text(const char* fmt, int prec, double v) {
    std::vector<char> buf(2048);
    const int n = std::snprintf(buf.data(), buf.size(), fmt, prec, v);
    if (n >= static_cast<int>(buf.size())) {
        buf.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(buf.data(), buf.size(), fmt, prec, v);
    }
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Precisions the edits use: F and E decimals and the free-format digits
// (0 to 20), and the 40-digit probe of the scale-factor rounding.
std::vector<int> precisions() {
    std::vector<int> p;
    for (int k = 0; k <= 20; ++k) p.push_back(k);
    p.push_back(40);
    return p;
}

// Counts mismatches over both forms and all precisions, reporting the first few.
int compare_all(const std::vector<double>& values, const std::vector<int>& precs) {
    int bad = 0;
    for (double v : values)
        for (const char* fmt : {"%.*f", "%.*e"})
            for (int p : precs) {
                const std::string want = c_text(fmt, p, v);
                const std::string got = print_real(fmt, p, v);
                if (got != want && ++bad <= 10)
                    ADD_FAILURE() << fmt << " prec " << p << " of " << std::bit_cast<std::uint64_t>(v) << ": got "
                                  << got << ", snprintf " << want;
            }
    return bad;
}

TEST(PrintReal, SpecialValuesAndTies) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {0.0,
                             -0.0,
                             0.125,
                             0.375,
                             2.5,
                             3.5,
                             0.5,
                             1.5,
                             -2.5,
                             1.005,
                             2.675,
                             0.15,
                             9.995,
                             999.5,
                             9.5e15,
                             1e15,
                             1e16,
                             1e22,
                             1e23,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min() / 3,
                             std::numeric_limits<double>::epsilon(),
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             static_cast<double>(0.1f),
                             inf,
                             -inf,
                             nan,
                             -nan};
    // Exact binary ties: k / 2**m has m decimals, so precision m-1 in fixed
    // form falls exactly half-way; the same for the digits of scientific form
    // (k * 5 with an odd k, scaled by powers of two and ten).
    for (int m = 1; m <= 12; ++m)
        for (int k = 1; k < 64; k += 2) {
            v.push_back(std::ldexp(k, -m));
            v.push_back(-std::ldexp(k + 128, -m));
        }
    for (int k = 1; k < 200; k += 2) {
        v.push_back(k * 5.0);
        v.push_back(k * 0.5);
        v.push_back(k * 500.0);
        v.push_back(k * 5.0e10);
    }
    EXPECT_EQ(compare_all(v, precisions()), 0);
}

TEST(PrintReal, RandomValues) {
    std::mt19937_64 rng(20261213);
    std::vector<double> v;
    // Any bit pattern: every exponent, subnormals, both signs (NaNs left out
    // of this part: their payload text is not at issue).
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(rng());
        if (!std::isnan(d)) v.push_back(d);
    }
    // Subnormals only.
    for (int i = 0; i < 2000; ++i) v.push_back(std::bit_cast<double>(rng() & ((std::uint64_t{1} << 52) - 1)));
    // Magnitudes where fixed form shows the digits: 1e-12 to 1e18.
    std::uniform_real_distribution<double> expo(-12.0, 18.0);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::pow(10.0, expo(rng)) * (rng() % 2 ? 1.0 : -1.0);
        v.push_back(d);
        v.push_back(static_cast<double>(static_cast<float>(d)));
    }
    // Short decimals as survey files hold them: close to, not on, a tie.
    for (int i = 0; i < 20000; ++i) {
        const double n = static_cast<double>(rng() % 2000000) - 1000000.0;
        const int dec = static_cast<int>(rng() % 6);
        v.push_back(n / std::pow(10.0, dec) + 0.5 / std::pow(10.0, dec + 1));
    }
    EXPECT_EQ(compare_all(v, precisions()), 0);
}

TEST(PrintReal, LongTextsAndOtherFormats) {
    // Texts longer than the fast path's buffer, and formats it does not take.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(print_real("%.*f", 300, big), c_text("%.*f", 300, big));
    EXPECT_EQ(print_real("%.*f", 600, 1.0 / 3), c_text("%.*f", 600, 1.0 / 3));
    EXPECT_EQ(print_real("%.*e", 700, std::numeric_limits<double>::denorm_min()),
              c_text("%.*e", 700, std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(print_real("%.*g", 5, 1234567.0), "1.2346e+06");
    EXPECT_EQ(print_real("%12.*f", 2, 3.14159), "        3.14");
}

}  // namespace

namespace {

TEST(RealText, Table) {
    // The text strtod reads: [-]i.fe<exp>, empty parts written as 0, the
    // implied decimals and the scale factor folded into the exponent.
    struct Case {
        const char* in;
        int d, k;
        bool ok;
        const char* out;
    } cases[] = {
        {"12.5", 0, 0, true, "12.5e0"},
        {"-12.5", 0, 0, true, "-12.5e0"},
        {"+.5", 0, 0, true, "0.5e0"},
        {"7.", 0, 0, true, "7.0e0"},
        {"12345", 2, 0, true, "12345.0e-2"},
        {"12345", 2, 3, true, "12345.0e-5"},
        {"1.5E3", 4, 2, true, "1.5e3"},
        {"1.5d-2", 0, 0, true, "1.5e-2"},
        {"1.5q+2", 0, 0, true, "1.5e2"},
        {"15-2", 1, 0, true, "15.0e-3"},
        {"1e99999999999", 0, 0, true, "1.0e9999999999"},  // digits stop counting past 10**9
        {"", 0, 0, false, ""},
        {"-", 0, 0, false, ""},
        {".", 0, 0, false, ""},
        {"1.5E", 0, 0, false, ""},
        {"1.5E+", 0, 0, false, ""},
        {"1.5x", 0, 0, false, ""},
        {"1.2.3", 0, 0, false, ""},
        {"1E5 ", 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(textio::real_text(c.in, c.d, c.k, out), c.ok) << c.in;
        EXPECT_EQ(out, c.ok ? c.out : "untouched") << c.in;
    }
}

}  // namespace
