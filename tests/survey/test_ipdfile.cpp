// IPD data files: line classes, decoding of the twelve columns, the missing
// marker, and the reader's outcomes line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.hpp"
#include "survey/ipdfile.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

using survey::IpdRead;

namespace {

// A data line of exactly twelve numbers; TWELVE_VALUES holds the same numbers in column order.
const std::string TWELVE = "100 -25 90 110 60 80 120.5 3 14.2 0.5 118 13.9";
const survey::IpdReading TWELVE_VALUES{{100, -25, 90, 110, 60, 80, 120.5f, 3, 14.2f, 0.5f, 118, 13.9f}};

// Outcomes are turned into names so that a failed EXPECT_STREQ prints a readable outcome instead
// of a number.
const char* name(IpdRead r) {
    switch (r) {
    case IpdRead::Header: return "Header";
    case IpdRead::Data: return "Data";
    case IpdRead::End: return "End";
    case IpdRead::Short: return "Short";
    case IpdRead::NotNumber: return "NotNumber";
    case IpdRead::Error: return "Error";
    }
    return "?";
}

}  // namespace

TEST(IpdLine, ClassesAndDecoding) {
    struct Case {
        const char* what;
        std::string line;
        IpdRead want;
    };
    const std::string long_line = std::string(140, ' ') + TWELVE;
    const std::vector<Case> cases = {
        {"empty line", "", IpdRead::Header},
        {"blanks only", "      ", IpdRead::Header},
        {"comment", "! line 1 dipole-dipole", IpdRead::Header},
        {"quoted title", "\"Line 1\"", IpdRead::Header},
        {"backslash", "\\ stn  depth", IpdRead::Header},
        {"column titles with plt", "  stn    plt   P1   P2", IpdRead::Header},
        {"upper case PLT", "PLTPT DEPTH", IpdRead::Header},
        {"numbers followed by plt", TWELVE + " plt", IpdRead::Header},
        {"data line", TWELVE, IpdRead::Data},
        {"commas between numbers", "100,-25,90,110,60,80,120.5,3,14.2,0.5,118,13.9", IpdRead::Data},
        {"numbers after the twelfth ignored", TWELVE + " 7 8 word", IpdRead::Data},
        {"numbers beyond column 132 are read", long_line, IpdRead::Data},
        {"eleven numbers", "100 -25 90 110 60 80 120.5 3 14.2 0.5 118", IpdRead::Short},
        {"a tab only", "\t", IpdRead::Short},
        {"blank then !", " ! not a comment", IpdRead::NotNumber},
        {"a word among the numbers", "100 -25 90 110 60 80 abc 3 14.2 0.5 118 13.9", IpdRead::NotNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        survey::IpdReading r;
        std::string problem;
        // problem is filled only for NotNumber; the test checks that it is not empty then.
        const IpdRead got = survey::decode_ipd_line(c.line, r, &problem);
        EXPECT_STREQ(name(got), name(c.want));
        // The decoded values are compared only for Data lines; for other outcomes the reading's
        // contents are not checked.
        if (c.want == IpdRead::Data) { EXPECT_EQ(r.value, TWELVE_VALUES.value); }
        if (c.want == IpdRead::NotNumber) { EXPECT_NE(problem, ""); }
    }
}

// Columns are numbered from 1 in the order of TWELVE: PLTPT is column 1 (100), P2 column 4 (110),
// RES_OBS column 7 (120.5), IP_ERR column 10 (0.5) and IP_MOD column 12 (13.9).
TEST(IpdLine, ColumnsCountFromOne) {
    survey::IpdReading r = TWELVE_VALUES;
    EXPECT_EQ(r(survey::ipdc::PLTPT), 100.0f);
    EXPECT_EQ(r(survey::ipdc::DEPTH), -25.0f);
    EXPECT_EQ(r(survey::ipdc::P2), 110.0f);
    EXPECT_EQ(r(survey::ipdc::C1), 60.0f);
    EXPECT_EQ(r(survey::ipdc::RES_OBS), 120.5f);
    EXPECT_EQ(r(survey::ipdc::IP_ERR), 0.5f);
    EXPECT_EQ(r(survey::ipdc::IP_MOD), 13.9f);
}

TEST(IpdMissing, MarkerWithinOneHundredthOf9999) {
    const struct {
        float v;
        bool marker;
    } cases[] = {{9999.0f, true}, {9999.005f, true}, {9998.995f, true}, {9999.02f, false},
                 {9998.98f, false}, {-9999.0f, false}, {0.0f, false}};
    for (const auto& c : cases) EXPECT_EQ(survey::is_ipd_missing_marker(c.v), c.marker) << c.v;
}

TEST(IpdMissing, BlankingTouchesOnlyTheMissingReading) {
    using namespace survey::ipdc;
    struct Case {
        const char* what;
        float res_err, ip_err;
        bool res_missing, ip_missing;
    };
    const Case cases[] = {
        {"resistivity missing", 9999.0f, 0.5f, true, false},
        {"IP missing", 3.0f, 9999.0f, false, true},
        {"both missing", 9999.0f, 9999.0f, true, true},
        {"neither", 3.0f, 0.5f, false, false},
    };
    // An error column holding the marker blanks the observed and model values of the same kind to
    // IPD_MISSING_VALUE and sets that error to 0. The other kind and the six position columns keep
    // their values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        survey::IpdReading r = TWELVE_VALUES;
        r(RES_ERR) = c.res_err;
        r(IP_ERR) = c.ip_err;
        survey::blank_missing_readings(r);
        const float M = survey::IPD_MISSING_VALUE;
        EXPECT_EQ(r(RES_OBS), c.res_missing ? M : 120.5f);
        EXPECT_EQ(r(RES_MOD), c.res_missing ? M : 118.0f);
        EXPECT_EQ(r(RES_ERR), c.res_missing ? 0.0f : c.res_err);
        EXPECT_EQ(r(IP_OBS), c.ip_missing ? M : 14.2f);
        EXPECT_EQ(r(IP_MOD), c.ip_missing ? M : 13.9f);
        EXPECT_EQ(r(IP_ERR), c.ip_missing ? 0.0f : c.ip_err);
        for (int col : {PLTPT, DEPTH, P1, P2, C1, C2}) EXPECT_EQ(r(col), TWELVE_VALUES(col)) << col;
    }
}

// Lines are numbered from 1 and CR LF endings are stripped from the text. An empty line in the
// middle is a Header, and a last line with no line end is still read. End keeps the number of the
// last line read (8).
TEST(IpdReader, LineByLineWithNumbersAndOutcomes) {
    testutil::TempDir dir;
    const std::string path = dir.file("l1.ipd");
    // CR LF line ends, a header in the middle, a short line, a bad field and
    // a last line without a line end.
    testutil::write_file(path, "! Line 1\r\n"
                               "  stn  plt\r\n" +
                                   TWELVE + "\r\n"
                                   "\r\n" +
                                   TWELVE + "\r\n"
                                   "1 2 3\r\n"
                                   "1 2 x 4 5 6 7 8 9 10 11 12\r\n" +
                                   TWELVE);
    survey::IpdReader in;
    ASSERT_TRUE(in.open(path));
    const struct {
        IpdRead what;
        long number;
        const char* text;
    } want[] = {{IpdRead::Header, 1, "! Line 1"}, {IpdRead::Header, 2, "  stn  plt"}, {IpdRead::Data, 3, nullptr},
                {IpdRead::Header, 4, ""},         {IpdRead::Data, 5, nullptr},      {IpdRead::Short, 6, "1 2 3"},
                {IpdRead::NotNumber, 7, nullptr}, {IpdRead::Data, 8, nullptr},      {IpdRead::End, 8, nullptr}};
    for (const auto& w : want) {
        survey::IpdLine line;
        const IpdRead got = in.next(line);
        SCOPED_TRACE(w.number);
        EXPECT_STREQ(name(got), name(w.what));
        EXPECT_EQ(line.number, w.number);
        if (w.text) { EXPECT_EQ(line.text, w.text); }
        if (got == IpdRead::Data) { EXPECT_EQ(line.reading.value, TWELVE_VALUES.value); }
        if (got == IpdRead::Short) {
            // ipd_problem reports the path and line number followed by the reason; a Short line
            // has no token to quote.
            EXPECT_EQ(survey::ipd_problem(path, got, line), path + ", line 6: fewer than twelve numbers on a data line");
        }
        if (got == IpdRead::NotNumber) {
            EXPECT_EQ(survey::ipd_problem(path, got, line), path + ", line 7: cannot read \"x\" as a real number");
        }
    }
}

TEST(IpdReader, NextDataSkipsHeaderLines) {
    testutil::TempDir dir;
    const std::string path = dir.file("h.ipd");
    testutil::write_file(path, "\"title\"\n\n   \n" + TWELVE + "\n! trailing comment\n");
    survey::IpdReader in;
    ASSERT_TRUE(in.open(path));
    survey::IpdLine line;
    EXPECT_EQ(in.next_data(line), IpdRead::Data);
    EXPECT_EQ(line.number, 4);
    EXPECT_EQ(in.next_data(line), IpdRead::End);
    EXPECT_EQ(survey::ipd_problem(path, IpdRead::End, line), "");
}

TEST(IpdReader, MissingFileDoesNotOpen) {
    testutil::TempDir dir;
    survey::IpdReader in;
    // open returns false for a file that does not exist.
    EXPECT_FALSE(in.open(dir.file("none.ipd")));
}

// A read of the data file that fails (made so by the I/O fault hook) is an
// Error on the line that could not be read, said as a failed read, at the
// first read and at the read that would find the file's end: never the end.
TEST(IpdReader, AFailedReadIsAnErrorNeverTheEnd) {
    testutil::TempDir dir;
    const std::string path = dir.file("f.ipd");
    testutil::write_file(path, "! title\n" + TWELVE + "\n");
    const struct {
        int refill;
        std::vector<IpdRead> outcomes;
        long number;  // the line of the Error
        const char* read_error;
    } rows[] = {
        {1, {IpdRead::Error}, 1, ": read error at line 1"},
        {2, {IpdRead::Header, IpdRead::Data, IpdRead::Error}, 3, ": read error after line 2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.refill);
        // The fault lasts for this loop pass only, so each row's reader meets a fresh fault
        // counter.
        const seams::NthReadFailsForTesting fault(r.refill);
        survey::IpdReader in;
        ASSERT_TRUE(in.open(path));
        survey::IpdLine line;
        std::vector<IpdRead> got;
        for (std::size_t k = 0; k < r.outcomes.size(); ++k) got.push_back(in.next(line));
        EXPECT_EQ(got, r.outcomes);
        EXPECT_EQ(line.number, r.number);
        EXPECT_EQ(in.read_error(), path + r.read_error);
        EXPECT_EQ(survey::ipd_problem(path, IpdRead::Error, line),
                  path + ", line " + std::to_string(r.number) + ": the file cannot be read");
    }
}
