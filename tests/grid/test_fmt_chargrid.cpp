// CHARGRID text grid: the header reader, the rows of the grid conversion
// and the coded data lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/chargrid_lines.hpp"
#include "grid/formats/chargrid.hpp"
#include "grid/hdrtext.hpp"
#include "test_fmt_common.hpp"

namespace {

using fmttest::OpenText;
using fmttest::Record;
using fmttest::run_reader;

// Text placed at columns first.. (counted from 1) of a line.
void at(std::string& line, std::size_t first, const std::string& text) {
    // Pads LINE with blanks only when TEXT would reach past its end, then overwrites in place; for
    // example, at("$$GRID$$", 9, "100") needs 8 + 3 = 11 characters and yields "$$GRID$$100".
    // FIRST must be at least 1.
    if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
    line.replace(first - 1, text.size(), text);
}

struct Header {
    std::string ncols = "100", nrows = "50", flag = "1";
    std::string nchar = "3";
    int extra = 2;
    std::string xmin = "0", ymax = "500", xmax = "1000", ymin = "0";
    std::string dx = "10", dy = "10", rot = "15", zmin = "-3.5", zmax = "12.25";
    // EOL ends every line, the last included; "\n" gives the LF-only variant.
    std::string text(const std::string& eol = "\r\n") const {
        std::string l1 = "$$GRID$$";
        at(l1, 9, ncols);
        at(l1, 13, nrows);
        at(l1, 29, flag);
        std::string l2;
        at(l2, 1, "second line");
        at(l2, 15, nchar);
        at(l2, 19, std::to_string(extra));
        at(l2, 41, xmin);
        at(l2, 51, ymax);
        at(l2, 71, xmax);
        at(l2, 81, ymin);
        std::string s = l1 + eol + l2 + eol;
        for (int k = 0; k < extra; ++k) s += "extra header line " + std::to_string(k + 1) + eol;
        std::string l3;
        at(l3, 1, dx);
        at(l3, 11, dy);
        at(l3, 31, rot);
        at(l3, 41, zmin);
        at(l3, 51, zmax);
        at(l3, 71, "-99");
        return s + l3 + eol;
    }
};

// The reader's status is its own: PRESET, what the caller's status held,
// never shows through.
Record<float> read_chargrid(const std::string& text, int preset = 12345) {
    // The preset goes in before the reader runs, so a status of 0 here would mask a reader that
    // never writes IERR.
    Record<float> rec;
    rec.IERR = preset;
    // Code 7 becomes IGR(igr::FORMAT) inside run_reader.
    run_reader<float>(read_header_chargrid<float>, text, 7, rec);
    return rec;
}

// Extents 0 to 1000 at spacing 10 hold exactly 100 cells, equal to ncols, so they are taken as
// cell edges and the nodes move in by half a spacing: 0 + 5 = 5 and 1000 - 5 = 995; y works the
// same way over 50 rows (5, 495). MEAN and STDDEV were preset to -1e32 by run_reader, so -1e31
// shows that the reader wrote them.
TEST(CharGridHeader, CellEdgesBecomeNodes) {
    const auto rec = read_chargrid(Header{}.text());
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::NCOLS), 100);
    EXPECT_EQ(rec.IGR(igr::NROWS), 50);
    EXPECT_EQ(rec.IGR(igr::DATA_START), 1);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), 3);
    EXPECT_EQ(rec.IGR(igr::SCAN_SENSE), 2);  // further header lines
    EXPECT_EQ(rec.RGR(1), 5.0f);
    EXPECT_EQ(rec.RGR(2), 995.0f);
    EXPECT_EQ(rec.RGR(3), 5.0f);
    EXPECT_EQ(rec.RGR(4), 495.0f);
    EXPECT_EQ(rec.RGR(5), 10.0f);
    EXPECT_EQ(rec.RGR(6), 10.0f);
    EXPECT_EQ(rec.RGR(rgr::ROTATION), 15.0f);
    EXPECT_EQ(rec.RGR(rgr::ZMIN), -3.5f);
    EXPECT_EQ(rec.RGR(rgr::ZMAX), 12.25f);
    EXPECT_EQ(rec.RGR(rgr::BLANK), -1.0e31f);
    EXPECT_EQ(rec.RGR(rgr::MEAN), -1.0e31f);
    EXPECT_EQ(rec.RGR(rgr::STDDEV), -1.0e31f);
    // The expected divisor for three characters per value; the table test expects 63 for one and
    // 4000 for two.
    EXPECT_EQ(rec.RGR(rgr::MULT), 250000.0f);
}

TEST(CharGridHeader, Table) {
    struct Case {
        const char* name;
        std::string text;
        int ierr;
        float xmin = 0, xmax = 0, mult = 0;
    };
    // xmax 990 at spacing 10 gives 99 cells for 100 columns, so the extents are nodes and stay 0
    // and 990.
    Header nodes;
    nodes.xmax = "990";
    // 0.3 / 0.1 falls just below 3 in double precision: the tolerant count
    // still sees 3 cells.
    Header tenths;
    tenths.ncols = "3";
    tenths.xmax = "0.3";
    tenths.dx = "0.1";
    Header one, two, four, lf, none;
    one.nchar = "1";
    two.nchar = "2";
    four.nchar = "4";
    none.extra = 0;
    const std::string full = Header{}.text();
    const std::size_t l1 = full.find("\r\n") + 2;
    const std::size_t l2 = full.find("\r\n", l1) + 2;
    const std::size_t l3 = full.find("\r\n", l2) + 2;
    // Status codes by how far the header got: -2023 no usable first line, -2024 no second line,
    // -2025 a missing or empty free line, -2026 no spacing line, -2027 an unsupported character
    // count (4).
    const std::vector<Case> cases = {
        {"extents_are_nodes", nodes.text(), 0, 0, 990, 250000},
        {"tenths_are_cell_edges", tenths.text(), 0, 0.05f, 0.25f, 250000},
        {"one_character", one.text(), 0, 5, 995, 63},
        {"two_characters", two.text(), 0, 5, 995, 4000},
        {"four_characters_fail", four.text(), -2027},
        {"no_further_lines", none.text(), 0, 5, 995, 250000},
        {"lf_lines", Header{}.text("\n"), 0, 5, 995, 250000},
        {"empty_file", "", -2023},
        {"empty_first_line", "\r\n" + full, -2023},
        {"ends_after_first_line", full.substr(0, l1), -2024},
        {"ends_inside_further_lines", full.substr(0, l3), -2025},
        {"empty_further_line", full.substr(0, l2) + "\r\n" + full.substr(l2), -2025},
        {"ends_before_last_line", full.substr(0, full.rfind("\r\n", full.size() - 3) + 2), -2026},
    };
    // Each case runs with presets 0, -2025 and 12345, and the status must match every time; this
    // shows the reader sets IERR itself on every path.
    for (const auto& c : cases) {
        // A caller's status of 0 must not make a missing line a line read.
        for (const int preset : {0, -2025})
            EXPECT_EQ(read_chargrid(c.text, preset).IERR, c.ierr) << c.name << ", caller's status " << preset;
        const auto rec = read_chargrid(c.text);
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        // Failing cases are checked on status alone.
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.RGR(1), c.xmin) << c.name;
        EXPECT_EQ(rec.RGR(2), c.xmax) << c.name;
        EXPECT_EQ(rec.RGR(rgr::MULT), c.mult) << c.name;
    }
}

// xmin 0.1 and xmax 1000.1 still span exactly 100 cells of 10, so the double record shifts by half
// a spacing to 0.1 + 5.0.
TEST(CharGridHeader, DoubleRecordAndTruncations) {
    Header h;
    h.xmin = "0.1";
    h.xmax = "1000.1";
    Record<double> rec;
    run_reader<double>(read_header_chargrid<double>, h.text(), 7, rec);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.RGR(1), 0.1 + 5.0);
    // The blank in a double record is the single-precision -1e31 widened, not the double literal.
    EXPECT_EQ(rec.RGR(rgr::BLANK), static_cast<double>(-1.0e31f));
    // Both precisions take 0 to 0.3 at 0.1 over 3 columns as cell edges.
    Header tenths;
    tenths.ncols = "3";
    tenths.xmax = "0.3";
    tenths.dx = "0.1";
    Record<double> t;
    run_reader<double>(read_header_chargrid<double>, tenths.text(), 7, t);
    ASSERT_EQ(t.IERR, 0);
    EXPECT_DOUBLE_EQ(t.RGR(1), 0.05);
    EXPECT_DOUBLE_EQ(t.RGR(2), 0.25);
    const std::string text = Header{}.text();
    // A cut succeeds once the last header line has begun (its columns may be cut).
    const std::size_t last = text.rfind("\r\n", text.size() - 3) + 2;
    EXPECT_EQ(fmttest::run_truncations<float>(read_header_chargrid<float>, text, 7),
              static_cast<int>(text.size() - 1 - last));
}

// ---------------------------------------------------------------- coded lines

TEST(CharGridLines, LevelCodes) {
    struct Case {
        std::int32_t level;
        const char* code;
    };
    // One character per base-64 digit, most significant first, from ':' (0) to 'y' (63); for
    // example 100000 = 24·4096 + 26·64 + 32 gives ':'+24, ':'+26, ':'+32 = "RTZ".
    const std::vector<Case> cases = {
        {0, ":::"}, {63, "::y"}, {64, ":;:"}, {4095, ":yy"}, {4096, ";::"}, {262143, "yyy"}, {100000, "RTZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chargrid::encode_level(c.level), c.code) << c.level;
        EXPECT_EQ(chargrid::decode_level(c.code), c.level) << c.code;
    }
    // Levels outside 0 to 262143 are clamped to the ends.
    EXPECT_EQ(chargrid::encode_level(-5), ":::");
    EXPECT_EQ(chargrid::encode_level(300000), "yyy");
    // The optional width sets the digit count: 5 in one digit is ':'+5 = '?', and 4000 = 62·64 +
    // 32 in two digits is "xZ".
    EXPECT_EQ(chargrid::encode_level(5, 1), "?");
    EXPECT_EQ(chargrid::encode_level(4000, 2), "xZ");
    // A code made only of 'z' is the blank, whatever its width; any character outside ':' to 'y',
    // or an empty code, decodes to kBadCode.
    EXPECT_EQ(chargrid::decode_level("zzz"), chargrid::kBlankLevel);
    EXPECT_EQ(chargrid::decode_level("z"), chargrid::kBlankLevel);
    EXPECT_EQ(chargrid::decode_level(":{:"), chargrid::kBadCode);
    EXPECT_EQ(chargrid::decode_level(""), chargrid::kBadCode);
}

// The number of a code counts characters outside ":" to "y" as digits all the
// same (the grid conversion reads them so; decode_level refuses them).
TEST(CharGridLines, CodeNumbersAndBlankCodes) {
    struct Case {
        const char* code;
        std::int32_t number;
        bool blank;
    };
    // Worked numbers: " " is 32 - 58 = -26; "zzz" is 64·4096 + 64·64 + 64 = 266304; "zz " is
    // 262144 + 4096 - 26 = 266214 and is not blank, because only codes made entirely of 'z' count
    // as blank. The empty code gives 0 and is not blank.
    const Case cases[] = {
        {":", 0, false},     {"y", 63, false},       {";", 1, false},     {":;:", 64, false},
        {";::", 4096, false}, {"yyy", 262143, false}, {" ", -26, false},    {"{", 65, false},
        {"z:", 4096, false}, {"zz", 4160, true},      {"z", 64, true},      {"zzz", 266304, true},
        {"zz ", 266214, false}, {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chargrid::code_number(c.code), c.number) << '"' << c.code << '"';
        EXPECT_EQ(chargrid::is_blank_code(c.code), c.blank) << '"' << c.code << '"';
    }
}

// ---------------------------------------------------------------- rows

std::string lines_of(const std::vector<std::string>& lines) {
    // Each line, the last included, ends with CRLF.
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Each line begins with a four-character label, and value tokens are taken from column 5 on. A '~'
// followed by a count character repeats the previous token, which may come from the line before,
// and the repetition is cut at the row's end. The expected results show flag 3 taking a fixed
// number of tokens per line, with blanks counting when a line is short.
TEST(CharGridRows, ChgrowTable) {
    struct Case {
        const char* what;
        int flag, w, nval;  // IGR(4), characters per value, values
        std::vector<std::string> lines;
        int ierr;
        std::string want;  // when ierr is 0
    };
    const std::string colons(124, ':');
    // Worked cases: "~!" adds two copies (";;;<"), and in the 41-token case 4 + 123 characters
    // fill columns 5 to 127, so the trailing "yyy" is skipped and the next line supplies ";;;".
    const Case cases[] = {
        {"tokens", 1, 1, 4, {" 1. ;<z:"}, 0, ";<z:"},
        {"repeat of the previous token", 1, 1, 4, {" 1. ;~!<"}, 0, ";;;<"},
        {"repeat cut at the row's end", 1, 1, 3, {" 1. ;~#"}, 0, ";;;"},
        {"repeat of a token of the line before", 1, 1, 3, {" 1. ;", " 1. ~!"}, 0, ";;;"},
        {"two-character tokens", 1, 2, 4, {" 1. ;:~!<<"}, 0, ";:;:;:<<"},
        {"short last token padded with a blank", 1, 2, 2, {" 1. ;:<"}, 0, ";:< "},
        {"row ends inside a line", 1, 1, 2, {" 1. ;<=>"}, 0, ";<"},
        {"a final ~ is a token", 1, 1, 2, {" 1. ;~"}, 0, ";~"},
        {"characters 5 to 128 only", 1, 1, 125, {" 1. " + colons + ";", " 2. <"}, 0, colons + "<"},
        {"fixed counts: blanks of a short line count", 3, 1, 4, {" 1. ;<"}, 0, ";<  "},
        {"fixed counts: 41 tokens of 3 a line", 3, 3, 42, {" 1. " + std::string(123, ':') + "yyy", " 2. ;;;"}, 0,
         std::string(123, ':') + ";;;"},
        {"repeat first in the row", 1, 1, 3, {" 1. ~!;"}, -1, ""},
        {"empty line", 1, 1, 3, {" 1. ;", ""}, -1, ""},
        {"end of the data", 1, 1, 3, {" 1. ;<"}, -1, ""},
        {"width 0", 1, 0, 1, {" 1. ;"}, -1, ""},
        {"width 4", 1, 4, 1, {" 1. ;;;;"}, -1, ""},
        {"negative count", 1, 1, -1, {" 1. ;"}, -1, ""},
    };
    // buf and ierr start as "old" and 5, so a passing case shows that CHGROW replaced both.
    for (const Case& c : cases) {
        OpenText f(lines_of(c.lines));
        std::string buf = "old";
        int ierr = 5;
        CHGROW(f.fd(), c.flag, c.w, c.nval, buf, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.what;
        if (c.ierr == 0) {
            EXPECT_EQ(buf, c.want) << c.what;
        }
    }
}

TEST(CharGridRows, HeaderSkippedAndRowsDecodedOverTheCodingRange) {
    // Two fixed lines, one extra line, the line of spacings, then the rows.
    OpenText f(lines_of({"$$GRID$$", "second", "extra", "spacings", " 1. ;< {z", " 2. zz:;yy", " 3. ;"}));
    // Skips two fixed lines, the one free line passed as the count, and the spacing line, leaving
    // the file at the first row.
    ASSERT_TRUE(grdfmt::chargrid_skip_header(f.fd(), 1));
    const float B = -1.0e32f;
    // Value = (73 - 10) * N / 63 + 10 = N + 10; a blank (code -26) and "{"
    // (65) are decoded as digits like any other.
    std::vector<float> row(5);
    std::string tokens;
    // Arguments after the width are low, high and the divisor; the same tokens buffer is reused by
    // later rows.
    ASSERT_EQ(grdfmt::chargrid_row(f.fd(), 1, 1, 10.0f, 73.0f, 63.0f, tokens, row), 0);
    EXPECT_EQ(row, (std::vector<float>{11, 12, -16, 75, B}));
    row.resize(3);
    const auto value = [](float n) { return (4000.0f - 5.0f) * n / 4000.0f + 5.0f; };
    // Row 2 with width 2: "zz" is blank, ":;" is 1 and "yy" is 4095.
    ASSERT_EQ(grdfmt::chargrid_row(f.fd(), 1, 2, 5.0f, 4000.0f, 4000.0f, tokens, row), 0);
    EXPECT_EQ(row, (std::vector<float>{B, value(1), value(4095)}));
    // Row 3 holds one token but three are asked for, so the read fails with -1.
    EXPECT_EQ(grdfmt::chargrid_row(f.fd(), 1, 1, 10.0f, 73.0f, 63.0f, tokens, row), -1);
}

TEST(CharGridRows, HeaderEndingEarlyIsRefused) {
    struct Case {
        std::vector<std::string> lines;
        int extra;
        bool ok;
    };
    // Three lines are always needed (two fixed plus the spacing line) on top of the extra count,
    // so four lines with a count of 2 fall one short.
    const Case cases[] = {
        {{"a", "b", "c"}, 0, true},
        {{"a", "b"}, 0, false},
        {{"a", "b", "c", "d"}, 2, false},
        {{"a", "b", "c"}, -4, true},  // a negative count of extra lines is none
        {{"a", "", "c"}, 0, false},   // an empty line
    };
    for (const Case& c : cases) {
        OpenText f(lines_of(c.lines));
        EXPECT_EQ(grdfmt::chargrid_skip_header(f.fd(), c.extra), c.ok) << c.lines.size() << " " << c.extra;
    }
}

TEST(CharGridLines, RowLabels) {
    // Four characters: the number right-aligned in three, then '.'. 1000 does not fit and prints
    // as "****".
    EXPECT_EQ(chargrid::row_label(1), "  1.");
    EXPECT_EQ(chargrid::row_label(12), " 12.");
    EXPECT_EQ(chargrid::row_label(999), "999.");
    EXPECT_EQ(chargrid::row_label(1000), "****");
    EXPECT_EQ(chargrid::row_label(-5), " -5.");
}

TEST(CharGridLines, ValueLevels) {
    struct Case {
        const char* name;
        float value, low, high, step;
        bool second;
        std::int32_t level;
    };
    // The first-pass expectations fit floor((clamp(value, low, high) - low) / step): (7.3 - 2) /
    // 0.5 = 10.6 gives 10, and 40 clamps to 12, giving 20. The second-pass ones fit the value held
    // within 0 to 1 over the step: 7.0 becomes 1, and 1 / 0.25 = 4; 0.6 / 0.25 = 2.4 gives 2. 12 /
    // 1e-6 exceeds 262143 and gives kMaxLevel.
    const std::vector<Case> cases = {
        {"inside_range", 7.3f, 2.0f, 12.0f, 0.5f, false, 10},
        {"below_range_is_zero", -4.0f, 2.0f, 12.0f, 0.5f, false, 0},
        {"above_range_is_high_end", 40.0f, 2.0f, 12.0f, 0.5f, false, 20},
        {"second_pass_limits_to_unit", 7.0f, 2.0f, 12.0f, 0.25f, true, 4},
        {"second_pass_fraction", 0.6f, 2.0f, 12.0f, 0.25f, true, 2},
        {"zero_step_gives_top_level", 5.0f, 2.0f, 12.0f, 0.0f, false, chargrid::kMaxLevel},
        {"zero_step_at_low_end", 2.0f, 2.0f, 12.0f, 0.0f, false, 0},
        {"nan_value", std::nanf(""), 2.0f, 12.0f, 0.5f, false, 0},
        {"beyond_code_range", 12.0f, 0.0f, 12.0f, 1e-6f, false, chargrid::kMaxLevel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chargrid::value_level(c.value, c.low, c.high, c.step, c.second), c.level) << c.name;
}

TEST(CharGridLines, RowOfHundredValues) {
    std::vector<float> row(100);
    for (int i = 0; i < 100; ++i) row[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.37f - 5.0f;
    row[7] = -99.0f;  // blank
    // This step maps the range of 34 onto levels 0 to 262143, the full three-character code range.
    const float low = -4.0f, high = 30.0f, step = 34.0f / 262143.0f;
    const std::string text = chargrid::format_row(12, row, -99.0f, low, high, step, false);

    std::vector<std::string> lines;
    // Every line, including the last, must end with CRLF, or find returns npos and the assertion
    // stops the test.
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t e = text.find("\r\n", p);
        ASSERT_NE(e, std::string::npos);
        lines.push_back(text.substr(p, e - p));
        p = e + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    // 4 label characters + 41 × 3 = 127, the longest line allowed, so 100 values split into 41 +
    // 41 + 18.
    const std::size_t counts[] = {41, 41, 18};
    std::size_t k = 0;
    for (std::size_t l = 0; l < 3; ++l) {
        EXPECT_EQ(lines[l].size(), 4 + 3 * counts[l]);
        EXPECT_LE(lines[l].size(), 127u);
        std::int32_t label = 0;
        std::vector<std::int32_t> levels;
        // The CRLF removed by the split is put back before decoding.
        ASSERT_TRUE(chargrid::decode_line(lines[l] + "\r\n", 3, label, levels));
        EXPECT_EQ(label, 12);
        EXPECT_EQ(lines[l].substr(0, 4), " 12.");
        ASSERT_EQ(levels.size(), counts[l]);
        for (std::int32_t lev : levels) {
            const float v = row[k++];
            if (v == -99.0f) {
                EXPECT_EQ(lev, chargrid::kBlankLevel);
                continue;
            }
            // The whole part of (clamped value - low) / step, in double
            // precision here: within one level of the single-precision result.
            const double z = std::min(std::max(static_cast<double>(v), -4.0), 30.0) + 4.0;
            EXPECT_NEAR(lev, std::floor(z / (34.0 / 262143.0)), 1.0) << "value " << v;
        }
    }
    // Value 7 lies in the first line at 4 + 3·7 and is written as the blank code.
    EXPECT_EQ(lines[0].substr(4 + 3 * 7, 3), "zzz");
}

TEST(CharGridLines, DecodeRejectsBrokenLines) {
    std::int32_t label = 0;
    std::vector<std::int32_t> levels;
    // Rejected in order: a label without its '.', a remainder of 4 characters that is not a whole
    // number of 3-character codes, a character outside the code range, and a width that does not
    // divide the remainder.
    EXPECT_FALSE(chargrid::decode_line("  1", 3, label, levels));
    EXPECT_FALSE(chargrid::decode_line("  1.:::;", 3, label, levels));
    EXPECT_FALSE(chargrid::decode_line("  1.:{:", 3, label, levels));
    EXPECT_FALSE(chargrid::decode_line("  1.:::", 4, label, levels));
    EXPECT_TRUE(chargrid::decode_line("  2.:;zz", 2, label, levels));
    EXPECT_EQ(label, 2);
    EXPECT_EQ(levels, (std::vector<std::int32_t>{1, chargrid::kBlankLevel}));
}

TEST(CharGridFile, HeaderAndRowsRoundTrip) {
    // A whole file: header lines, then rows written by format_row and read
    // back line by line after the header reader.
    Header h;
    // 450 / 10 = 45 and 30 / 10 = 3 match ncols and nrows, so the extents are cell edges and
    // RGR(1) becomes 5.
    h.ncols = "45";
    h.nrows = "3";
    h.xmax = "450";
    h.ymax = "30";
    std::string text = h.text();
    std::vector<std::vector<float>> rows(3, std::vector<float>(45));
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 45; ++c) rows[r][c] = static_cast<float>(r * 45 + c) / 134.0f;
    rows[1][44] = -1.0f;
    for (std::size_t r = 0; r < 3; ++r)
        text += chargrid::format_row(static_cast<std::int32_t>(r + 1), rows[r], -1.0f, 0.0f, 1.0f, 1.0f / 250000.0f,
                                     false);

    testutil::TempDir dir;
    const std::string path = dir.file("g.chg");
    testutil::write_file(path, text);
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    Record<float> rec;
    // The job is built here instead of through run_reader so that the same handle, left after the
    // header, reads the rows.
    HeaderJob<float> job{path, f.fd(), {}, false, false, GrdEdition::Current, rec.IGR, rec.RGR, rec.PIXSTR, rec.IERR};
    read_header_chargrid<float>(job);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.RGR(1), 5.0f);
    for (std::size_t r = 0; r < 3; ++r) {
        std::vector<std::int32_t> all;
        // With 45 values per row, format_row writes 41 on one line and 4 on the next, so each row
        // takes two reads.
        while (all.size() < 45) {
            std::string line(512, ' ');
            int nc = 0;
            RDLINE(f.fd(), line, nc);
            ASSERT_GT(nc, 0);
            std::int32_t label = 0;
            std::vector<std::int32_t> levels;
            ASSERT_TRUE(chargrid::decode_line(line.substr(0, static_cast<std::size_t>(nc)), rec.IGR(igr::ELEMENT),
                                              label, levels));
            EXPECT_EQ(label, static_cast<std::int32_t>(r + 1));
            all.insert(all.end(), levels.begin(), levels.end());
        }
        for (std::size_t c = 0; c < 45; ++c) {
            if (rows[r][c] == -1.0f) {
                EXPECT_EQ(all[c], chargrid::kBlankLevel);
                continue;
            }
            // The level over the divisor gives the value back within one level.
            EXPECT_NEAR(static_cast<double>(all[c]) / rec.RGR(rgr::MULT), rows[r][c], 1.0 / 250000.0 + 1e-7);
        }
    }
}

}  // namespace
