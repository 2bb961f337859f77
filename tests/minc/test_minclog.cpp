// Lines of the gridding log, byte for byte.
#include <gtest/gtest.h>

#include "minc/minclog.hpp"

namespace {

// One byte-exact case: the label, value, field width w and decimals d given to
// minc_log_value_line, the line expected back, and a name that titles the instantiated test.
struct LineCase {
    const char* name;
    const char* label;
    float value;
    int w, d;
    const char* bytes;
};

class LogLine : public ::testing::TestWithParam<LineCase> {};

// Whatever the label length or width, each expected line puts the number's last character in
// column 28 and ends with CR LF, so it is 30 bytes. An overflowing value, as in the null-data
// blank case, fills its field with asterisks.
TEST_P(LogLine, IsThirtyBytesWithNumberEndingInColumn28) {
    const auto& c = GetParam();
    const std::string line = minc_log_value_line(c.label, c.value, c.w, c.d);
    EXPECT_EQ(line, c.bytes);
    EXPECT_EQ(line.size(), 30u);
}

// Parameters of a small run: origin (1000.5, -250.25), cells 2.5 x 2.0,
// 100 x 50 nodes, channel 3 of 5, radius 10, null -99999.
INSTANTIATE_TEST_SUITE_P(
    SmallRun, LogLine,
    ::testing::Values(
        LineCase{"XOrigin", " x origin ", 1000.5f, 12, 2, " x origin            1000.50\r\n"},
        LineCase{"YOriginFourteenWide", " y origin ", -250.25f, 14, 2, " y origin            -250.25\r\n"},
        LineCase{"XCellSize", " x cell size ", 2.5f, 12, 4, " x cell size          2.5000\r\n"},
        LineCase{"YCellSize", " y cell size ", 2.0f, 12, 4, " y cell size          2.0000\r\n"},
        LineCase{"NumColumnsTwoBlanks", " num columns  ", 100.0f, 12, 0, " num columns            100.\r\n"},
        LineCase{"NumRows", " num rows ", 50.0f, 12, 0, " num rows                50.\r\n"},
        LineCase{"ZChannel", " z channel ", 3.0f, 12, 0, " z channel                3.\r\n"},
        LineCase{"MaxChan", " max chan ", 5.0f, 12, 0, " max chan                 5.\r\n"},
        LineCase{"SearchRadius", " search radius ", 10.0f, 12, 3, " search radius        10.000\r\n"},
        LineCase{"NullDataIpPrograms", " null data ", -99999.0f, 12, 3, " null data        -99999.000\r\n"},
        LineCase{"NullDataBlankOverflows", " null data ", -1.0e32f, 12, 3, " null data      ************\r\n"},
        LineCase{"HalfWindow", " half window ", 5.0f, 12, 0, " half window              5.\r\n"},
        LineCase{"DataMinimum", " data minimum ", -3.25f, 12, 4, " data minimum        -3.2500\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the value still ends in column 28, but a blank follows in column 29, so the line is 31
// bytes. The 100 stays as given even though it lies beyond 90.
TEST(LogRotationLine, Is31BytesWithColumn29Blank) {
    // The angle as the caller gave it, not folded.
    EXPECT_EQ(minc_log_rotation_line(100.0f), " rotation angle      100.000 \r\n");
    EXPECT_EQ(minc_log_rotation_line(100.0f).size(), 31u);
}

TEST(LogBlockLines, CurrentEditionLayout) {
    const MincEdition ed = MincEdition::current();
    EXPECT_EQ(minc_block_header(ed), " tier  sect      init err       end err    #iterations");
    EXPECT_EQ(minc_block_header(ed).size(), 54u);
    // Worked line: tier 1, section 2, 1.2345E-03, 9.8765E-05, 37 sweeps, factor
    // 1.5 written as 15.00 under the 1P scale factor, status -1000.
    EXPECT_EQ(minc_block_line(ed, 1, 2, 1.2345e-3f, 9.8765e-5f, 37, 1.5f, -1000),
              "    1     2    1.2345E-03    9.8765E-05     37   15.00 -1000");
    // 512 sweeps still fit the 7-wide field. The 1P scale factor shows 1.6 as 16.00, checked in
    // the last 14 bytes.
    const std::string l2 = minc_block_line(ed, 3, 4, 0.5f, 0.25f, 512, 1.6f, -1002);
    EXPECT_EQ(l2.size(), 60u);
    EXPECT_EQ(l2.substr(l2.size() - 14), "   16.00 -1002");
}

// The earlier edition writes integers with a trailing point and errors to four decimals, so
// 0.00006 rounds to 0.0001. Its line stops after the sweep count, at 41 bytes, without the factor
// or status.
TEST(LogBlockLines, EarlierEditionLayout) {
    const MincEdition ed = MincEdition::obsmerge();
    EXPECT_EQ(minc_block_header(ed), " tier  sect   init err    end err    #iterations");
    EXPECT_EQ(minc_block_header(ed).size(), 48u);
    const std::string line = minc_block_line(ed, 1, 2, 0.0123f, 0.00006f, 37, 1.5f, -1000);
    EXPECT_EQ(line, "   1.    2.     0.0123     0.0001     37.");
    EXPECT_EQ(line.size(), 41u);
}

}  // namespace
