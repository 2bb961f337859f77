// obsadjust's observation files: the layout choice by name, observation
// lines free-format or in fixed columns, missing markers, head lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obsadjust/lib/gravmag.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

// The cases expect a gravity name when the part after the last slash or backslash holds den, grv
// or grav written all lower-case or all upper-case. "Grav.obs" and "Den.obs" mix cases and fail.
// "Golden/reg.obs" and "grav\\reg.obs" fail because the letters stand only before a separator.
TEST(GravMagFiles, GravityByTheLastPathComponent) {
    const struct {
        const char* name;
        bool gravity;
    } cases[] = {{"den.obs", true},        {"x_DEN.obs", true},   {"rgrv", true},        {"GRV.dat", true},
                 {"a_GRAV_b", true},       {"grav", true},        {"Grav.obs", false},   {"Den.obs", false},
                 {"Golden/reg.obs", false}, {"grav\\reg.obs", false}, {"d/r_grav.obs", true}, {"5.0", false}};
    // Streaming the name into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(obsadjust::gravity_name(c.name), c.gravity) << c.name;
}

TEST(GravMagFiles, ObservationLines) {
    struct Case {
        const char* what;
        std::string line;
        bool angles, ok;
        obsadjust::Observation want;
    };
    // With angles false, the fourth number is the value and a fifth, such as 0.2, is left unread.
    // With angles true, the fourth and fifth fill a1 and a2 and the sixth is the value. The
    // columned lines have leading fields ten characters wide and angle fields eight wide, and they
    // expect the same values as the free-format lines.
    const Case cases[] = {
        {"free-format, error ignored", "1 2 3 4.5 0.2", false, true, {1, 2, 3, 0, 0, 4.5f}},
        {"commas", "1,2,3,4.5", false, true, {1, 2, 3, 0, 0, 4.5f}},
        {"with angles", "1 2 3 45 -10 7", true, true, {1, 2, 3, 45, -10, 7}},
        {"touching fixed columns", "     100.5     200.5      -3.5       12.3456", false, true, {100.5f, 200.5f, -3.5f, 0, 0, 12.3456f}},
        {"fixed columns with angles", "       1.0       2.0       3.0    45.0   -10.0           7.0", true, true,
         {1, 2, 3, 45, -10, 7}},
        {"a word", "1 2 3 four", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obsadjust::Observation o;
        // Asserting stops a case whose success disagrees, and a line expected to fail never has
        // its fields compared.
        ASSERT_EQ(obsadjust::decode_observation(c.line, c.angles, o), c.ok);
        if (!c.ok) continue;
        // Floats are compared exactly, so each decoded field must equal its float literal, e.g.
        // 12.3456f, bit for bit.
        EXPECT_EQ(o.x, c.want.x);
        EXPECT_EQ(o.y, c.want.y);
        EXPECT_EQ(o.z, c.want.z);
        EXPECT_EQ(o.a1, c.want.a1);
        EXPECT_EQ(o.a2, c.want.a2);
        EXPECT_EQ(o.value, c.want.value);
    }
    // NaN in either case marks a missing station; an exponent such as 4e5 is an ordinary number.
    EXPECT_TRUE(obsadjust::marks_missing("1 2 3 NaN"));
    EXPECT_TRUE(obsadjust::marks_missing("1 2 3 nan"));
    EXPECT_FALSE(obsadjust::marks_missing("1 2 3 4e5"));
}

TEST(GravMagFiles, LocalHeads) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        obsadjust::Layout layout;
        int flag, count;
    };
    using obsadjust::Layout;
    // A lone number on the first line is a gravity count, and "2 x 0" stays gravity with count 2.
    // Three numbers on the first line make the file magnetic: the flag is the third number of the
    // second line (1 when that line has two numbers) and the count is the third line. Text after !
    // is a remark, and commas and tabs separate like spaces.
    const Case cases[] = {
        {"count alone", "2 ! two\n", true, Layout::Gravity, 1, 2},
        {"three fields, one not a number", "2 x 0\n", true, Layout::Gravity, 1, 2},
        {"magnetic with a flag", "1 2 3\n4 5 2\n7\n", true, Layout::Magnetic, 2, 7},
        {"magnetic without a flag", "1,2,3 ! c\n4 5\n7\n", true, Layout::Magnetic, 1, 7},
        {"tabs between values", "1\t2\t3\n4 5 3\n7\n", true, Layout::Magnetic, 3, 7},
        {"two values", "1 2\n", false, Layout::Gravity, 1, 0},
        {"blank first line", "   \n", false, Layout::Gravity, 1, 0},
        {"count not a number", "1 2 3\n4 5 1\nseven\n", false, Layout::Gravity, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("l.obs"), c.text);
        obsadjust::ObsFile f;
        ASSERT_TRUE(f.open(dir.file("l.obs")));
        obsadjust::Head h;
        // plat::Failed tests false on success, so !st is the success the case expects; on failure
        // its last line is printed.
        const plat::Failed st = f.read_local_head(false, h);
        ASSERT_EQ(!st, c.ok) << (st ? st->lines.back() : "");
        if (!c.ok) continue;
        EXPECT_EQ(h.layout, c.layout);
        EXPECT_EQ(h.flag, c.flag);
        EXPECT_EQ(h.count, c.count);
    }
}

// After the count's last observation the lines left may be blank or
// comments; a data line there is refused naming the file and the line,
// and a read that fails there is said as one, never taken for the end.
TEST(GravMagFiles, NothingAfterTheCountsLastObservation) {
    struct Case {
        const char* what;
        std::string rest;  // after "2\n1 2 3 4\n5 6 7 8\n"
        int read_to_fail;
        std::string says;  // the failure's line; "": none
    };
    const Case cases[] = {
        {"nothing", "", 0, ""},
        {"blank lines, a tab, comment lines", "\n   \n\t\n! end\n  ! note 9 9 9\n", 0, ""},
        {"a line repeated", "5 6 7 8\n", 0, "o.obs, line 4: values after the 2 observations counted"},
        {"a data line after blank and comment lines", "\n! end\n9 9 9 9\n", 0,
         "o.obs, line 6: values after the 2 observations counted"},
        {"a word", "  end\n", 0, "o.obs, line 4: values after the 2 observations counted"},
        {"a missing station's line", "9 9 9 NaN\n", 0, "o.obs, line 4: values after the 2 observations counted"},
        {"a read that fails after the last line", "", 2, "o.obs, line 4: the line cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        // Changing into the directory lets the file be opened as "o.obs", the name the expected
        // messages carry.
        testutil::ChangeDir cd(dir.path());
        testutil::write_file("o.obs", "2\n1 2 3 4\n5 6 7 8\n" + c.rest);
        const seams::NthReadFailsForTesting fault(c.read_to_fail);
        obsadjust::ObsFile f;
        ASSERT_TRUE(f.open("o.obs"));
        obsadjust::Head h;
        ASSERT_FALSE(f.read_local_head(true, h));
        std::string line;
        // Exactly count lines are taken, leaving nothing_after only what follows them.
        for (int i = 0; i < h.count; ++i) ASSERT_TRUE(f.next_line(line));
        const plat::Failed st = f.nothing_after(h.count);
        if (c.says.empty()) {
            EXPECT_FALSE(st) << st->lines.back();
            continue;
        }
        // A refusal is a runtime error of one line; a NaN line after the count is refused like any
        // data line.
        ASSERT_TRUE(st);
        EXPECT_TRUE(st->is_runtime_error);
        EXPECT_EQ(st->lines, std::vector<std::string>{c.says});
    }
}
