// Palette indices, table colours and level codes.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "raster/palette.hpp"

namespace {

// The expected indices show the packing per mode: in mode 4 the low byte scales 255 to 14 and the
// next byte to 15 * 14, so 65535 gives 15 * 14 + 14 = 224; in modes 7 and 8 a 6 x 6 x 6 cube,
// where pure red is 36 * 5 and green 128 is 6 * 3.
TEST(Palette, IndexOfAColourValue) {
    struct Case { const char* what; int mode, ncol, colint, want; } cases[] = {
        {"mode 3: index plus 1", 3, 0, 17, 16},
        {"mode 3: 0", 3, 0, 0, -1},
        {"mode 3: lowest integer saturates", 3, 0, INT_MIN, INT_MIN},
        {"mode 4: a = 255, b = 0", 4, 0, 255, 14},
        {"mode 4: b = 255, a = 0", 4, 0, 255 * 256, 15 * 14},
        {"mode 4: both 255", 4, 0, 65535, 15 * 14 + 14},
        {"mode 4: 0", 4, 0, 0, 0},
        {"mode 5: g = 63, h = 4095", 5, 0, 4095 * 64 + 63, 15 * 14 + 14},
        {"mode 6: g = 32, h = 2048", 6, 0, 2048 * 64 + 32, 15 * 7 + 7},
        {"mode 7: white", 7, 0, 16777215, 215},
        {"mode 8: black", 8, 0, 0, 0},
        {"mode 7: pure red", 7, 0, 255 * 65536, 36 * 5},
        {"mode 7: green 128", 7, 0, 128 * 256, 6 * 3},
        {"linear, 256 colours: 0", 1, 256, 0, 1},
        {"linear, 256 colours: 4095", 1, 256, 4095, 255},
        {"linear, 256 colours: 4096", 0, 256, 4096, 256},
        {"linear, 16 colours: 4095", 2, 16, 4095, 15},
        {"linear, huge count saturates", 0, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        // 12345 differs from every expected index, so a call that leaves the output unwritten
        // fails its case.
        int colour = 12345;
        CONVERT_INDEX_TO_COLOUR(c.mode, c.ncol, c.colint, colour);
        EXPECT_EQ(colour, c.want) << c.what;
    }
}

TEST(Palette, TableColoursWithIndicesLimitedToTheTable) {
    std::vector<std::array<std::int32_t, 3>> table(256);
    // Entry i + 1 holds red i, so each entry's red channel is distinct and picking the wrong entry
    // shows.
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = {i, 255 - i, (i * 7) % 256};
    struct Case { const char* what; int mode, ncol, colint, entry; } cases[] = {
        {"linear: level 0 is entry 1", 1, 256, 0, 1},
        {"linear: level 2048", 1, 256, 2048, 128},
        {"mode 3: entry given", 3, 0, 101, 100},
        {"negative value: index 0, limited to entry 1", 1, 256, -5, 1},
        {"mode 7 black: index 0, limited to entry 1", 7, 0, 0, 1},
        {"mode 3 beyond the table: limited to entry 256", 3, 0, 1000, 256},
    };
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        CONVERT_INDEX_TO_RGB(c.mode, c.ncol, table, c.colint, r, g, b);
        // Entries are counted from 1, hence the shift to the vector's 0-based index.
        const auto& e = table[static_cast<std::size_t>(c.entry - 1)];
        EXPECT_EQ(r, static_cast<float>(e[0]) / 255.0f) << c.what;
        EXPECT_EQ(g, static_cast<float>(e[1]) / 255.0f) << c.what;
        EXPECT_EQ(b, static_cast<float>(e[2]) / 255.0f) << c.what;
    }
}

TEST(Palette, LevelCodes) {
    // Each level is three base-64 digits, ':' as 0 and 'y' as 63, so 64 gives ":;:" and 262143
    // (64^3 - 1) is the top; levels below 0 or above it saturate to the ends.
    struct Case { std::int32_t level; const char* code; } cases[] = {
        {0, ":::"}, {63, "::y"}, {64, ":;:"}, {4095, ":yy"}, {4096, ";::"}, {262143, "yyy"},
        {-1, ":::"}, {262144, "yyy"}, {INT32_MIN, ":::"},
    };
    for (const Case& c : cases) EXPECT_EQ(ENCODE(c.level), c.code) << c.level;
}

}  // namespace
