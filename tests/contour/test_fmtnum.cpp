// Contour label text: the worked examples of the label rule, exponent
// carries, signs and decimals shed to fit 10 characters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "contour/fmtnum.hpp"

namespace {

std::string label(float v) {
    std::string s;
    FMTNUM32(v, s);
    return s;
}

TEST(Fmtnum32, WorkedExamples) {
    struct Case {
        float level;
        const char* label;
    };
    const Case cases[] = {
        {100.0f, "  100.0000"},    {-2.5f, "   -2.5000"},   {0.001f, "    0.0010"},   {0.0f, "    0.0000"},
        {-0.00001f, "    0.0000"}, {1000.0f, " 1.0000E+3"}, {1500.0f, " 1.5000E+3"}, {12345.678f, " 1.2346E+4"},
        {-12345.678f, "-1.2346E+4"},
    };
    for (const Case& c : cases) EXPECT_EQ(label(c.level), c.label) << c.level;
}

TEST(Fmtnum32, RoundingCarriesIntoTheExponent) {
    struct Case {
        float level;
        const char* label;
    };
    const Case cases[] = {
        {99999.9f, " 1.0000E+5"},      // mantissa 9.99999 rounds to 10.0000
        {-99999.9f, "-1.0000E+5"},
        {9999999.0f, " 1.0000E+7"},
        {0.99999994f, "    1.0000"},   // fixed form: the carry goes into the integer part
        {999.9999f, "  999.9999"},
        {-0.00004f, "    0.0000"},
        {0.00005f, "    0.0001"},      // 0.5 in the last place goes away from zero
        {-0.00005f, "   -0.0001"},
        {-0.0f, "    0.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(label(c.level), c.label) << c.level;
}

TEST(Fmtnum32, LabelsKeepSignAndExponentByShedding) {
    struct Case {
        float level;
        const char* label;
    };
    const Case cases[] = {
        {1.0e10f, "1.0000E+10"},
        {-1.0e10f, "-1.000E+10"},
        {-1.23456e15f, "-1.235E+15"},
        {-3.4028235e38f, "-3.403E+38"},
        {3.4028235e38f, "3.4028E+38"},
        {-9.99999e9f, "-1.000E+10"},   // the carry makes the exponent two digits
        {-9.9999e8f, "-9.9999E+8"},
    };
    for (const Case& c : cases) EXPECT_EQ(label(c.level), c.label) << c.level;
}

TEST(Cnvreal, WidthsDecimalsAndResult) {
    struct Case {
        float value;
        int w, d;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {2.5f, 6, 0, "     3", 6},          // integer form, halves away from zero
        {-2.5f, 6, 0, "    -3", 6},
        {-0.4f, 4, 0, "   0", 4},
        {123456789.0f, 12, 0, "   123456792", 12},  // fixed form of the float
        {123456789.0f, 10, 0, "      1E+8", 10},     // exponent form without decimals
        {0.0123f, 5, 2, " 0.01", 5},
        {0.0123f, 3, 2, "1.23E-2", 7},      // exponent form below 1, longer than W
        {3.14159f, 8, 3, "   3.142", 8},
        {-7.0f, 3, 1, "-7.0", 4},            // exponent form with exponent 0
    };
    for (const Case& c : cases) {
        std::string t;
        const int n = CNVREAL(c.value, c.w, c.d, t);
        EXPECT_EQ(t.substr(0, static_cast<std::size_t>(std::max(n, 0))), c.text) << c.value;
        EXPECT_EQ(n, c.result) << c.value;
    }
}

TEST(Cnvreal, TextKeepsItsLengthAndNonFiniteGivesAsterisks) {
    std::string t(32, '#');
    EXPECT_EQ(CNVREAL(5.0f, 10, 4, t), 10);
    EXPECT_EQ(t, "    5.0000" + std::string(22, ' '));
    std::string u;
    EXPECT_EQ(CNVREAL(std::numeric_limits<float>::infinity(), 10, 4, u), 10);
    EXPECT_EQ(u, "**********");
    EXPECT_EQ(CNVREAL(std::nanf(""), 10, 4, u), 10);
    EXPECT_EQ(u, "**********");
}

TEST(Cnvint, DigitsLeftJustified) {
    struct Case {
        std::int64_t v;
        const char* text;
        int n;
    };
    const Case cases[] = {{0, "0     ", 1}, {-42, "-42   ", 3}, {123456, "123456", 6}, {1234567, "1234567", 7}};
    for (const Case& c : cases) {
        std::string t(6, 'x');
        EXPECT_EQ(CNVINT(c.v, t), c.n);
        EXPECT_EQ(t, c.text);
    }
}

}  // namespace
