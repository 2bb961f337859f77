// REAL2CHAR follows the Fw.d rule: right-justified, rounded, a decimal point
// always, asterisks when the value does not fit.
#include <gtest/gtest.h>

#include "textio/real2char.hpp"

namespace {

// One case of the Fw.d rule: the value, width w and decimals d, plus the text REAL2CHAR must leave
// in the field and the length it returns.
struct FieldCase {
    const char* name;
    float value;
    int w, d;
    const char* text;
    int length;
};

class Real2Char : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Real2Char, WritesFixedPointField) {
    const auto& c = GetParam();
    std::string field = "previous content";
    // The return is the field width on success and 0 when w or d is refused; in that case the
    // field is emptied rather than keeping its previous content.
    int n = REAL2CHAR(c.value, c.w, c.d, field);
    EXPECT_EQ(field, c.text);
    EXPECT_EQ(n, c.length);
}

// Traced: -0.5 with w 4, d 2 would need "-0.50", five characters, so the leading zero is dropped
// to give "-.50". -99999.5 with F7.1 needs eight, so all seven places become asterisks.
INSTANTIATE_TEST_SUITE_P(
    FwdRule, Real2Char,
    ::testing::Values(
        FieldCase{"PiToFourDecimals", 3.14159f, 12, 4, "      3.1416", 12},
        FieldCase{"NullValueOfTheIpPrograms", -99999.0f, 12, 3, "  -99999.000", 12},
        FieldCase{"BlankValueOverflowsToAsterisks", -1.0e32f, 12, 3, "************", 12},
        FieldCase{"IntegerCountKeepsItsPoint", 100.0f, 12, 0, "        100.", 12},
        FieldCase{"UnfoldedRotation", 100.0f, 12, 3, "     100.000", 12},
        FieldCase{"FourteenWideOrigin", -250.25f, 14, 2, "       -250.25", 14},
        FieldCase{"JustFits", -9999.5f, 7, 1, "-9999.5", 7},
        FieldCase{"OneTooWide", -99999.5f, 7, 1, "*******", 7},
        FieldCase{"NoRoomForLeadingZero", -0.5f, 4, 2, "-.50", 4},
        FieldCase{"RoundsUp", 0.99996f, 8, 4, "  1.0000", 8},
        FieldCase{"NarrowWidthSingleDigit", 7.0f, 3, 0, " 7.", 3},
        FieldCase{"TwoDigitDecimals", 1.5f, 14, 10, "  1.5000000000", 14},
        FieldCase{"WidthAboveTwoDigitsRefused", 1.0f, 100, 2, "", 0},
        FieldCase{"ZeroWidthRefused", 1.0f, 0, 0, "", 0},
        FieldCase{"NegativeDecimalsRefused", 1.0f, 8, -1, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// INT2CHAR replaces the whole string with just the sign and digits and returns their count, e.g. 5
// for -1234.
TEST(Int2Char, WritesDigitsWithoutBlanks) {
    struct { int v; const char* text; } rows[] = {{0, "0"}, {42, "42"}, {-1234, "-1234"}, {2147483647, "2147483647"}};
    for (const auto& r : rows) {
        std::string s = "xx";
        EXPECT_EQ(INT2CHAR(r.v, s), static_cast<int>(std::string(r.text).size()));
        EXPECT_EQ(s, r.text);
    }
}

}  // namespace
