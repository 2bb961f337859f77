// Field edits: Iw, Fw.d (with scale factor), Ew.d, Aw and the fixed-column
// input of one field. Expected texts are worked by hand from the exact binary
// value of each input (e.g. 0.15 is 0.1499999999999999944...).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "textio/fields.hpp"

using namespace textio;

namespace {

struct IntCase {
    const char* name;
    long long v;
    int w;
    const char* expect;
};

// Each row pins one Iw rule: the value is right-justified in w columns. A text wider than w turns
// into w asterisks, and the minus sign counts toward the width, so -100 in I3 needs four columns
// and prints "***". A width of 0 gives the shortest text with no padding.
TEST(FieldI, Table) {
    const IntCase cases[] = {
        {"right_justified", 42, 5, "   42"},
        {"negative", -7, 3, " -7"},
        {"exact_fit", 1234, 4, "1234"},
        {"too_wide_gives_asterisks", 12345, 4, "****"},
        {"negative_too_wide", -100, 3, "***"},
        {"zero", 0, 3, "  0"},
        {"width_zero_is_minimal", -12, 0, "-12"},
    };
    // The row name is streamed into each check so that a failure reports which row broke, and
    // every row is still checked after an earlier one fails.
    for (const auto& c : cases) EXPECT_EQ(fmt_I(c.v, c.w), c.expect) << c.name;
}

// One Fw.d row; k is the scale factor passed as the fourth argument of fmt_F.
struct FCase {
    const char* name;
    double v;
    int w, d, k;
    const char* expect;
};

TEST(FieldF, Table) {
    const FCase cases[] = {
        {"plain", 3.14159, 8, 3, 0, "   3.142"},
        {"d_zero_trailing_point", 123.0, 6, 0, 0, "  123."},
        {"d_zero_exact_fit", 123.0, 4, 0, 0, "123."},
        {"d_zero_overflow", 1234.0, 4, 0, 0, "****"},
        {"d_zero_tie_to_even_down", 2.5, 3, 0, 0, " 2."},
        {"d_zero_tie_to_even_up", 3.5, 3, 0, 0, " 4."},
        {"d_zero_of_small_value", 0.4, 3, 0, 0, " 0."},
        {"exact_tie_to_even", 0.125, 5, 2, 0, " 0.12"},
        {"exact_tie_up_to_even", 0.375, 5, 2, 0, " 0.38"},
        {"binary_below_tie_rounds_down", 0.15, 4, 1, 0, " 0.1"},
        {"binary_below_tie_1005", 1.005, 5, 2, 0, " 1.00"},
        {"binary_below_tie_2675", 2.675, 5, 2, 0, " 2.67"},
        {"leading_zero_when_room", 0.5, 4, 2, 0, "0.50"},
        {"leading_zero_dropped_when_no_room", 0.5, 3, 2, 0, ".50"},
        {"negative_leading_zero_dropped", -0.5, 4, 2, 0, "-.50"},
        {"negative_with_zero", -0.5, 5, 2, 0, "-0.50"},
        {"negative_zero_keeps_sign", -0.0, 6, 2, 0, " -0.00"},
        {"negative_rounding_to_zero", -0.001, 6, 2, 0, " -0.00"},
        {"overflow_asterisks", 12345.678, 5, 1, 0, "*****"},
        {"negative_overflow", -999.96, 6, 1, 0, "******"},
        {"rounding_carries_a_digit", 9.996, 5, 2, 0, "10.00"},
        {"large_value", 1.0e15, 20, 1, 0, "  1000000000000000.0"},
        {"scale_1P_multiplies_by_ten", 1.3f, 8, 2, 1, "   13.00"},
        {"scale_2P", 0.012345, 8, 2, 2, "    1.23"},
        {"scale_1P_rounds_at_shifted_digit", 0.1235, 6, 1, 1, "   1.2"},
        {"scale_minus1P", 125.0, 8, 2, -1, "   12.50"},
        {"scale_minus3P_beyond_decimals", 125000.0, 8, 0, -3, "    125."},
        {"huge_width_zero", 7.25, 0, 2, 0, "7.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_F(c.v, c.w, c.d, c.k), c.expect) << c.name;
}

// Fw.d without a scale factor from printf's %.*f: the integer part's lone 0
// dropped, then put back when the field has room for it (always without a
// width), and asterisks when the text is wider than the field.
std::string f_edit_by_printf(double v, int w, int d) {
    // The random caller keeps |v| below 10**9 with at most 7 decimals, so the formatted text stays
    // far shorter than this buffer.
    char buf[512];
    // The sign is taken off here and added back later from signbit. Formatting fabs(v) means a
    // rounding result of zero never prints as "-0.00" through printf itself.
    std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
    std::string s = buf;
    // With d=0, %.0f prints no point, so the npos branches treat the whole text as the integer
    // part and leave the fraction empty. For example, 2.5 gives "2", which becomes the body "2.".
    const std::size_t point = s.find('.');
    std::string ip = point == std::string::npos ? s : s.substr(0, point);
    const std::string fp = point == std::string::npos ? "" : s.substr(point + 1);
    // A lone "0" before the point is dropped first, so 0.5 at d=2 starts as ".50". The zero is
    // restored below only if it fits.
    if (ip == "0") ip.clear();
    // signbit, not v < 0, is used so that -0.0 and negatives that round to zero still get "-", as
    // in the negative_zero_keeps_sign row.
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string body = ip + "." + fp;
    // The zero comes back only when sign plus body is strictly narrower than w, or when there is
    // no width. For -0.5 at d=2, "-.50" is 4 characters: in w=4 it stays "-.50", while in w=5 it
    // becomes "-0.50".
    if (ip.empty() && (w <= 0 || static_cast<int>(sign.size() + body.size()) < w)) body = "0" + body;
    const std::string text = sign + body;
    // With w <= 0 there is no field, so the text is never padded and never replaced by asterisks.
    if (w <= 0) return text;
    if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// This test checks fmt_F without a scale factor against the printf-based rule on 100000 generated
// cases. Seed 42 makes every run see the same values. Reporting stops after 10 mismatches.
TEST(FieldF, SameAsPrintfOnRandomValues) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> expo(-6.0, 9.0);
    int bad = 0;
    for (int i = 0; i < 100000 && bad < 10; ++i) {
        // Magnitudes run from 10**-6 to 10**9, and the sign is chosen at random.
        double v = std::pow(10.0, expo(rng)) * (rng() % 2 ? 1.0 : -1.0);
        // Every 7th value is an integer below 4096 times 2**-j with j up to 11. Such values are
        // exact in binary, so many land exactly on a decimal tie. For example, 0.625 at d=2 is a
        // tie that must go to even.
        if (i % 7 == 0) v = std::ldexp(static_cast<double>(rng() % 4096), -static_cast<int>(rng() % 12));  // ties
        // Every 11th value is negated, so some of the tie values are tested as negatives too.
        if (i % 11 == 0) v = -v;
        // w ranges over 0..15, including 0 (no field), and d over 0..7.
        const int w = static_cast<int>(rng() % 16), d = static_cast<int>(rng() % 8);
        const std::string want = f_edit_by_printf(v, w, d), got = fmt_F(v, w, d);
        if (got != want) {
            ++bad;
            ADD_FAILURE() << "F" << w << "." << d << " of " << v << ": [" << got << "], printf rule [" << want << "]";
        }
    }
}

// The scale factor here is negative and larger than d, on values near the top of the double range.
TEST(FieldF, NegativeScaleOnHugeValues) {
    // A scale factor below the decimals rounds |v| / 10**m to an integer of
    // some 300 digits; digits worked with Python's decimal module from the
    // exact binary value, ties to even.
    const std::string d1e300 =
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704"
        "443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799"
        "945081119038967640880074652742780142494579258788820056842838115669472196386865459400540";
    // Width 0 allows any length, so the result is every worked digit followed by the point that
    // d=0 requires. The negative case only adds "-" in front.
    EXPECT_EQ(fmt_F(1.0e300, 0, 0, -3), d1e300 + ".");
    EXPECT_EQ(fmt_F(-1.0e300, 0, 0, -3), "-" + d1e300 + ".");
    const std::string dmax =
        "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404"
        "589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339"
        "423045832369032229481658085593321233482747978262041447231687381771809192998812504040261841249";
    // With d=1 the last worked digit falls after the point, so the expected text is the digit
    // string with "." inserted before its final character.
    EXPECT_EQ(fmt_F(1.7976931348623157e308, 0, 1, -6), dmax.substr(0, dmax.size() - 1) + "." + dmax.back());
    // The same value in a 12-column field cannot fit its digits, so it gives 12 asterisks.
    EXPECT_EQ(fmt_F(1.0e300, 12, 0, -3), "************");
}

// The spelling of a non-finite value depends on the room available. "Infinity" fits in F10, "-Inf"
// is used in F6, and F2 is too narrow for any spelling, so it gives "**".
TEST(FieldF, NonFinite) {
    EXPECT_EQ(fmt_F(std::numeric_limits<double>::quiet_NaN(), 6, 2), "   NaN");
    EXPECT_EQ(fmt_F(std::numeric_limits<double>::infinity(), 10, 2), "  Infinity");
    EXPECT_EQ(fmt_F(-std::numeric_limits<double>::infinity(), 6, 2), "  -Inf");
    EXPECT_EQ(fmt_F(std::numeric_limits<double>::infinity(), 2, 0), "**");
}

// One Ew.d row: k is the scale factor, and e is the exponent digit count. With e=0 the rows show
// two exponent digits, or three digits with the letter dropped.
struct ECase {
    const char* name;
    double v;
    int w, d, k, e;
    const char* expect;
};

// Some worked rows: 1234.5 is 0.12345E+04, an exact tie, so it goes to the even 0.1234. -1.0 in
// E8.3 does not fit even as "-.100E+01", so it gives asterisks. 9.9996 rounds its mantissa up to
// 1.000, which renormalizes to 0.100E+02. With 1P, 1234.5 becomes 1.2345E+03. With 2P it becomes
// 12.345E+02, and with -1P it becomes 0.0123E+05.
TEST(FieldE, Table) {
    const ECase cases[] = {
        {"mantissa_below_one", 1234.0, 12, 4, 0, 0, "  0.1234E+04"},
        {"exact_tie_to_even", 1234.5, 12, 4, 0, 0, "  0.1234E+04"},
        {"rounds_up", 1234.56, 12, 4, 0, 0, "  0.1235E+04"},
        {"negative_small", -1.0e-5, 13, 5, 0, 0, " -0.10000E-04"},
        {"zero", 0.0, 10, 3, 0, 0, " 0.000E+00"},
        {"negative_zero_keeps_sign", -0.0, 11, 3, 0, 0, " -0.000E+00"},
        {"exponent_three_digits_drops_letter", 1.0e100, 10, 3, 0, 0, " 0.100+101"},
        {"exponent_minus_99_keeps_letter", 1.0e-100, 10, 3, 0, 0, " 0.100E-99"},
        {"exponent_negative_three_digits", 1.0e-101, 10, 3, 0, 0, " 0.100-100"},
        {"leading_zero_dropped_when_no_room", 1.0, 8, 3, 0, 0, ".100E+01"},
        {"negative_no_room", -1.0, 8, 3, 0, 0, "********"},
        {"rounding_raises_exponent", 9.9996, 10, 3, 0, 0, " 0.100E+02"},
        {"scale_1P_one_digit_before_point", 1234.5, 12, 4, 1, 0, "  1.2345E+03"},
        {"scale_1P_small", 0.012345f, 12, 4, 1, 0, "  1.2345E-02"},
        {"scale_1P_E13_5", 12345.678, 13, 5, 1, 0, "  1.23457E+04"},
        {"scale_1P_zero", 0.0, 12, 4, 1, 0, "  0.0000E+00"},
        {"scale_2P", 1234.5, 12, 4, 2, 0, "  12.345E+02"},
        {"scale_minus1P", 1234.5, 12, 4, -1, 0, "  0.0123E+05"},
        {"exponent_digits_given", 1.5e-7, 12, 3, 1, 3, "  1.500E-007"},
        {"float_value_exact_binary", 1.3f, 14, 8, 1, 0, "1.29999995E+00"},
        {"E14_5", 2.5e7, 14, 5, 0, 0, "   0.25000E+08"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_E(c.v, c.w, c.d, c.k, c.e), c.expect) << c.name;
}

// Aw rules: with no width, the text is unchanged. A wider field pads with blanks on the left. A
// narrower field keeps the leftmost w characters. A width of -1 behaves like no width, so trailing
// blanks are kept.
TEST(FieldA, Table) {
    EXPECT_EQ(fmt_A("abc"), "abc");
    EXPECT_EQ(fmt_A("abc", 6), "   abc");
    EXPECT_EQ(fmt_A("abcdef", 4), "abcd");
    EXPECT_EQ(fmt_A("", 2), "  ");
    EXPECT_EQ(fmt_A("ab  ", -1), "ab  ");
}

// ok is the expected return value of read_F. expect is compared only when ok is true.
struct ReadFCase {
    const char* name;
    const char* field;
    int d, k;
    bool ok;
    double expect;
};

// Input rules: digits with no point take d implied decimals, so "12345" with d=2 reads as 123.45.
// Embedded blanks are ignored. A blank, empty or sign-only field reads as 0. The scale factor
// divides by 10**k only when no exponent is present. "15E2" with d=1 reads as 1.5 times 10**2,
// which is 150.
TEST(ReadF, Table) {
    const ReadFCase cases[] = {
        {"explicit_point", "   123.5  ", 2, 0, true, 123.5},
        {"implied_point", "     12345", 2, 0, true, 123.45},
        {"implied_point_d0", "       100", 0, 0, true, 100.0},
        {"blanks_inside_ignored", " 1 2 . 5 ", 0, 0, true, 12.5},
        {"blank_field_is_zero", "          ", 1, 0, true, 0.0},
        {"empty_field_is_zero", "", 1, 0, true, 0.0},
        {"exponent_E", "  1.5E3", 0, 0, true, 1500.0},
        {"exponent_D", "1.5d-2", 0, 0, true, 0.015},
        {"exponent_without_letter", "1.5+3", 0, 0, true, 1500.0},
        {"implied_point_then_exponent", "15E2", 1, 0, true, 150.0},
        {"negative", "  -2.25", 0, 0, true, -2.25},
        {"sign_only_is_zero", "   -  ", 0, 0, true, 0.0},
        {"scale_factor_without_exponent", "5.0", 0, 1, true, 0.5},
        {"scale_factor_ignored_with_exponent", "5.0E0", 0, 1, true, 5.0},
        {"letters_rejected", "12abc", 0, 0, false, 0.0},
        {"two_points_rejected", "1.2.3", 0, 0, false, 0.0},
        {"exponent_without_digits_rejected", "1.5E", 0, 0, false, 0.0},
        {"overflow_rejected", "1E999", 0, 0, false, 0.0},
        {"tab_rejected", "1\t2", 0, 0, false, 0.0},
    };
    for (const auto& c : cases) {
        // The -777 sentinel proves that a rejected field leaves the target untouched.
        double v = -777.0;
        EXPECT_EQ(read_F(c.field, c.d, v, c.k), c.ok) << c.name;
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.expect) << c.name;
        else EXPECT_EQ(v, -777.0) << c.name;
    }
}

// Exact EXPECT_EQ is used here rather than EXPECT_DOUBLE_EQ, so that a near-miss from a binary
// multiply would fail.
TEST(ReadF, ImpliedPointIsExactDecimal) {
    // 12345 with two implied decimals is the double nearest 123.45, not
    // 12345 * 0.01 computed in binary.
    double v = 0;
    ASSERT_TRUE(read_F("12345", 2, v));
    EXPECT_EQ(v, 123.45);
}

// The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
// int.
TEST(ReadI, Table) {
    struct C {
        const char* name;
        const char* field;
        bool ok;
        int expect;
    } cases[] = {
        {"plain", "   42", true, 42},
        {"blanks_inside", " 4 2 ", true, 42},
        {"negative", "  -17", true, -17},
        {"blank_is_zero", "     ", true, 0},
        {"largest", "2147483647", true, 2147483647},
        {"smallest", "-2147483648", true, -2147483647 - 1},
        {"beyond_32_bits", "2147483648", false, 0},
        {"point_rejected", "4.5", false, 0},
        {"letter_rejected", "4x", false, 0},
    };
    for (const auto& c : cases) {
        // The -5 sentinel checks that a failed read leaves the target as it was.
        int v = -5;
        EXPECT_EQ(read_I(c.field, v), c.ok) << c.name;
        EXPECT_EQ(v, c.ok ? c.expect : -5) << c.name;
    }
}

}  // namespace
