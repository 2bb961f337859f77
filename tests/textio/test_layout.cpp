// Record layouts: repeat counts, groups, reuse of the layout, the end of a
// record after its last value, kP carrying over to later fields, $, and the
// fixed-column input of whole lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/textfile.hpp"
#include "testutil.hpp"
#include "textio/layout.hpp"

using namespace textio;

namespace {

// One row of the formatting table: a layout text, the values handed to Layout::format, and the
// records and open-end flag it must give back.
struct LayoutCase {
    const char* name;
    const char* layout;
    std::vector<Item> items;
    std::vector<std::string> lines;
    // True in the table only for the layouts ending in $, whose last record stays open instead of
    // being closed.
    bool open_end;
};

TEST(LayoutFormat, Table) {
    // Traced: in "(I2,2(I2),3(I1))" the first record takes 1 by I2, 2 and 3 by the group 2(I2),
    // and 4, 5, 6 by 3(I1), giving " 1 2 3456". With values left, the layout is taken up again
    // from the last group 3(I1), not from I2, so 7 and 8 form "78". In
    // "(5F10.1,F10.0,F6.1,10(1X,E14.5))" the eighth value uses one repeat of the group and the
    // record stops there.
    const std::vector<LayoutCase> cases = {
        {"block_line_1P_scales_later_F",
         "(1X,I4,2X,I4,2X,1P,E12.4,2X,1P,E12.4,4X,I3,F8.2,I6)",
         {1, 2, 0.012345f, 0.00012f, 17, 1.3f, 5},
         {"    1     2    1.2345E-02    1.2000E-04     17   13.00     5"},
         false},
        {"repeat_count_on_field", "(3F6.1)", {1.0, 2.0, 3.0}, {"   1.0   2.0   3.0"}, false},
        {"record_ends_after_last_value_in_group", "(5F10.1,F10.0,F6.1,10(1X,E14.5))",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0},
         {"       1.0       2.0       3.0       4.0       5.0        6.   7.0    0.80000E+01"},
         false},
        {"trailing_X_not_written", "(3(1X,F5.1),1X,F6.2)", {1.0, 2.0}, {"   1.0   2.0"}, false},
        {"reuse_whole_layout_without_group", "(2F6.2)", {1.0, 2.0, 3.0, 4.0, 5.0},
         {"  1.00  2.00", "  3.00  4.00", "  5.00"}, false},
        {"reuse_from_last_group", "(A,2(1X,I3))", {"x", 1, 2, 3, 4, 5}, {"x   1   2", "   3   4", "   5"}, false},
        {"reuse_from_last_of_two_groups", "(I2,2(I2),3(I1))", {1, 2, 3, 4, 5, 6, 7, 8}, {" 1 2 3456", "78"}, false},
        {"dollar_keeps_line_open", "(A,F10.2,A,$)", {" enter size [", 1.5, "] : "},
         {" enter size [      1.50] : "}, true},
        {"dollar_after_two_fields", "(A,F10.2,A,F10.2,A,$)", {" x [", 1.0, ",", 2.0, "] : "},
         {" x [      1.00,      2.00] : "}, true},
        {"no_dollar_closes_line", "(A,F10.2,A)", {" x [", 1.0, "] : "}, {" x [      1.00] : "}, false},
        {"P_glued_to_repeated_E", "(1P5E13.5)", {1.0, -2.5}, {"  1.00000E+00 -2.50000E+00"}, false},
        {"P_glued_to_E", "(1PE12.4,F6.1)", {12.5, 0.25}, {"  1.2500E+01   2.5"}, false},
        {"P_reset_by_0P", "(1P,E10.3,0P,F6.2)", {5.0, 5.0}, {" 5.000E+00  5.00"}, false},
        {"one_blank_then_text", "(1X,A)", {"name  "}, {" name  "}, false},
        {"text_width_pads_left", "(A6,A2)", {"ab", "xyz"}, {"    abxy"}, false},
        {"no_items_gives_empty_record", "(A)", {}, {""}, false},
        {"literal_before_first_value", "('n =',I3)", {7}, {"n =  7"}, false},
        {"literal_after_last_value_is_written", "(I3,' end',I3)", {7}, {"  7 end"}, false},
        {"doubled_quote_in_literal", "('it''s',I2)", {1}, {"it's 1"}, false},
        {"slash_new_record", "(I3/I3)", {1, 2}, {"  1", "  2"}, false},
        {"colon_stops_when_values_end", "(I3,:,' more')", {1}, {"  1"}, false},
        {"integer_in_F_field_written_as_real", "(F6.1)", {3}, {"   3.0"}, false},
        {"text_in_number_field_asterisks", "(F6.1,I3)", {"ab", 2.5}, {"*********"}, false},
        {"ints_two_I8", "(2(A,I8))", {"a", 1, "b", -22}, {"a       1b     -22"}, false},
        {"lower_case_edits", "(1x,f6.2,i3)", {1.5, 4}, {"   1.50  4"}, false},
        {"five_values_per_line", "(5(1X,E13.6))", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
         {"  0.100000E+01  0.200000E+01  0.300000E+01  0.400000E+01  0.500000E+01", "  0.600000E+01"}, false},
    };
    // Each row builds a fresh Layout from its text and formats its whole item list in one call.
    for (const auto& c : cases) {
        const Records r = Layout(c.layout).format(std::span<const Item>(c.items));
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.open_end, c.open_end) << c.name;
    }
}

// Traced: 1P makes E10.3 write 1.0 as " 1.000E+00" and F6.1 write 0.5 as "   5.0". The record then
// ends and the layout is taken up again from (F6.1), and 0.25 still comes out as "   2.5".
TEST(LayoutFormat, ScaleFactorStaysOverReuse) {
    // kP stays in force until another P for the rest of the output statement.
    const Records r = Layout("(1P,E10.3,(F6.1))").format({1.0, 0.5, 0.25});
    EXPECT_EQ(r.lines, (std::vector<std::string>{" 1.000E+00   5.0", "   2.5"}));
}

TEST(LayoutFormat, BadLayoutsAreRejected) {
    for (const char* bad : {"F10.2", "(F10)", "(Q5)", "(2F10.2", "('abc)", "(I)", "(F10.2))"})
        EXPECT_THROW(Layout{bad}, std::invalid_argument) << bad;
}

TEST(LayoutFormat, NoFieldForRemainingValuesIsRejected) {
    // Taking up a group without a field again would never consume a value.
    EXPECT_THROW(Layout("(A,2(1X))").format({"a", "b"}), std::invalid_argument);
    // A layout holding only a literal has no field at all, so a single value is already too many.
    EXPECT_THROW(Layout("(' title')").format({1}), std::invalid_argument);
    // The same layouts are fine while the values fit.
    EXPECT_EQ(Layout("(A,2(1X))").format({"a"}).lines, (std::vector<std::string>{"a"}));
    EXPECT_EQ(Layout("(' title')").format({}).lines, (std::vector<std::string>{" title"}));
}

// joined ends every closed record with a newline and leaves the open record without one.
TEST(LayoutFormat, JoinedAndWritten) {
    const Records closed = format("(I2)", {1, 2});
    EXPECT_EQ(joined(closed), " 1\n 2\n");
    const Records open = format("(A,$)", {"q : "});
    EXPECT_EQ(joined(open), "q : ");

    testutil::TempDir dir;
    const std::string path = dir.file("out.txt");
    {
        // The writer lives in its own block so it is finished before the file is read back; write
        // and close report success as bool.
        plat::TextWriter w(path);
        ASSERT_TRUE(write(w, closed));
        ASSERT_TRUE(write(w, open));
        ASSERT_TRUE(w.close());
    }
    EXPECT_EQ(testutil::read_file(path), " 1\n 2\nq : ");
}

// One fixed-column read case: expect has one entry per target, and -1 marks a target the read must
// leave alone.
struct FixedCase {
    const char* name;
    const char* layout;
    const char* line;
    ReadStatus status;
    std::vector<float> expect;
};

// Traced: with "(2F5.2)" the line "1234567890" splits into "12345" and "67890"; neither has a
// point, so two decimals are implied, giving 123.45 and 678.90. A short line reads as if padded
// with blanks, so missing fields give 0.
TEST(LayoutReadFixed, Table) {
    const std::vector<FixedCase> cases = {
        {"touching_columns", "(3F10.0,F14.0)", "  100.5000  200.2500   -3.0000    1234.56789",
         ReadStatus::Ok, {100.5f, 200.25f, -3.0f, 1234.56789f}},
        {"no_blank_between_fields", "(3F10.0,F14.0)", "1000.00000" "-2000.0000" "300.000000" "12345678.90123",
         ReadStatus::Ok, {1000.0f, -2000.0f, 300.0f, 12345678.90123f}},
        {"implied_decimal", "(2F5.2)", "1234567890", ReadStatus::Ok, {123.45f, 678.90f}},
        {"short_line_padded_with_blanks", "(3F10.0,F14.0)", "       1.5", ReadStatus::Ok, {1.5f, 0.0f, 0.0f, 0.0f}},
        {"skip_columns", "(5X,F5.0)", "99999   42", ReadStatus::Ok, {42.0f}},
        {"bad_field", "(2F5.0)", "  1.0  abc", ReadStatus::Error, {1.0f, -1.0f}},
        {"layout_too_short", "(F5.0)", "  1.0  2.0", ReadStatus::Eof, {1.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        // Preset to -1, the value rows expect in targets the read does not fill, as in bad_field
        // and layout_too_short.
        std::vector<float> v(c.expect.size(), -1.0f);
        EXPECT_EQ(Layout(c.layout).read_fixed(c.line, {std::span<float>(v)}), c.status) << c.name;
        EXPECT_EQ(v, c.expect) << c.name;
    }
}

TEST(LayoutReadFixed, MixedTargets) {
    int n = 0;
    double x = 0;
    // I4 takes "  12". F8.3 takes " 1234567", which has no point, so three decimals are implied
    // and x becomes 1234.567.
    ASSERT_EQ(Layout("(I4,F8.3)").read_fixed("  12 1234567", {n, x}), ReadStatus::Ok);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(x, 1234.567);
}

}  // namespace
