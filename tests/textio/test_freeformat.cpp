// Free-format output (15-character reals, 12-character integers, blanks
// around text items) and free-format input from strings and files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/textfile.hpp"
#include "testutil.hpp"
#include "textio/freeformat.hpp"

using namespace textio;

namespace {

struct RealCase {
    const char* name;
    float v;
    const char* expect;
};

// Every result must be exactly 15 characters wide. Values from 0.1 up to just below 10**7 print in
// fixed form, while zero, values below 0.1 and values from 10**7 up print in exponent form.
TEST(FreeReal, Table) {
    // Fixed form: 7 significant digits right-aligned in 11, then 4 blanks.
    // Exponent form: 1.ddddddd E+ee right-aligned in 15. Digits worked from
    // the exact value of each float (0.1f is 0.100000001490116...).
    const RealCase cases[] = {
        {"one", 1.0f, "   1.000000    "},
        {"ten_to_the_ten_exponent_form", 1.0e10f, "  1.0000000E+10"},
        {"zero_exponent_form", 0.0f, "  0.0000000E+00"},
        {"negative_zero_keeps_sign", -0.0f, " -0.0000000E+00"},
        {"lower_bound_fixed", 0.1f, "  0.1000000    "},
        {"just_below_lower_bound", 0.09999999f, "  9.9999987E-02"},
        {"seven_integer_digits", 1234567.0f, "   1234567.    "},
        {"largest_fixed", 9999999.0f, "   9999999.    "},
        {"upper_bound_exponent_form", 1.0e7f, "  1.0000000E+07"},
        {"negative_fixed", -3.5f, "  -3.500000    "},
        {"four_decimals", 123.456f, "   123.4560    "},
        {"small_negative_exponent_form", -1.0e-5f, " -9.9999997E-06"},
        {"largest_float", 3.4028235e38f, "  3.4028235E+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(free_real(c.v), c.expect) << c.name;
        EXPECT_EQ(free_real(c.v).size(), 15u) << c.name;
    }
    // NaN and -Infinity are spelled out and right-aligned in the same 15 columns as numbers.
    EXPECT_EQ(free_real(std::numeric_limits<float>::quiet_NaN()), "            NaN");
    EXPECT_EQ(free_real(-std::numeric_limits<float>::infinity()), "      -Infinity");
}

// Fixed form carries 15 significant digits followed by blanks, and exponent form uses three
// exponent digits.
TEST(FreeDouble, Table) {
    EXPECT_EQ(free_double(1.0), "   1.00000000000000     ");
    EXPECT_EQ(free_double(1.0e20), "  1.000000000000000E+020");
    EXPECT_EQ(free_double(-0.5), " -0.500000000000000     ");
}

// Integers are right-aligned in 12 columns, so even the smallest int keeps one leading blank.
TEST(FreeInt, Table) {
    EXPECT_EQ(free_int(42), "          42");
    EXPECT_EQ(free_int(-2147483647 - 1), " -2147483648");
    EXPECT_EQ(free_int(0), "           0");
}

// The brace lists build Items from string literals, floats and ints alike, so one line can mix
// texts and numbers.
struct LineCase {
    const char* name;
    std::vector<Item> items;
    const char* expect;
};

// Spacing rules: an empty list gives one blank. A first item that is text gets one leading blank.
// Text after a number gets one blank, while text after text gets none. Numbers bring their own
// widths, 12 for ints and 15 for reals.
TEST(FreeLineOut, Table) {
    const std::vector<LineCase> cases = {
        {"empty_line_is_one_blank", {}, " "},
        {"text_first_gets_one_blank", {"abc"}, " abc"},
        {"text_then_number", {" dizazo size : ", 2.5f}, "  dizazo size :    2.500000    "},
        {"number_then_text_gets_one_blank", {7, "cells"}, "           7 cells"},
        {"text_then_text_no_blank", {"a", "b"}, " ab"},
        {"numbers_side_by_side", {1, 2.0f}, "           1   2.000000    "},
        {"text_then_int", {" number of x cells : ", 120}, "  number of x cells :          120"},
    };
    for (const auto& c : cases) EXPECT_EQ(free_line(std::span<const Item>(c.items)), c.expect) << c.name;
    // The streaming FreeLine builder gives the same text as the list form: " x : " with its
    // leading blank, 1 in 12 columns, one blank, then "y".
    EXPECT_EQ((FreeLine() << " x : " << 1 << "y").str(), "  x :            1 y");
}

// A read that fails or ends early keeps the targets filled before that point. "1 2,  " is Eof
// because the third value never comes. "1 2 3,," is Ok because its empty value follows the last
// target. A slash ends the read successfully and leaves the remaining targets untouched.
TEST(FreeReadString, Table) {
    struct C {
        const char* name;
        const char* text;
        ReadStatus status;
        std::vector<float> expect;  // -9 marks a target left unchanged
    } cases[] = {
        {"blanks_and_commas", " 1 2,3", ReadStatus::Ok, {1, 2, 3}},
        {"comma_with_blanks_around", "1 , 2 ,3", ReadStatus::Ok, {1, 2, 3}},
        // An empty value is refused, never left as the target was.
        {"two_commas_are_an_empty_value", "1,,3", ReadStatus::Error, {1, -9, -9}},
        {"blanks_between_commas_are_an_empty_value", "1, \t,3", ReadStatus::Error, {1, -9, -9}},
        {"leading_comma_is_an_empty_value", ",2,3", ReadStatus::Error, {-9, -9, -9}},
        {"blanks_then_leading_comma", "  ,2,3", ReadStatus::Error, {-9, -9, -9}},
        {"repeat_without_value_is_an_empty_value", "2*,7", ReadStatus::Error, {-9, -9, -9}},
        {"line_of_commas", ",,,,", ReadStatus::Error, {-9, -9, -9}},
        // Commas that separate values stay legal.
        {"comma_is_a_separator", "12,5,7", ReadStatus::Ok, {12, 5, 7}},
        {"blank_before_comma", "1 ,2 ,3", ReadStatus::Ok, {1, 2, 3}},
        {"trailing_comma", "1 2 3,", ReadStatus::Ok, {1, 2, 3}},
        {"trailing_comma_then_blanks_is_end_of_file", "1 2,  ", ReadStatus::Eof, {1, 2, -9}},
        {"empty_value_after_the_last_one_read", "1 2 3,,", ReadStatus::Ok, {1, 2, 3}},
        {"slash_ends_read", "1 2/ 3", ReadStatus::Ok, {1, 2, -9}},
        {"repeat_count", "3*2.5", ReadStatus::Ok, {2.5f, 2.5f, 2.5f}},
        {"exponent_forms", "1.5E3 1.5d-1 1.5+2", ReadStatus::Ok, {1500, 0.15f, 150}},
        {"point_forms", ".5 -5. +7", ReadStatus::Ok, {0.5f, -5, 7}},
        {"extra_values_ignored", "1 2 3 4 5", ReadStatus::Ok, {1, 2, 3}},
        {"too_few_is_end_of_file", "1 2", ReadStatus::Eof, {1, 2, -9}},
        {"blank_text_is_end_of_file", "   ", ReadStatus::Eof, {-9, -9, -9}},
        {"not_a_number_is_error", "1 x 3", ReadStatus::Error, {1, -9, -9}},
        {"trailing_letters_error", "1 2abc 3", ReadStatus::Error, {1, -9, -9}},
        {"tab_counts_as_blank", "1\t2 \t3", ReadStatus::Ok, {1, 2, 3}},
        {"float_overflow_is_error", "1 1E39 3", ReadStatus::Error, {1, -9, -9}},
        {"nan_text_is_error", "NaN 1 2", ReadStatus::Error, {-9, -9, -9}},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh vector of three -9 values so that unread targets can be seen.
        std::vector<float> v(3, -9.0f);
        EXPECT_EQ(read_free(c.text, {std::span<float>(v)}), c.status) << c.name;
        EXPECT_EQ(v, c.expect) << c.name;
    }
}

// An integer target rejects real text and values outside 32 bits. Empty text is Eof and leaves the
// sentinel -1 in place.
TEST(FreeReadString, Integers) {
    struct C {
        const char* name;
        const char* text;
        ReadStatus status;
        int expect;
    } cases[] = {
        {"plain", " 12 ", ReadStatus::Ok, 12},
        {"signed", "-7,", ReadStatus::Ok, -7},
        {"real_text_is_error", "3.5", ReadStatus::Error, -1},
        {"beyond_32_bits_is_error", "2147483648", ReadStatus::Error, -1},
        {"smallest", "-2147483648", ReadStatus::Ok, -2147483647 - 1},
        {"empty_is_end_of_file", "", ReadStatus::Eof, -1},
    };
    for (const auto& c : cases) {
        int n = -1;
        EXPECT_EQ(read_free(c.text, {n}), c.status) << c.name;
        EXPECT_EQ(n, c.expect) << c.name;
    }
}

TEST(FreeReadString, VectorTargetsAndSizes) {
    std::vector<double> v(2, 0.0);
    std::vector<int> n(1, 0);
    // Targets are filled in order across the list: both doubles first, then the int.
    ASSERT_EQ(read_free("1.25 2.5 7", {v, n}), ReadStatus::Ok);
    EXPECT_EQ(v, (std::vector<double>{1.25, 2.5}));
    EXPECT_EQ(n[0], 7);
    const std::size_t count = 3;
    // A std::size_t count prints like an int, in 12 columns.
    EXPECT_EQ(free_line({"n =", count}), " n =           3");
}

TEST(FreeReadString, MixedTargetsAndRounding) {
    int n = 0;
    float f = 0;
    double d = 0;
    ASSERT_EQ(read_free("3, 0.1 0.1", {n, f, d}), ReadStatus::Ok);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(f, 0.1f);  // rounded once, from the decimal text
    EXPECT_EQ(d, 0.1);
}

// The error text quotes the offending token. An Eof outcome leaves why exactly as the caller set
// it.
TEST(FreeReadString, ErrorNamesTheValue) {
    float a = 0, b = 0, c = 0;
    std::string why;
    EXPECT_EQ(read_free("1 2.5q 3", {a, b, c}, &why), ReadStatus::Error);
    EXPECT_EQ(why, "cannot read \"2.5q\" as a real number");
    why = "unchanged";
    EXPECT_EQ(read_free("1 2", {a, b, c}, &why), ReadStatus::Eof);
    EXPECT_EQ(why, "unchanged");
}

// Values may span lines, and blank lines are skipped. Whatever follows the last target on its line
// is dropped, so the next call starts on a fresh line. The CRLF line end before "6," is read like
// a plain newline.
TEST(FreeReadFile, ValuesSpanLinesAndRestIsDropped) {
    testutil::TempDir dir;
    const std::string path = dir.file("in.txt");
    testutil::write_file(path, "1 2\n\n   \n3 4 5\r\n6,\n7\n");
    plat::TextReader in(path);
    ASSERT_TRUE(in.is_open());
    float a[3] = {0, 0, 0};
    ASSERT_EQ(read_free(in, {std::span<float>(a)}), ReadStatus::Ok);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[2], 3.0f);  // "4 5" on that line are dropped
    int n = 0, m = 0;
    ASSERT_EQ(read_free(in, {n, m}), ReadStatus::Ok);  // "6," then "7" on the next line
    EXPECT_EQ(n, 6);
    EXPECT_EQ(m, 7);
    std::string why;
    int k = -1;
    EXPECT_EQ(read_free(in, {k}, &why), ReadStatus::Eof);
    EXPECT_EQ(k, -1);
    // The end-of-file message names the file.
    EXPECT_NE(why.find("in.txt"), std::string::npos);
}

TEST(FreeReadFile, EmptyValueAcrossALineEndNamesFileLineAndColumn) {
    // "1," then ",2": nothing between the two commas but the line end.
    testutil::TempDir dir;
    const std::string path = dir.file("commas.txt");
    testutil::write_file(path, "1 2,\n3,\n\n , 4\n");
    plat::TextReader in(path);
    ASSERT_TRUE(in.is_open());
    int a = 0, b = 0, c = 0, d = -1;
    std::string why;
    // a, b and c take 1, 2 and 3 before the empty value is found, and d keeps its -1. On " , 4"
    // the comma sits in column 2, counting from 1.
    EXPECT_EQ(read_free(in, {a, b, c, d}, &why), ReadStatus::Error);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(why, path + ", line 4: empty value before the comma at column 2");
    // A value, the line end, then a comma: the comma only separates.
    const std::string legal = dir.file("legal.txt");
    testutil::write_file(legal, "5\n, 6\n");
    plat::TextReader in2(legal);
    ASSERT_EQ(read_free(in2, {a, b}), ReadStatus::Ok);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
}

// The whole text must form exactly one number, with surrounding blanks or tabs allowed. Commas,
// slashes, repeat counts, a second number, nan and inf are all refused. A float target refuses
// 1E39 because it exceeds float range.
TEST(ReadOneNumber, TheWholeTextIsOneNumber) {
    struct C {
        const char* text;
        bool ok;
        float want;  // when ok
    } cases[] = {
        {"0.01", true, 0.01f},
        {"  5 \t", true, 5},
        {"-.5", true, -0.5f},
        {"+7", true, 7},
        {"1.5E3", true, 1500},
        {"1.5D3", true, 1500},
        {"2.5-1", true, 0.25f},  // the free-format exponent without its letter
        {"0,01", false, 0},      // a decimal comma: two values
        {"5,5", false, 0},
        {"5,", false, 0},
        {",5", false, 0},
        {"/x/0.01", false, 0},
        {"/", false, 0},
        {"5/", false, 0},
        {"5 6", false, 0},
        {"5x", false, 0},
        {"x5", false, 0},
        {"3*2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"1E39", false, 0},  // beyond single precision
        {"nan", false, 0},
        {"inf", false, 0},
        {"1.5E", false, 0},
    };
    for (const C& c : cases) {
        float v = -9;
        EXPECT_EQ(read_one_number(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.want : -9.0f) << '"' << c.text << '"';
    }
    double d = 0;
    // The same text fits a double, which fails only beyond double range, as 1E400 does.
    EXPECT_TRUE(read_one_number("1E39", d));
    EXPECT_EQ(d, 1e39);
    EXPECT_FALSE(read_one_number("1E400", d));
    EXPECT_FALSE(read_one_number("0,01", d));
}

TEST(FreeReadFile, ErrorNamesFileAndLine) {
    testutil::TempDir dir;
    const std::string path = dir.file("bad.txt");
    testutil::write_file(path, "1\n2 x\n");
    plat::TextReader in(path);
    float a = 0, b = 0;
    std::string why;
    ASSERT_EQ(read_free(in, {a}), ReadStatus::Ok);
    EXPECT_EQ(read_free(in, {a, b}, &why), ReadStatus::Error);
    EXPECT_NE(why.find("bad.txt"), std::string::npos) << why;
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;
}

TEST(FreeReadFile, EndInsideAValueList) {
    testutil::TempDir dir;
    const std::string path = dir.file("short.txt");
    testutil::write_file(path, "1 2\n3");
    plat::TextReader in(path);
    float a[5] = {0, 0, 0, 0, 0};
    // Eof still keeps the three values read before the file ended.
    EXPECT_EQ(read_free(in, {std::span<float>(a)}), ReadStatus::Eof);
    EXPECT_EQ(a[2], 3.0f);
}

TEST(FreeReadFile, EmptyListSkipsOneLine) {
    testutil::TempDir dir;
    const std::string path = dir.file("skip.txt");
    testutil::write_file(path, "header line\n5\n");
    plat::TextReader in(path);
    // An empty target list consumes one line, which is how a header line is skipped.
    ASSERT_EQ(read_free(in, {}), ReadStatus::Ok);
    int n = 0;
    ASSERT_EQ(read_free(in, {n}), ReadStatus::Ok);
    EXPECT_EQ(n, 5);
}

}  // namespace
