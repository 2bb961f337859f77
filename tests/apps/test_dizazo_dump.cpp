// IPR-12 dump records, chargeability windows, geometric factors and the rows
// of the dizazo data file: the worked cases, by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dizazo/lib/datafile.hpp"
#include "dizazo/lib/geometry.hpp"
#include "dizazo/lib/records.hpp"
#include "dizazo/lib/windows.hpp"

// A namespace of the file's own, apart from the folder's other files.
namespace dizazo_dump {

using namespace dizazo;

TEST(Ipr12Windows, TablesAndReceiveTimes) {
    for (float t : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f}) EXPECT_TRUE(valid_receive_time(t)) << t;
    for (float t : {0.0f, 3.0f, 2.0001f, -2.0f, 64.0f}) EXPECT_FALSE(valid_receive_time(t)) << t;
    const WindowTable one = window_table(1);
    EXPECT_EQ(one.count(), 10);
    EXPECT_EQ(one.start(1), 35.0f);
    EXPECT_EQ(one.start(7), 35.0f + 20 + 20 + 40 + 40 + 70 + 70);
    EXPECT_EQ(one.end(8), one.start(7) + 110 + 120);
    EXPECT_EQ(window_table(32).end(14), 160.0f + 2 * (160 + 320 + 640 + 1280 + 2240 + 3680 + 5760));
}

TEST(Ipr12Windows, Selection) {
    struct Case { const char* what; float rx, ts, te; int first, last; std::vector<float> weights; float length; } cases[] = {
        {"2 s, 100 to 500", 2, 100, 500, 2, 7, {10, 40, 80, 80, 140, 50}, 400},
        {"one window", 2, 60, 65, 1, 1, {5}, 5},
        {"span on window edges", 2, 70, 230, 2, 4, {40, 40, 80}, 160},
        {"start within 0.1 of an end moves on", 2, 109.95f, 150, 3, 3, {40.05f}, 40.05f},
        {"end within 0.1 past an end stays in that window", 2, 100, 150.05f, 2, 3, {10, 40.05f}, 50.05f},
        {"start before the first window is clamped to it", 2, 10, 110, 1, 2, {20, 40}, 60},
        {"end past the last window is clamped to it", 1, 700, 5000, 9, 10, {5, 180}, 185},
    };
    for (const Case& c : cases) {
        WindowSpan s;
        ASSERT_TRUE(select_windows(window_table(c.rx), c.ts, c.te, s)) << c.what;
        EXPECT_EQ(s.first, c.first) << c.what;
        EXPECT_EQ(s.last, c.last) << c.what;
        ASSERT_EQ(s.weights.size(), c.weights.size()) << c.what;
        for (std::size_t k = 0; k < c.weights.size(); ++k) EXPECT_FLOAT_EQ(s.weights[k], c.weights[k]) << c.what;
        EXPECT_FLOAT_EQ(s.length, c.length) << c.what;
    }
    WindowSpan s;
    EXPECT_FALSE(select_windows(window_table(1), 2000, 3000, s));  // wholly after the last window
    EXPECT_FALSE(select_windows(window_table(2), 10, 40, s));      // wholly before the first
}

TEST(Ipr12Windows, ChargeabilityIsTheWeightedMean) {
    WindowSpan s;
    ASSERT_TRUE(select_windows(window_table(2), 100, 500, s));
    const std::vector<float> ip = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_FLOAT_EQ(window_chargeability(s, ip), (10 * 2 + 40 * 3 + 80 * 4 + 80 * 5 + 140 * 6 + 50 * 7) / 400.0f);
    ASSERT_TRUE(select_windows(window_table(2), 60, 65, s));
    EXPECT_EQ(window_chargeability(s, ip), 1.0f);
}

TEST(Ipr12Geometry, Factors) {
    struct Case { const char* what; bool pole; float c1, c2, p1, p2, a, n, k; } cases[] = {
        {"dizazo-dizazo n 2", false, 0, 50, 150, 200, 50, 2, 3769.911f},
        {"pole-dizazo n 2", true, 0, 0, 100, 150, 50, 2, 1884.9555f},
        {"receivers before the transmitter", false, 300, 350, 150, 200, 50, 2, 3769.911f},
        {"pole with receivers before it", true, 300, 0, 150, 200, 50, 2, 1884.9555f},
        {"halves away from zero", false, 0, 50, 125, 175, 50, 2, 3769.911f},
        {"just under a half", false, 0, 50, 124, 174, 50, 1, 3.1415925f * 50 * 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(array_level(c.pole, c.c1, c.c2, c.p1, c.p2, c.a), c.n) << c.what;
        EXPECT_FLOAT_EQ(geometric_factor(c.pole, c.c1, c.c2, c.p1, c.p2, c.a), c.k) << c.what;
    }
    EXPECT_EQ(PI_K, 3.1415925f);
    EXPECT_EQ(apparent_resistivity(-125.4f, 2500.0f, 3769.911f), apparent_resistivity(125.4f, 2500.0f, 3769.911f));
    EXPECT_FLOAT_EQ(apparent_resistivity(125.4f, 2500.0f, 1000.0f), 50.16f);
}

TEST(Ipr12Records, LineHeader) {
    struct Case { std::string line; bool ok; float number; } cases[] = {
        {"P-L: 1200N", true, 1200}, {"P-L: L1200", false, 0}, {"P-L:   -350E", true, -350},
        {"P-L: 1E3", true, 1},  // the first E is removed, not read as an exponent
        {"P-L 1200", false, 0},  {"P-L: 1.0D30", false, 0},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        float v = -1;
        EXPECT_EQ(decode_line_header(line, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(v, c.number) << c.line;
        }
    }
    EXPECT_TRUE(is_line_header("xx P-L: 3"));
    EXPECT_FALSE(is_line_header("P L: 3"));
    EXPECT_TRUE(is_pole_dizazo(" Pole-Dizazo array"));
    EXPECT_FALSE(is_pole_dizazo(" pole-dizazo"));
}

TEST(Ipr12Records, Transmitter) {
    struct Case { std::string rec; bool ok; std::string label; int dir; std::array<float, 4> v; } cases[] = {
        {"1200N 100 150 2500", true, "1200N", 1, {1200, 100, 150, 2500}},
        {"  1200E 100 150 2500", true, "1200E", 2, {1200, 100, 150, 2500}},
        {"1200E 100N 150 2500", true, "1200E", 1, {1200, 100, 150, 2500}},  // first E before first N
        {"1200N 100E 150 2500", true, "1200N", 2, {1200, 100, 150, 2500}},
        {"1200N,100,150,2500 extra", true, "1200N,100,150,2500", 1, {1200, 100, 150, 2500}},
        {"1200N 100 150", false, "1200N", 1, {}},
    };
    for (const Case& c : cases) {
        std::string rec = c.rec;
        Transmitter tx;
        EXPECT_EQ(decode_transmitter(rec, tx), c.ok) << c.rec;
        EXPECT_EQ(tx.label, c.label) << c.rec;
        EXPECT_EQ(tx.direction, c.dir) << c.rec;
        if (c.ok) {
            EXPECT_EQ(tx.v, c.v) << c.rec;
        }
    }
}

TEST(Ipr12Records, Stations) {
    struct Case { std::string rec; StationStatus st; std::vector<float> pos; } cases[] = {
        {"100N 0E 50E 100E 150E", StationStatus::Ok, {0, 50, 100, 150}},
        {"100N 0W,50W, 100W", StationStatus::Ok, {0, 50, 100}},
        {"100N 0E 50E", StationStatus::TooFew, {0, 50}},
        {"1 2 3 4 5 6 7 8 9 10 11 12", StationStatus::Ok, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"X 0 50 100", StationStatus::FirstNumberError, {}},
        {"100 0 5x0 100", StationStatus::DecodeError, {0, 5}},
    };
    for (const Case& c : cases) {
        std::string rec = c.rec;
        std::vector<float> pos = {-1};
        EXPECT_EQ(decode_stations(rec, pos), c.st) << c.rec;
        EXPECT_EQ(pos, c.pos) << c.rec;
    }
}

TEST(Ipr12Records, Readings) {
    struct Case { std::string line; ReadingStatus st; int number; float vp, mx; } cases[] = {
        {"3: 125.4 0.5 12.1 1 2 3 4 5", ReadingStatus::Ok, 3, 125.4f, 12.1f},
        {"  12 :-1.5,0.5,3.25,1,2,3,4,5,6,7", ReadingStatus::Ok, 12, -1.5f, 3.25f},
        {"3: 125.4 0.5 12.1 1 2 3 4", ReadingStatus::DecodeError, 3, 0, 0},
        {"125.4 0.5 12.1 1 2 3 4 5", ReadingStatus::NoIdentifier, 0, 0, 0},
        {"0: 1 2 3 4 5 6 7 8", ReadingStatus::NoIdentifier, 0, 0, 0},
        {"-2: 1 2 3 4 5 6 7 8", ReadingStatus::NoIdentifier, 0, 0, 0},
        {"A: 1 2 3 4 5 6 7 8", ReadingStatus::NoIdentifier, 0, 0, 0},
        {": 1 2 3 4 5 6 7 8", ReadingStatus::NoIdentifier, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        Reading r;
        EXPECT_EQ(decode_reading(line, r), c.st) << c.line;
        if (c.st == ReadingStatus::Ok) {
            EXPECT_EQ(r.number, c.number) << c.line;
            EXPECT_EQ(r.v[0], c.vp) << c.line;
            EXPECT_EQ(r.v[2], c.mx) << c.line;
        }
    }
}

// Channel lines served from a list.
struct Lines {
    std::vector<std::string> lines;
    std::size_t at = 0;
    LineSource source() {
        return [this](std::string& l) {
            if (at == lines.size()) return false;
            l = lines[at++];
            return true;
        };
    }
};

TEST(Ipr12Records, Channels) {
    Reading r;
    r.v = {125.4f, 0.5f, 12.1f, 1, 2, 3, 4, 5};
    struct Case { const char* what; std::vector<std::string> lines; ChannelStatus st; std::vector<float> values;
                  bool tau_read; float tau; std::string rest; bool at_end; } cases[] = {
        {"one line with Tau", {"   10.2 9.1 8.0 | 1.5 0.85", "4: next"}, ChannelStatus::Ok, {10.2f, 9.1f, 8.0f},
         true, 0.85f, "4: next", false},
        {"continuation lines and blank lines", {"", "   1 2 | 1 2", "   3,4", "", "   5 | 9 9", "* new"},
         ChannelStatus::Ok, {1, 2, 3, 4, 5}, true, 2, "* new", false},
        {"no bar: Tau from the line's own numbers", {"   7 8 9", "x"}, ChannelStatus::Ok, {7, 8, 9}, true, 8, "x",
         false},
        {"Tau unreadable: the reading's second number", {"   7 8 9 | 1.5", "x"}, ChannelStatus::Ok, {7, 8, 9}, false,
         0.5f, "x", false},
        {"dump ends after the channels", {"   7 8 | 1 2", "   9"}, ChannelStatus::Ok, {7, 8, 9}, true, 2, "", true},
        {"dump ends first", {"", ""}, ChannelStatus::Eof, {}, false, 0, "", false},
        {"no channel value", {" | 1 2", "x"}, ChannelStatus::NoChannels, {}, true, 2, "x", false},
        {"a value that is not a number", {"   7 8 | 1 2", "   9 q 4"}, ChannelStatus::DecodeError, {7, 8, 9}, true, 2,
         "     q 4", false},
    };
    for (const Case& c : cases) {
        Lines src{c.lines};
        Channels ch;
        EXPECT_EQ(decode_channels(src.source(), r, ch), c.st) << c.what;
        EXPECT_EQ(ch.values, c.values) << c.what;
        if (c.st != ChannelStatus::Eof) {
            EXPECT_EQ(ch.tau_read, c.tau_read) << c.what;
            EXPECT_EQ(ch.tau, c.tau) << c.what;
            EXPECT_EQ(ch.line, c.rest) << c.what;
            EXPECT_EQ(ch.at_end, c.at_end) << c.what;
        }
    }
    // More than 32 values.
    std::string many = "  ";
    for (int k = 0; k < 33; ++k) many += " 1";
    Lines src{{many + " | 1 2", "x"}};
    Channels ch;
    EXPECT_EQ(decode_channels(src.source(), r, ch), ChannelStatus::TooMany);
}

// Decoding stops at the 33rd value, the one that makes the list too long:
// what follows it is not read (a field that is no number there included),
// and the line is left blanked through that value.
TEST(Ipr12Records, ChannelsStopPastTheLimit) {
    Reading r;
    r.v = {125.4f, 0.5f, 12.1f, 1, 2, 3, 4, 5};
    const auto ones = [](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += " 1";
        return s;
    };
    struct Case { const char* what; std::vector<std::string> lines; ChannelStatus st; std::size_t values;
                  std::string rest; } cases[] = {
        {"40 values and Tau on one line", {"  " + ones(40) + " | 1 2", "x"}, ChannelStatus::TooMany, 33,
         std::string(68, ' ') + ones(7) + std::string(6, ' ')},
        {"a field that is no number after the 33rd value", {"  " + ones(35) + " q"}, ChannelStatus::TooMany, 33,
         std::string(68, ' ') + ones(2) + " q"},
        {"the 33rd field no number", {"  " + ones(32) + " q 1"}, ChannelStatus::DecodeError, 32,
         std::string(66, ' ') + " q 1"},
        {"the 33rd value on the second line", {"  " + ones(30) + " | 1 2", "   1,2,3,4,5"}, ChannelStatus::TooMany,
         33, std::string(8, ' ') + ",4,5"},
    };
    for (const Case& c : cases) {
        Lines src{c.lines};
        Channels ch;
        EXPECT_EQ(decode_channels(src.source(), r, ch), c.st) << c.what;
        EXPECT_EQ(ch.values.size(), c.values) << c.what;
        EXPECT_EQ(ch.line, c.rest) << c.what;
    }
}

TEST(Ipr12DataFile, HeaderLines) {
    EXPECT_EQ(COLUMN_HEADER.size(), 234u);
    EXPECT_EQ(COLUMN_HEADER.substr(0, 30), "        C1        C2        P1");
    EXPECT_EQ(header_line("1200N", false, 50), "LINE:1200N ARRAY:DPDP DIZAZO:   50. UNITS:M");
    EXPECT_EQ(header_line("L7", true, 12.6f), "LINE:L7 ARRAY:PLDP DIZAZO:   13. UNITS:M");
    EXPECT_EQ(header_source("dump.txt   "), "IP data from dump file : dump.txt");
}

TEST(Ipr12DataFile, Rows) {
    Row r{0, 50, 150, 200, -125.4f, 2500, 3769.911f, 0.85f, 189.09f, 12.1f, 5.98f};
    const std::vector<float> ip = {10.2f, 9.1f};
    const textio::Records dp = row_records(false, r, ip);
    ASSERT_EQ(dp.lines.size(), 1u);
    EXPECT_EQ(dp.lines[0], "       0.0      50.0     150.0     200.0    -125.4    2500.0      3769.9     0.85"
                           "   189.09    12.10     5.98    10.20     9.10");
    const textio::Records pl = row_records(true, r, ip);
    EXPECT_EQ(pl.lines[0], "       0.0         *     150.0     200.0    -125.4    2500.0      3769.9     0.85"
                           "   189.09    12.10     5.98    10.20     9.10");
    // 27 channels: the 27th starts a further record with the first field.
    const std::vector<float> many(27, 1.5f);
    const textio::Records more = row_records(false, r, many);
    ASSERT_EQ(more.lines.size(), 2u);
    EXPECT_EQ(more.lines[0].size(), 6 * 10 + 12 + 30 * 9u);
    EXPECT_EQ(more.lines[1], "       1.5");
    // 32 channels of a pole row: the further record keeps every value.
    std::vector<float> all(32);
    for (int k = 0; k < 32; ++k) all[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
    const textio::Records pole = row_records(true, r, all);
    ASSERT_EQ(pole.lines.size(), 2u);
    EXPECT_EQ(pole.lines[0].substr(pole.lines[0].size() - 9), "    26.00");
    EXPECT_EQ(pole.lines[1], "      27.0         *      28.0      29.0      30.0      31.0        32.0");
}

}  // namespace dizazo_dump
