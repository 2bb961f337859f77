// Grid-header text helpers: trimming, field conversion, line and field reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/hdrtext.hpp"
#include "platform/file.hpp"
#include "platform/textfile.hpp"
#include "testutil.hpp"

namespace {

// Returns a copy of s cut or padded with blanks to exactly n characters, e.g. padded("ab", 4) is
// "ab  "; the tests use it to build fixed-width lines.
std::string padded(const std::string& s, std::size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

// ---------------------------------------------------------------- FTRIM, FTAIL

struct TrimCase {
    const char* name;
    std::string in;
    std::string out;
    // Expected count; FTAIL cases leave 'out' empty because only the count is checked there.
    int nc;
};

// FTRIM turns nuls into blanks and left-justifies the text while keeping its length, then sets nc
// to the position of the last non-blank character, e.g. "  ab c    " becomes "ab c      " with nc
// 4.
TEST(Ftrim, Table) {
    const std::vector<TrimCase> cases = {
        {"nuls_and_blanks_give_blank", std::string("\0 \0  \0", 6), "      ", 0},
        {"left_justifies_ab_c", "  ab c    ", "ab c      ", 4},
        {"nul_after_name_becomes_blank", std::string("name\0    ", 9), "name     ", 4},
        {"already_justified", "xy", "xy", 2},
        {"all_blank", "    ", "    ", 0},
        {"empty_text", "", "", 0},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        // Preset to -5 so that a call which never sets the count shows up as a mismatch, including
        // the cases that expect 0.
        int nc = -5;
        FTRIM(s, nc);
        EXPECT_EQ(s, c.out) << c.name;
        EXPECT_EQ(nc, c.nc) << c.name;
    }
}

// FTAIL gives the position of the last character that is neither blank nor nul, and leading blanks
// are counted: "  a " gives 3.
TEST(Ftail, Table) {
    const std::vector<TrimCase> cases = {
        {"trailing_blanks", "ab  ", "", 2},
        {"trailing_nul", std::string("abc\0\0", 5), "", 3},
        {"leading_blanks_count", "  a ", "", 3},
        {"blank", "   ", "", 0},
        {"nul_only", std::string("\0\0", 2), "", 0},
    };
    for (const auto& c : cases) {
        int nc = -5;
        FTAIL(c.in, nc);
        EXPECT_EQ(nc, c.nc) << c.name;
    }
}

// ---------------------------------------------------------------- FUPPER, CLEANUP

TEST(Fupper, OnlyLettersWithinCount) {
    // Only letters among the first 7 characters change: braces and the digit stay, and the final
    // 'a' at position 8 stays lowercase.
    std::string s = "abc{z}1a";
    FUPPER(s, 7);
    EXPECT_EQ(s, "ABC{Z}1a");
    std::string t = "abc";
    FUPPER(t, 0);
    EXPECT_EQ(t, "abc");
    std::string u = "ab";
    FUPPER(u, 10);  // count beyond the text is bounded by it
    EXPECT_EQ(u, "AB");
}

TEST(Cleanup, LfAndCrWithinCountBecomeBlanks) {
    std::string s = "a\rb\nc\r\n";
    // With a count of 5 the CR at position 2 and the LF at position 4 become blanks, while the CR
    // LF at positions 6 and 7 lies beyond the count and is kept.
    CLEANUP(s, 5);
    EXPECT_EQ(s, "a b c\r\n");
}

// ---------------------------------------------------------------- FDCRARR, FDCDARR, FDCIARR

struct RealCase {
    const char* name;
    std::string line;
    int nval;
    std::vector<double> want;  // values expected in the first elements
    // Preset to 0 before each call, so a nonzero value here is the status the routine itself
    // wrote.
    int ierr;                  // expected status (caller preset 0)
};

// Fields are split by blanks and commas. A field converts as its longest numeric beginning
// ("12abc" gives 12), and text with no number gives 0. A blank line, or fewer fields than nval,
// gives -1, but the fields already found stay stored ("4 5" with nval 3 stores 4 and 5).
TEST(Fdcrarr, Table) {
    const std::vector<RealCase> cases = {
        {"exponent_then_comma", padded("  1.5e3,x", 80), 1, {1500.0}, 0},
        {"blank_line_fails", padded("", 80), 1, {}, -1},
        {"digit_in_last_position_found", padded("", 79) + "7", 1, {7.0}, 0},
        {"commas_and_blanks_separate", "1,2 ,, 3", 3, {1.0, 2.0, 3.0}, 0},
        {"too_few_fields_keeps_found", "4 5", 3, {4.0, 5.0}, -1},
        {"longest_valid_beginning", "12abc", 1, {12.0}, 0},
        {"no_number_is_zero", "abc", 1, {0.0}, 0},
        {"field_beginning_with_nul", std::string("\0 9", 3), 2, {0.0, 9.0}, 0},
        {"long_field_keeps_exponent", "-1.23456789012345e+30", 1, {-1.23456789012345e+30}, 0},
    };
    for (const auto& c : cases) {
        // Every element starts at -7 so any element the routine did not write can be seen.
        std::vector<float> out(5, -7.0f);
        int ierr = 0;
        FDCRARR(c.line, out, c.nval, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(out[i], static_cast<float>(c.want[i])) << c.name << " element " << i;
        // When no value is expected, the first element must still hold -7: a failure stores
        // nothing.
        if (c.want.empty()) {
            EXPECT_EQ(out[0], -7.0f) << c.name;
        }
    }
}

TEST(Fdcdarr, WholeFieldConverted) {
    // A 25-digit number keeps all its digits (no 20-character copy).
    const std::string line = "1234567890123456789012345";
    std::vector<double> out(1, 0.0);
    int ierr = 0;
    FDCDARR(line, out, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out[0], 1234567890123456789012345.0);
    // Double precision is kept.
    FDCDARR("0.1", out, 1, ierr);
    EXPECT_EQ(out[0], 0.1);
}

// padded("", 253) + "5" puts the digit at character 254, which is read. One more blank moves it to
// 255, where the routine fails with -1 and leaves the array untouched.
TEST(Fdcdarr, FieldMustBeginBefore255) {
    std::vector<double> out(1, -1.0);
    int ierr = 0;
    FDCDARR(padded("", 253) + "5", out, 1, ierr);  // begins at 254
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out[0], 5.0);
    ierr = 0;
    out[0] = -1.0;
    FDCDARR(padded("", 254) + "5", out, 1, ierr);  // begins at 255
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(out[0], -1.0);
}

TEST(Fdcdarr, ArrayTooSmallFails) {
    std::vector<double> out(1, -1.0);
    int ierr = 0;
    // nval 2 with a one-element array fails before anything is stored, so out[0] keeps -1.
    FDCDARR("1 2", out, 2, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(out[0], -1.0);
}

struct IntCase {
    const char* name;
    std::string line;
    int nval;
    std::vector<int> want;
    int ierr;
};

// Integers stop at the decimal point, and out-of-range values clamp to the int32 limits. Unlike
// FDCRARR, a digit in the last column of an 80-character line is not found, and a one-character
// text has no field at all.
TEST(Fdciarr, Table) {
    const std::vector<IntCase> cases = {
        {"stops_at_point", "12.7", 1, {12}, 0},
        {"digit_in_last_position_not_found", padded("", 79) + "7", 1, {}, -1},
        {"two_values", " 3, -4", 2, {3, -4}, 0},
        {"clamped_above_range", "99999999999", 1, {2147483647}, 0},
        {"clamped_below_range", "-99999999999", 1, {-2147483647 - 1}, 0},
        {"text_is_zero", "x  ", 1, {0}, 0},
        {"one_character_text_has_no_field", "5", 1, {}, -1},
    };
    for (const auto& c : cases) {
        // The -9 preset marks elements the routine left alone.
        std::vector<std::int32_t> out(3, -9);
        int ierr = 0;
        FDCIARR(c.line, out, c.nval, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]) << c.name;
        if (c.want.empty()) {
            EXPECT_EQ(out[0], -9) << c.name;
        }
    }
}

// A successful call leaves the caller's status of 7 as it is, so callers must preset the status to
// 0 to tell success apart.
TEST(Fdcrarr, SuccessLeavesCallerStatus) {
    std::vector<float> out(1);
    int ierr = 7;
    FDCRARR("1", out, 1, ierr);
    EXPECT_EQ(ierr, 7);
}

// ---------------------------------------------------------------- FDCCARR

TEST(Fdccarr, CountAllWords) {
    // With nval 0 the routine counts every word and sets nval to 3 and ierr to 0. Each word keeps
    // the separator that follows it: "A," and "B ".
    std::vector<std::string> words(5);
    int nval = 0;
    int ierr = 5;
    FDCCARR("A,B C", words, nval, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nval, 3);
    EXPECT_EQ(words[0], "A,");
    EXPECT_EQ(words[1], "B ");
    EXPECT_EQ(words[2], "C");
}

TEST(Fdccarr, FixedWidthElementsArePadded) {
    // Elements 4 characters wide: a shorter word is padded with blanks ("ab  ") and a longer one
    // is cut ("cdef").
    std::vector<std::string> words(2, std::string(4, '#'));
    int nval = 2;
    int ierr = 5;
    FDCCARR("  ab cdefgh", words, nval, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(words[0], "ab  ");
    EXPECT_EQ(words[1], "cdef");
}

TEST(Fdccarr, FailureCases) {
    struct Case {
        const char* name;
        std::string line;
        int nval;
        std::size_t cap;
        int ierr;
    };
    // The call fails with -1 when there are fewer words than nval, when nval is negative, or when
    // nval is 0 and the words outnumber the array. With nval 2, three words succeed because only
    // two are taken.
    const std::vector<Case> cases = {
        {"too_few_words", "a b", 3, 5, -1},
        {"negative_count", "a b", -1, 5, -1},
        {"more_words_than_array", "a b c", 0, 2, -1},
        {"exact_count", "a b c", 2, 5, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words(c.cap);
        int nval = c.nval;
        int ierr = 9;
        FDCCARR(c.line, words, nval, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.name;
    }
}

// ---------------------------------------------------------------- GETFLD

TEST(Getfld, TakesFirstFieldOff) {
    // GETFLD skips leading blanks and commas, converts the first field, then shifts the rest of
    // the line left and pads it with blanks, so the length stays 20.
    std::string line = padded(" ,2.5 7 8", 20);
    float v = -1.0f;
    GETFLD(line, v);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(line, padded("7 8", 20));
    GETFLD(line, v);
    EXPECT_EQ(v, 7.0f);
    GETFLD(line, v);
    EXPECT_EQ(v, 8.0f);
    EXPECT_EQ(line, padded("", 20));
    GETFLD(line, v);  // nothing left: value unchanged, line blank
    EXPECT_EQ(v, 8.0f);
    EXPECT_EQ(line, padded("", 20));
}

// The line is 305 characters long. After "1 " is taken off, the 303-character tail, including "42"
// past position 255, moves to the front and the length is kept.
TEST(Getfld, RestOfALongLineIsKept) {
    // Nothing beyond 255 characters is dropped when the first field is taken off.
    const std::string tail = std::string(300, ' ') + "42";
    std::string line = "1 " + tail;
    float v = 0.0f;
    GETFLD(line, v);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(line.size(), tail.size() + 2);
    EXPECT_EQ(line.substr(0, tail.size()), tail);
}

// ---------------------------------------------------------------- keyword_line

TEST(KeywordLine, Table) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        int nc;
    };
    // keyword_line turns tabs and nuls into blanks, left-justifies the text, uppercases letters,
    // and returns the position of the last non-blank: "\tncols\t4  " becomes "NCOLS 4   " and
    // returns 7.
    const std::vector<Case> cases = {
        {"tabs_become_blanks", "\tncols\t4  ", "NCOLS 4   ", 7},
        {"nul_becomes_blank", std::string("  ab\0", 5), "AB   ", 2},
        {"blank_line", "   ", "   ", 0},
        {"only_letters_change", "x=1.5e3;", "X=1.5E3;", 8},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(hdrtext::keyword_line(s), c.nc) << c.name;
        EXPECT_EQ(s, c.out) << c.name;
    }
}

// ---------------------------------------------------------------- first_field

TEST(FirstField, Table) {
    struct Case {
        const char* name;
        std::string text;
        bool found;
        double real;   // expected double and float results
        int integer;   // expected integer result
    };
    // All three overloads must agree on whether a field was found. On blank or empty text they
    // return false and leave the target at -5. Text that is not a number is found and reads as 0,
    // and the integer stops at the point (12.75 gives 12).
    const std::vector<Case> cases = {
        {"number_in_last_column", "      7", true, 7.0, 7},
        {"leading_blanks_and_comma", "  ,12.75 x", true, 12.75, 12},
        {"blank_text", "     ", false, 0, 0},
        {"empty_text", "", false, 0, 0},
        {"text_is_zero", "abc", true, 0.0, 0},
        {"tenth_keeps_its_precision", "0.1", true, 0.1, 0},
    };
    for (const auto& c : cases) {
        double d = -5.0;
        float f = -5.0f;
        std::int32_t i = -5;
        EXPECT_EQ(hdrtext::first_field(c.text, d), c.found) << c.name;
        EXPECT_EQ(hdrtext::first_field(c.text, f), c.found) << c.name;
        EXPECT_EQ(hdrtext::first_field(c.text, i), c.found) << c.name;
        EXPECT_EQ(d, c.found ? c.real : -5.0) << c.name;
        EXPECT_EQ(f, c.found ? static_cast<float>(c.real) : -5.0f) << c.name;
        EXPECT_EQ(i, c.found ? c.integer : -5) << c.name;
    }
}

// ---------------------------------------------------------------- RDLINE

struct LineFile {
    // The directory is declared before the file, so it exists when the file is opened, and the
    // file is destroyed first when the struct goes away.
    testutil::TempDir dir;
    plat::ByteFile file;
    explicit LineFile(const std::string& bytes) {
        const std::string path = dir.file("lines.txt");
        testutil::write_file(path, bytes);
        file = plat::ByteFile::open(path, plat::Access::Read);
    }
};

std::vector<std::string> read_lines(const std::string& bytes, std::size_t width, int count) {
    LineFile f(bytes);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // The buffer is filled with '?' so the check below proves that RDLINE blanks everything
        // after the nc characters it stores.
        std::string line(width, '?');
        int nc = -1;
        RDLINE(f.file.fd(), line, nc);
        out.push_back(line.substr(0, static_cast<std::size_t>(nc)));
        // Everything after the characters stored is blank.
        EXPECT_EQ(line.find_first_not_of(' ', static_cast<std::size_t>(nc)), std::string::npos);
    }
    return out;
}

TEST(Rdline, Table) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR, an LF, or a CR LF each end one line, but LF then CR ends "a" and then an empty line.
    // Past the end of the data, every further call returns an empty line.
    const std::vector<Case> cases = {
        {"cr_lf_and_last_line_without_end", "a\rb\nc", {"a", "b", "c", "", ""}},
        {"ends_with_cr", "x\r", {"x", "", ""}},
        {"cr_lf_is_one_end", "a\r\nb\r\n", {"a", "b", "", ""}},
        {"lf_cr_is_end_and_empty_line", "a\n\rb\n", {"a", "", "b", ""}},
        {"tab_and_nul_stored", std::string("a\tb\0c\n", 6), {std::string("a\tb\0c", 5), ""}},
        {"empty_file", "", {"", ""}},
    };
    for (const auto& c : cases) {
        const auto got = read_lines(c.bytes, 80, static_cast<int>(c.lines.size()));
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(Rdline, LongLineComesInPieces) {
    const std::string longline(600, 'q');
    // 600 characters read with a 512-character buffer: the first call returns 512 of them and the
    // second returns the remaining 88, before "end".
    const auto got = read_lines(longline + "\nend\n", 512, 3);
    EXPECT_EQ(got[0], std::string(512, 'q'));
    EXPECT_EQ(got[1], std::string(88, 'q'));
    EXPECT_EQ(got[2], "end");
}

TEST(Rdline, LeavesHandleAfterLastByteConsumed) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t pos_after_first;
    };
    // The file position after the first call: past the LF (3) or the CR LF (4). A lone CR reads
    // one byte ahead looking for an LF and steps back to 3. A line that fills the 4-character
    // buffer stops at 4, leaving the fifth byte unread.
    const std::vector<Case> cases = {
        {"lf", "ab\ncd", 3},
        {"cr_lf", "ab\r\ncd", 4},
        {"cr_alone_steps_back", "ab\rcd", 3},
        {"line_fills_buffer", "abcdefgh", 4},
    };
    for (const auto& c : cases) {
        LineFile f(c.bytes);
        std::string line(4, ' ');
        int nc = 0;
        RDLINE(f.file.fd(), line, nc);
        EXPECT_EQ(f.file.seek(0, plat::Whence::Current), c.pos_after_first) << c.name;
    }
}

// An empty line and the end of the data both give nc 0; only iost tells them apart, 0 for the line
// and 1 at the end.
TEST(Rdline, StatusTellsEndOfDataFromEmptyLine) {
    LineFile f("\nz");
    std::string line(10, ' ');
    int nc = 0;
    int iost = 9;
    RDLINE(f.file.fd(), line, nc, iost);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(iost, 0);
    RDLINE(f.file.fd(), line, nc, iost);
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(iost, 0);
    RDLINE(f.file.fd(), line, nc, iost);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(iost, 1);
}

TEST(Rdline, BadHandleReadsAsEndOfData) {
    std::string line(10, 'x');
    int nc = 3;
    int iost = 0;
    // An invalid handle blanks the whole buffer, sets nc to 0 and sets a nonzero status, as at the
    // end of the data.
    RDLINE(-1, line, nc, iost);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(line, std::string(10, ' '));
    EXPECT_NE(iost, 0);
}

// ---------------------------------------------------------------- RDFLD

TEST(Rdfld, Table) {
    struct Step {
        float value;
        int ierr;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Step> steps;  // value expected after each call (-99 = unchanged start)
    };
    // RDFLD treats blanks, commas, tabs, CR, LF and nul as separators. At the end it sets ierr to
    // -1 and keeps the last value. In the last case the 1 sits 67 places after the point, so 1e-67
    // times 1e68 gives 10.
    const std::vector<Case> cases = {
        {"comma_then_lf", "  12,13\n", {{12.0f, 0}, {13.0f, 0}, {13.0f, -1}}},
        {"last_field_without_separator_converts", "  12,13", {{12.0f, 0}, {13.0f, 0}, {13.0f, -1}}},
        {"tabs_cr_nul_separate", std::string("\t1\r\n2\0 3 ", 10), {{1.0f, 0}, {2.0f, 0}, {3.0f, 0}, {3.0f, -1}}},
        {"empty_file", "", {{-99.0f, -1}}},
        {"only_separators", " ,\n", {{-99.0f, -1}}},
        {"long_field_kept_whole", "0." + std::string(66, '0') + "1e68 9", {{10.0f, 0}, {9.0f, 0}}},
    };
    for (const auto& c : cases) {
        LineFile f(c.bytes);
        float v = -99.0f;
        // Preset to 5: successful calls must write 0, unlike FDCRARR, which leaves the status
        // alone on success.
        int ierr = 5;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            RDFLD(f.file.fd(), v, ierr);
            EXPECT_EQ(ierr, c.steps[i].ierr) << c.name << " call " << i;
            EXPECT_FLOAT_EQ(v, c.steps[i].value) << c.name << " call " << i;
        }
    }
}

TEST(Rdfld, MixesWithPositionedReads) {
    LineFile f("5 abc");
    float v = 0.0f;
    int ierr = 0;
    RDFLD(f.file.fd(), v, ierr);
    EXPECT_EQ(v, 5.0f);
    char buf[3];
    // After the field and its blank separator are consumed, the handle sits exactly at "abc";
    // nothing was read ahead and left unused.
    ASSERT_TRUE(f.file.read_exact(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "abc");
}

// ---------------------------------------------------------------- FREEFILE

TEST(Freefile, FirstFreeFrom100) {
    // FREEFILE returns the lowest free slot from 100 up without claiming it, so the test claims
    // slots itself and releases both at the end to leave the slots as it found them.
    const int first = FREEFILE();
    EXPECT_GE(first, 100);
    plat::claim_slot(first);
    plat::claim_slot(first + 1);
    EXPECT_EQ(FREEFILE(), first + 2);
    plat::release_slot(first);
    EXPECT_EQ(FREEFILE(), first);
    plat::release_slot(first + 1);
}

}  // namespace
