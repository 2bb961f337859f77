// Text-field decoders: TRIM, TAIL, DCINT, DCDOUB, DCREAL and DCRARR, with the
// status positions of each case, the older generation of DCINT and DCRARR, and
// DCDOUB/DCREAL held against C's strtod/strtof.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "textio/textfields.hpp"

namespace {

using namespace std::string_literals;

// One TRIM case: the text before and after, and the count nc that TRIM must report.
struct TrimCase {
    const char* name;
    std::string in;
    std::string out;
    int nc;
};

// TRIM shifts the text left over its leading blanks and NULs, fills the freed end with blanks, and
// sets nc to the length up to the last significant character. For example, " a b " becomes "a b  "
// with nc 3. A text of nothing but blanks and NULs comes out all blanks with nc 0.
TEST(Trim, Table) {
    const std::vector<TrimCase> cases = {
        {"leading_blanks_moved", "  ab", "ab  ", 2},
        {"trailing_nuls_left_in_place", "ab\0\0"s, "ab\0\0"s, 2},
        {"blanks_and_nuls_become_blanks", "  \0\0"s, "    ", 0},
        {"empty_text", "", "", 0},
        {"blank_text_unchanged", "   ", "   ", 0},
        {"embedded_blank_kept", " a b ", "a b  ", 3},
        {"leading_nul_counts_as_blank", "\0ab"s, "ab ", 2},
        {"nul_inside_moves_with_text", " \0x\0 "s, "x    ", 1},
        {"only_last_character_significant", "  x", "x  ", 1},
        {"single_character", "x", "x", 1},
        {"nul_between_kept", " a\0b"s, "a\0b "s, 3},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        // nc starts at -1, so each row checks that TRIM sets it, empty text included.
        int nc = -1;
        TRIM(s, nc);
        EXPECT_EQ(s, c.out) << c.name;
        EXPECT_EQ(nc, c.nc) << c.name;
    }
}

// TAIL only measures: nc is the length up to the last character that is neither blank nor NUL,
// leading blanks included, so "  a" gives 3 where TRIM reports 1.
TEST(Tail, Table) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"ab  \0 \0"s, 2}, {"", 0}, {"   ", 0}, {"\0\0"s, 0}, {"a", 1}, {"  a", 3}, {"a b", 3},
    };
    for (const auto& [s, n] : cases) {
        int nc = -1;
        TAIL(s, nc);
        EXPECT_EQ(nc, n) << '"' << s << '"';
    }
}

// One DCINT case; value is checked only when ierr is positive, and otherwise the target must keep
// its preset.
struct DcintCase {
    const char* name;
    std::string text;
    int ierr;
    int value;  // when ierr > 0
};

// A positive ierr is the column just past the decoded integer, counted from 1. In "  ,+42x" the
// blanks, comma and sign are passed over, 4 and 2 fill columns 5 and 6, and ierr is 7. A negative
// ierr reports failure. Blanks and commas separate, but NUL and tab do not.
TEST(Dcint, Table) {
    const std::vector<DcintCase> cases = {
        {"separators_then_signed", "  ,+42x", 7, 42},
        {"negative", "-17", 4, -17},
        {"ends_at_comma", "12,34", 3, 12},
        {"trailing_blanks", "  7  ", 4, 7},
        {"leading_zeros", "0012", 5, 12},
        {"ten_digits", "2147483647", 11, 2147483647},
        {"smallest", "-2147483648", 12, -2147483647 - 1},
        {"sign_then_letter", " -x", -3, 0},
        {"letter_first", " x5", -2, 0},
        {"only_commas", ",,,", -4, 0},
        {"commas_then_blanks", ", , ", -4, 0},
        {"blank_text", "    ", -1, 0},
        {"empty_text", "", -1, 0},
        {"blank_after_sign", "+ 5", -2, 0},
        {"nul_only", "\0"s, -1, 0},
        {"nul_is_not_a_separator", "\0" "5"s, -1, 0},
        {"tab_is_not_a_separator", "\t5", -1, 0},
        {"byte_above_127_not_a_digit", "\xb5", -1, 0},
        // Mended: an eleventh digit or a value beyond 32 bits fails at the
        // first digit instead of giving a cut value.
        {"eleven_digits_fail", "12345678901", -1, 0},
        {"ten_digits_too_large", " 2147483648", -2, 0},
        {"ten_digits_too_small", "-2147483649", -2, 0},
    };
    for (const auto& c : cases) {
        // The preset -999 must survive every failing case.
        int v = -999, ierr = 0;
        DCINT(c.text, v, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        EXPECT_EQ(v, c.ierr > 0 ? c.value : -999) << c.name;
    }
}

// The early generation reads any number of digits as long as the value fits in 32 bits, and
// reports every failure as -1 instead of a column; a second sign right after the first makes the
// decode fail.
TEST(Dcint, EarlyEdition) {
    const std::vector<DcintCase> cases = {
        {"separators_then_signed", "  ,+42x", 7, 42},
        {"any_number_of_digits", "00000000000042", 15, 42},
        {"smallest", "-2147483648", 12, -2147483647 - 1},
        {"sign_then_letter", " -x", -1, 0},
        {"letter_first", " x5", -1, 0},
        {"only_commas", ",,,", -1, 0},
        {"blank_text", "   ", -1, 0},
        {"second_sign_ends", "+-5", -1, 0},
        {"beyond_32_bits_fails", "99999999990", -1, 0},
        {"far_beyond_32_bits_fails", "123456789012345678901234567890", -1, 0},
    };
    for (const auto& c : cases) {
        int v = -999, ierr = 0;
        DCINT(c.text, v, ierr, DcEdition::Early);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        EXPECT_EQ(v, c.ierr > 0 ? c.value : -999) << c.name;
    }
}

struct DoubCase {
    const char* name;
    std::string text;
    int ierr;
    double value;  // when ierr > 0
};

// Values below 1E300 decode and anything under 1E-300 reads as zero, so "1.5E299" decodes,
// "1.5E300" fails and "1E-301" gives 0. Only the first seventeen digits count, leading zeros
// included, so "0000000000000000012" is 0. A blank or comma between E and the exponent is passed
// over.
TEST(Dcdoub, Table) {
    const std::vector<DoubCase> cases = {
        {"D_exponent", "1.5D2", 6, 150.0},
        {"point_first_negative_exponent", "-.25e-1", 8, -0.025},
        {"one_below_the_upper_window", "1.5E299", 8, 1.5e299},
        {"below_lower_window_is_zero", "1E-301", 7, 0.0},
        {"seventeen_zeros_then_digits", "0000000000000000012", 20, 0.0},
        {"second_point_ends", "1.2.3", 4, 1.2},
        {"blank_between_letter_and_exponent", "1.5E 3", 7, 1500.0},
        {"comma_between_letter_and_exponent", "1.5E,3", 7, 1500.0},
        {"leading_blanks_skipped", "  12  ", 5, 12.0},
        {"ends_at_comma", "12,5", 3, 12.0},
        {"ends_at_letter_after_exponent", "1.5e3x", 6, 1500.0},
        {"plus_sign", "+7", 3, 7.0},
        {"ends_at_tab", "1\t2", 2, 1.0},
        {"second_sign_ends", "1-2", 2, 1.0},
        {"point_last", "5.", 3, 5.0},
        {"digits_beyond_seventeen_after_point_ignored", "0.123456789012345678999", 24, 0.12345678901234568},
        {"huge_negative_exponent_is_zero", "1E-2147483648", 14, 0.0},
        {"upper_window_fails", "1.5E300", -1, 0},
        {"exponent_letter_only", "E5", -1, 0},
        {"no_exponent_digits", "1E", -1, 0},
        {"point_only", ".", -1, 0},
        {"sign_only", "-", -1, 0},
        {"blank_text", "   ", -1, 0},
        {"comma_first", ",5", -1, 0},
        {"exponent_beyond_32_bits", "1E2147483648", -1, 0},
        {"exponent_with_eleven_digits", "1E00000000003", -1, 0},
        {"digits_beyond_seventeen_before_point_overflow", "1" + std::string(300, '0'), -1, 0},
    };
    for (const auto& c : cases) {
        double v = -999.0;
        int ierr = 0;
        DCDOUB(c.text, v, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        if (c.ierr > 0) {
            // The tolerance is relative, so rows expecting 0 must decode to zero exactly.
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-13) << c.name;
        }
    }
}

// "-0" keeps its minus sign, while a value below the lower window becomes positive zero whatever
// its sign.
TEST(Dcdoub, ZeroSigns) {
    double v = 1;
    int ierr = 0;
    DCDOUB("-0", v, ierr);
    EXPECT_EQ(ierr, 3);
    EXPECT_TRUE(v == 0.0 && std::signbit(v));
    DCDOUB("-1E-400", v, ierr);
    EXPECT_EQ(ierr, 8);
    EXPECT_TRUE(v == 0.0 && !std::signbit(v));  // below the window: positive zero
}

TEST(Dcdoub, FailureLeavesValueAloneOrUnscaled) {
    double v = -999.0;
    int ierr = 0;
    // This call fails before any digit, so the preset -999 remains; v is not reset before the next
    // call.
    DCDOUB("E5", v, ierr);
    EXPECT_EQ(v, -999.0);
    DCDOUB("-2.5E300", v, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(v, -2.5);  // the unscaled mantissa
}

TEST(Dcdoub, ExactWhereEveryStepIsExact) {
    // Integers below 2**53 scaled by at most 10**22 are exact at each step.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1E22", 1e22}, {"15E3", 15000.0}, {"-123456789", -123456789.0}, {"0.5", 0.5},
        {"1E23", 1e23}, {"2.5", 2.5}, {"4503599627370495", 4503599627370495.0},
    };
    // Every row must decode and equal its value exactly, with no tolerance.
    for (const auto& [s, want] : cases) {
        double v = 0;
        int ierr = 0;
        DCDOUB(s, v, ierr);
        EXPECT_GT(ierr, 0) << s;
        EXPECT_EQ(v, want) << s;
    }
}

// Against strtod: every step rounds once, so the result lies within one
// rounding per step of the correctly rounded value.
TEST(Dcdoub, AgreesWithStrtod) {
    const char* cases[] = {
        "3.14159",        "2.718281828459045", "6.02214076E23", "1.602176634D-19", "-123456.789e-5",
        "0.1",            "1E-300",            "9.99E299",      "1.5E299",         "12345678901234567890",
        "1234.5678E-10",  "-7.25d+100",        "0.000001E-250", "5E-299",          "99999999999999999E283",
        "0.3333333333333333333", "271828.18284590452353602874", ".0625", "1E100", "-4.9E-200",
    };
    for (const char* s : cases) {
        std::string t = s;
        int steps = 0;
        // steps counts every digit, exponent digits included, and then adds the exponent's size.
        // For "6.02214076E23" that is 11 digits plus 23, so the bound is 36 epsilons of the value.
        for (char& ch : t) {
            // strtod reads no D exponent, so D becomes E in the reference text only; DCDOUB still
            // gets the original.
            if (ch == 'D' || ch == 'd') ch = 'E';
            if (ch >= '0' && ch <= '9') ++steps;
        }
        const double want = std::strtod(t.c_str(), nullptr);
        const std::size_t epos = t.find_first_of("Ee");
        if (epos != std::string::npos) steps += std::abs(std::atoi(t.c_str() + epos + 1));
        double v = 0;
        int ierr = 0;
        DCDOUB(s, v, ierr);
        // Every character is used, so ierr is one past the last column.
        EXPECT_EQ(ierr, static_cast<int>(t.size()) + 1) << s;
        EXPECT_LE(std::fabs(v - want), (steps + 2) * DBL_EPSILON * std::fabs(want)) << s;
    }
}

struct DcrealCase {
    const char* name;
    const char* text;
    int ierr;
    float value;
};

// Traced against the bound: "9.99999944E27" decodes with ierr 14, one past its thirteen
// characters, while 1E28 of either sign fails. A tiny value such as 1E-50 comes back as float
// zero.
TEST(Dcreal, Table) {
    const DcrealCase cases[] = {
        {"just_below_bound", "9.9E27", 7, 9.9e27f},
        {"below_single_bound", "9.99999944E27", 14, 9.99999944e27f},
        {"plain", "1.5", 4, 1.5f},
        {"tenth_rounds_to_float", "0.1", 4, 0.1f},
        {"negative_large", "-9.9E27", 8, -9.9e27f},
        {"tiny_becomes_float_zero_or_denormal", "1E-50", 6, 0.0f},
        {"ten_to_28_fails", "1E28", -1, 0},
        {"negative_ten_to_28_fails", "-1E28", -1, 0},
        // Above the single-precision bound 9.9999994E27 but below 1.0E28.
        {"between_single_bound_and_1E28_fails", "9.9999995E27", -1, 0},
        {"not_a_number", "abc", -1, 0},
    };
    for (const auto& c : cases) {
        float v = -999.0f;
        int ierr = 0;
        DCREAL(c.text, v, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        EXPECT_EQ(v, c.ierr > 0 ? c.value : -999.0f) << c.name;
    }
}

// Each result must lie within one float epsilon, relative, of strtof.
TEST(Dcreal, AgreesWithStrtof) {
    const char* cases[] = {"3.14159", "2.7182818", "6.02214076E23", "1.602176634E-19", "-123456.789E-5",
                           "0.1", "1E-30", "9.8765E27", "16777217", "0.3333333333333333"};
    for (const char* s : cases) {
        const float want = std::strtof(s, nullptr);
        float v = 0;
        int ierr = 0;
        DCREAL(s, v, ierr);
        EXPECT_GT(ierr, 0) << s;
        EXPECT_LE(std::fabs(v - want), std::fabs(want) * FLT_EPSILON) << s;
    }
}

// A positive nval_in asks for exactly that many values, a negative one for at most its magnitude,
// and nval_out is the count expected afterwards.
struct ArrCase {
    const char* name;
    std::string text;
    int nval_in;
    int ierr;
    int nval_out;
    std::vector<float> values;  // contents of VALUE afterwards (preset -9)
};

// Every element past the expected values must still hold -9, so each case also proves DCRARR wrote
// no further; the default size is 8, and smaller sizes test the room check.
void run_arr(const std::vector<ArrCase>& cases, DcEdition ed, std::size_t size = 8) {
    for (const auto& c : cases) {
        std::vector<float> v(size, -9.0f);
        int nval = c.nval_in, ierr = 0;
        DCRARR(c.text, v, nval, ierr, ed);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        EXPECT_EQ(nval, c.nval_out) << c.name;
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[i], c.values[i]) << c.name << " value " << i;
        for (std::size_t i = c.values.size(); i < size; ++i) EXPECT_EQ(v[i], -9.0f) << c.name << " untouched " << i;
    }
}

// Traced: "1, 2,,3" asked for 3 uses all seven characters, so ierr is 8. In "5-3 4" the "-3" stuck
// to 5 is passed over, giving 5 and 4. In up-to mode a failure leaves the negative nval as given,
// e.g. -7 after "1 2,".
TEST(Dcrarr, Table) {
    run_arr(
        {
            {"exact_with_comma_runs", "1, 2,,3", 3, 8, 3, {1, 2, 3}},
            {"exact_missing_value", "1 2", 3, -1, 3, {1, 2}},
            {"up_to_fewer_values", "1 2", -7, 4, 2, {1, 2}},
            {"up_to_trailing_comma_fails", "1 2,", -7, -1, -7, {1, 2}},
            {"up_to_trailing_comma_and_blanks_fails", "1 2,  ", -7, -1, -7, {1, 2}},
            {"stuck_characters_skipped", "12abc 7", 2, 8, 2, {12, 7}},
            {"stuck_sign_skipped", "5-3 4", 2, 6, 2, {5, 4}},
            {"leading_comma_fails", ",1 2", 2, -1, 2, {}},
            {"zero_decodes_one", "5 6", 0, 2, 0, {5}},
            {"blank_text_fails", "    ", 2, -1, 2, {}},
            {"up_to_reaches_maximum", "1 2 3", -2, 4, 2, {1, 2}},
            {"exact_with_blanks_after", "1 2   ", 2, 4, 2, {1, 2}},
            {"leading_blanks", "   4.5e1", 1, 9, 1, {45}},
            {"bound_fails", "1 1E28 3", 3, -1, 3, {1}},
            {"tab_does_not_separate_it_is_skipped_with_its_field", "1\t2 3", 2, 6, 2, {1, 3}},
            // Mended: the last character is tested like every other.
            {"junk_then_digit_at_end", "12ab5", 2, -1, 2, {12}},
            {"junk_then_digit_at_end_up_to", "12ab5", -3, -1, -3, {12}},
        },
        DcEdition::Current);
}

// In the early generation, an nval of zero or less decodes one value and leaves nval alone, and a
// trailing comma counts as a missing value.
TEST(Dcrarr, EarlyEdition) {
    run_arr(
        {
            {"negative_nval_one_value", "1 2", -7, 2, -7, {1}},
            {"zero_nval_one_value", "1 2", 0, 2, 0, {1}},
            {"exact", "1, 2,,3", 3, 8, 3, {1, 2, 3}},
            {"missing_value", "1 2", 3, -1, 3, {1, 2}},
            {"trailing_comma_missing_value", "1 2,", 3, -1, 3, {1, 2}},
            {"junk_then_digit_at_end", "12ab5", 2, -1, 2, {12}},
            {"blank_text_fails", "  ", 1, -1, 1, {}},
        },
        DcEdition::Early);
}

// -2 reports a text with more values than the array holds. The values that fit are still written,
// while an up-to read whose text fits exactly succeeds with nval 2.
TEST(Dcrarr, ArrayTooSmall) {
    run_arr({{"exact_more_than_room", "1 2 3", 3, -2, 3, {1, 2}}}, DcEdition::Current, 2);
    run_arr({{"up_to_fits_text", "1 2", -7, 4, 2, {1, 2}}}, DcEdition::Current, 2);
    run_arr({{"up_to_text_longer_than_room", "1 2 3", -7, -2, -7, {1, 2}}}, DcEdition::Current, 2);
    run_arr({{"empty_array", "1", 1, -2, 1, {}}}, DcEdition::Current, 0);
}

// Each accumulation and scaling step rounds on its own, so these differ in
// the last bits from the correctly rounded value. Expected bits worked step by
// step with Python floats (the same IEEE double operations, one at a time).
TEST(Dcdoub, ScaledOneStepAtATime) {
    // Hexadecimal literals give the exact expected bits, so the comparison holds to the last bit.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1E-300", 0x1.56e1fc2f8f366p-997},       // 300 divisions (correctly rounded: ...359p-997)
        {"1E-299", 0x1.ac9a7b3b73040p-994},
        {"1.5E299", 0x1.cab7bd666f398p+993},      // 299 multiplications (correctly rounded: ...388p+993)
        {"6.02214076E23", 0x1.fe185ca57c518p+78}, // (correctly rounded: ...517p+78)
        {"123.456E-5", 0x1.43a1eb4cbfa15p-10},    // (correctly rounded: ...a14p-10)
        {".1", 0x1.999999999999ap-4},
    };
    for (const auto& [s, want] : cases) {
        double v = 0;
        int ierr = 0;
        DCDOUB(s, v, ierr);
        EXPECT_EQ(ierr, static_cast<int>(s.size()) + 1) << s;
        EXPECT_EQ(v, want) << s;
    }
}

// DCDARR fills a double array, and a positive ierr is the column just past the last value used.
// With "1 2 3" and a count of 2, ierr is 4 and the third value is not read; a count of 0 decodes
// one value.
TEST(Dcdarr, Table) {
    struct C {
        const char* name;
        std::string text;
        int nval;
        int ierr;
        std::vector<double> values;  // contents afterwards (preset -9)
    };
    const std::vector<C> cases = {
        {"exact_with_comma_runs", "1, 2,,3.5D1", 3, 12, {1, 2, 35}},
        {"rest_ignored", "1 2 3", 2, 4, {1, 2}},
        {"stuck_characters_passed_over", "12abc 7", 2, 8, {12, 7}},
        {"text_ends_before_count", "1 2", 3, -1, {1, 2}},
        {"trailing_comma_missing_value", "1 2,", 3, -1, {1, 2}},
        {"junk_then_digit_at_end", "12ab5", 2, -1, {12}},
        {"not_a_number", "1 x", 2, -1, {1}},
        {"blank_text", "   ", 1, -1, {}},
        {"zero_count_decodes_one", "4 5", 0, 2, {4}},
        {"beyond_single_precision", "1E100", 1, 6, {0x1.249ad2594c380p+332}},  // 100 multiplications
    };
    for (const auto& c : cases) {
        // Four elements preset to -9 show both the values written and that nothing beyond them
        // changed.
        std::vector<double> v(4, -9.0);
        int ierr = 0;
        DCDARR(c.text, v, c.nval, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i], i < c.values.size() ? c.values[i] : -9.0) << c.name << " value " << i;
    }
    std::vector<double> two(2, -9.0);
    int ierr = 0;
    // Three values for two places: the two that fit are written, then ierr is -2.
    DCDARR("1 2 3", two, 3, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(two, (std::vector<double>{1, 2}));
}

// In "1.5 2.5" each integer ends at its point and the ".5" is passed over, so the values are 1 and
// 2 and ierr is 6, the column after the 2. The early edition reads "000000000007" as 7, as DCINT
// does.
TEST(Dciarr, Table) {
    struct C {
        const char* name;
        std::string text;
        int nval;
        DcEdition ed;
        int ierr;
        std::vector<int> values;  // contents afterwards (preset -9)
    };
    const std::vector<C> cases = {
        {"exact", "1, -2,,+3", 3, DcEdition::Current, 10, {1, -2, 3}},
        {"real_fields_passed_over", "1.5 2.5", 2, DcEdition::Current, 6, {1, 2}},
        {"text_ends_before_count", "1 2", 3, DcEdition::Current, -1, {1, 2}},
        {"eleven_digits_fail", "1 12345678901", 2, DcEdition::Current, -1, {1}},
        {"early_any_number_of_digits", "1 000000000007", 2, DcEdition::Early, 15, {1, 7}},
        {"early_second_sign_ends", "5-3 4", 2, DcEdition::Early, 6, {5, 4}},
        {"blank_text", "  ", 1, DcEdition::Current, -1, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> v(4, -9);
        int ierr = 0;
        DCIARR(c.text, v, c.nval, ierr, c.ed);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i], i < c.values.size() ? c.values[i] : -9) << c.name << " value " << i;
    }
}

// UPPER converts at most n characters from the start: n 3 turns "abc xyz" into "ABC xyz", n 99
// converts the whole text, and n of zero or less leaves it alone. A byte above 127 stays as it is
// while the letter after it is converted.
TEST(Upper, Table) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"abc xyz", 7, "ABC XYZ"}, {"abc xyz", 3, "ABC xyz"}, {"a1b-{z}", 99, "A1B-{Z}"},
        {"abc", 0, "abc"},         {"abc", -2, "abc"},        {"\xe9" "a", 2, "\xe9" "A"},
    };
    for (const auto& [in, n, want] : cases) {
        std::string s = in;
        UPPER(s, n);
        EXPECT_EQ(s, want) << in << ' ' << n;
    }
}

}  // namespace
