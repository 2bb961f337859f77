// PCIDSK header reader, on files built block by block here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_fmt_common.hpp"

namespace {

using fmttest::Record;
using fmttest::run_reader;

// Block numbers here are 1-based, so block n starts at byte (n − 1) × 512; the header is block 1
// and the channel headers start at block 2.
constexpr std::size_t kBlock = 512;

// Writes text at a byte offset, first growing the file with spaces when the text would end past
// its current size. Bytes outside the written range keep their values, so build() can write header
// fields in any order.
void put(std::string& file, std::size_t offset, const std::string& text) {
    if (file.size() < offset + text.size()) file.resize(offset + text.size(), ' ');
    file.replace(offset, text.size(), text);
}

// Left-justifies s in a field of w characters. Longer text is cut to w and shorter text gets
// trailing spaces, so left("BAND", 8) gives "BAND    ".
std::string left(const std::string& s, std::size_t w) {
    std::string r = s.substr(0, w);
    r.resize(w, ' ');
    return r;
}

// Right-justifies the decimal value in w columns with leading spaces. A number wider than w comes
// back whole, not cut.
std::string right(long v, std::size_t w) {
    std::string s = std::to_string(v);
    return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// Parameters of one synthetic file. The defaults give 3 channels of 400 by 300 pixels at 25 by 25,
// with band interleave and no segment table, which is what ChannelsWithoutSegments expects.
struct Pix {
    int channels = 3;
    int pixels = 400;
    int lines = 300;
    std::string xsize = "25";
    std::string ysize = "25";
    std::string interleave = "BAND";
    long image_start = 0;       // block of the image data (0: field blank)
    int seg_blocks = 0;         // blocks of the segment pointer table (0: none)
    int geo_entry = -1;         // index of the "L150" entry in the table (-1: none)
    long geo_first = 0;         // its first block (0: the block after the table)
    std::string poly = "POLY";  // first characters of the segment data
    std::string units = "PIX";
    double x0 = 100, y0 = 900;

    // Lays out one 512-byte header block, then two blocks per channel from block 2, then
    // optionally the segment pointer table and a georeferencing segment. With 3 channels the
    // channel headers fill bytes 512 to 3583.
    std::string build() const {
        std::string f(kBlock, ' ');
        put(f, 0, "PCIDSK  ");
        if (image_start > 0) put(f, 304, right(image_start, 16));
        const long chan_block = 2;
        put(f, 336, right(chan_block, 16));
        // Twice the channel count, which matches the two blocks the loop below writes for each
        // channel.
        put(f, 352, right(2L * channels, 8));
        put(f, 360, left(interleave, 8));
        put(f, 376, right(channels, 8));
        put(f, 384, right(pixels, 8));
        put(f, 392, right(lines, 8));
        put(f, 408, left(xsize, 16));
        put(f, 424, left(ysize, 16));
        // Channel headers: 1024 bytes each; the first 512 carry a recognisable text.
        for (int c = 0; c < channels; ++c) {
            // Computed as (2 − 1 + 2c) × 512, so channel 1 starts at byte 512, channel 2 at 1536
            // and channel 3 at 2560.
            const std::size_t at = (chan_block - 1 + 2 * c) * kBlock;
            put(f, at, left("channel " + std::to_string(c + 1) + " header", kBlock));
            put(f, at + kBlock, std::string(kBlock, 'x'));
        }
        if (seg_blocks > 0) {
            // The block after the file's current end, as a 1-based number; a 3584-byte file of 7
            // blocks puts the table at block 8.
            const long seg_block = static_cast<long>(f.size() / kBlock) + 1;
            put(f, 440, right(seg_block, 16));
            put(f, 456, right(seg_blocks, 8));
            std::string table(static_cast<std::size_t>(seg_blocks) * kBlock, ' ');
            // By default the entry points at the first block after the table, e.g. block 9 for a
            // one-block table at block 8. A nonzero geo_first is written as given, and the
            // condition below then appends no segment bytes.
            const long first = geo_first != 0 ? geo_first : seg_block + seg_blocks;
            // Each entry is 32 bytes: 12 characters of type and name, the first block in 11
            // columns and the size 4 in 9. One block therefore holds 16 entries, so geo(15, 1) and
            // geo(31, 2) put the entry in the last slot.
            for (std::size_t e = 0; e < table.size() / 32; ++e) {
                std::string entry = static_cast<int>(e) == geo_entry ? "L150GEOREF  " : "A170LUT     ";
                entry += right(static_cast<int>(e) == geo_entry ? first : 99, 11) + right(4, 9);
                table.replace(e * 32, 32, entry);
            }
            f += table;
            if (geo_entry >= 0 && geo_first == 0) {
                // Two blocks of segment header come before the data, so the data begins 1024 bytes
                // after the segment's first block.
                std::string seg(2 * kBlock, 'h');  // segment header
                // 212 bytes of text, with the kind at column 0 and the units at column 16.
                std::string data(212, ' ');
                data.replace(0, poly.size(), poly);
                data.replace(16, units.size(), units);
                std::string coef;
                char buf[64];
                // Writes 110 coefficients of 26 characters each, and only index 0 (x0) and index
                // 55 (y0) are nonzero. %26.18E gives 19 significant digits, which is enough for
                // any double to survive the round trip through text.
                for (int i = 0; i < 110; ++i) {
                    const double v = i == 0 ? x0 : i == 55 ? y0 : 0.0;
                    std::snprintf(buf, sizeof buf, "%26.18E", v);
                    coef += buf;
                }
                f += seg + data + coef;
                // Pads with spaces to a whole number of blocks.
                f.resize((f.size() + kBlock - 1) / kBlock * kBlock, ' ');
            }
        }
        return f;
    }
};

Record<float> read_pcidsk(const std::string& bytes) {
    Record<float> rec;
    // Slots 1–4 are preset to −7 so a test can see whether the reader overwrote them. Without a
    // georeferencing segment they must still hold −7.
    for (int s = 1; s <= 4; ++s) rec.RGR(s) = -7.0f;  // caller's values
    run_reader<float>(read_header_pcidsk<float>, bytes, 4, rec);
    return rec;
}

TEST(Pcidsk, ChannelsWithoutSegments) {
    const auto rec = read_pcidsk(Pix{}.build());
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.IGR(igr::BANDS), 3);
    EXPECT_EQ(rec.IGR(igr::NCOLS), 400);
    EXPECT_EQ(rec.IGR(igr::NROWS), 300);
    EXPECT_EQ(rec.IGR(igr::ELEMENT), 2);
    EXPECT_EQ(rec.IGR(igr::MARKER), 1);
    EXPECT_EQ(rec.RGR(rgr::DX), 25.0f);
    EXPECT_EQ(rec.RGR(rgr::DY), 25.0f);
    // Each PIXSTR entry must hold the first 512 bytes of its channel's header, not the block of
    // 'x' after it.
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(rec.PIXSTR(c), left("channel " + std::to_string(c) + " header", 512));
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(rec.RGR(s), -7.0f);
}

TEST(Pcidsk, Table) {
    struct Case {
        const char* name;
        Pix pix;
        int ierr;
        float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    };
    // A 40 × 30 grid at 2 units, so xmax = 100 + 39 × 2 = 178 and ymin = 900 − 29 × 2 = 842. x0 is
    // the left edge and y0 the top.
    auto geo = [](int entry, int blocks) {
        Pix p;
        p.pixels = 40;
        p.lines = 30;
        p.xsize = "2";
        p.ysize = "2";
        p.seg_blocks = blocks;
        p.geo_entry = entry;
        return p;
    };
    std::vector<Case> cases = {
        {"second_entry_georeferences", geo(1, 1), 0, 100, 178, 842, 900},
        {"last_entry_of_one_block_found", geo(15, 1), 0, 100, 178, 842, 900},
        {"last_entry_of_two_blocks_found", geo(31, 2), 0, 100, 178, 842, 900},
        {"entry_in_second_block", geo(20, 2), 0, 100, 178, 842, 900},
        {"no_georeferencing_entry", geo(-1, 1), -2008},
    };
    Pix zero_first = geo(2, 1);
    // With geo_first nonzero the entry names block −1, and build() appends no segment.
    zero_first.geo_first = -1;
    cases.push_back({"entry_with_no_first_block", zero_first, -2008});
    Pix not_poly = geo(0, 1);
    not_poly.poly = "PROJ";
    cases.push_back({"segment_not_polynomial", not_poly, -2009});
    Pix metres = geo(0, 1);
    metres.units = "MET";
    cases.push_back({"segment_not_in_pixels", metres, -2009});
    Pix negative = geo(0, 1);
    negative.x0 = -1234.5;
    negative.y0 = -20.25;
    // The same 2-unit spacing from negative origins gives −1234.5 + 78 = −1156.5 and −20.25 − 58 =
    // −78.25.
    cases.push_back({"negative_coefficients", negative, 0, -1234.5f, -1156.5f, -78.25f, -20.25f});

    for (const auto& c : cases) {
        const auto rec = read_pcidsk(c.pix.build());
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        // Failing cases check only the status code.
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.RGR(1), c.xmin) << c.name;
        EXPECT_EQ(rec.RGR(2), c.xmax) << c.name;
        EXPECT_EQ(rec.RGR(3), c.ymin) << c.name;
        EXPECT_EQ(rec.RGR(4), c.ymax) << c.name;
        EXPECT_EQ(rec.RGR(rgr::ZMIN), 0.0f) << c.name;
        EXPECT_EQ(rec.RGR(rgr::STDDEV), 0.0f) << c.name;
    }
}

TEST(Pcidsk, Fields) {
    struct Case {
        const char* name;
        std::string interleave;
        std::string xsize, ysize;
        long image_start;
        int channels;
        int ierr;
        int element = 0;
        float dx = 0, dy = 0;
        int data_start = 0;
    };
    const std::vector<Case> cases = {
        {"pixel_interleave", "PIXEL", "25", "25", 0, 3, 0, 0, 25, 25, 0},
        {"line_interleave", "LINE", "25", "25", 0, 3, 0, 1, 25, 25, 0},
        {"file_interleave", "FILE", "25", "25", 0, 3, 0, 3, 25, 25, 0},
        {"blank_interleave_keeps_2", "", "25", "25", 0, 3, 0, 2, 25, 25, 0},
        // The x size is read from its own 16 columns, not into the y size.
        {"sizes_side_by_side", "BAND", "12.5000000000000", "30.0000000000000", 0, 1, 0, 2, 12.5f, 30.0f, 0},
        {"x_size_in_last_column", "BAND", "               2", "5", 0, 1, 0, 2, 2, 5, 0},
        {"image_start_block", "BAND", "1", "1", 9, 1, 0, 2, 1, 1, 4096},
        {"sixteen_channels", "BAND", "1", "1", 0, 16, 0, 2, 1, 1, 0},
        {"seventeen_channels", "BAND", "1", "1", 0, 17, 0, 2, 1, 1, 0},
    };
    for (const auto& c : cases) {
        Pix p;
        p.interleave = c.interleave;
        p.xsize = c.xsize;
        p.ysize = c.ysize;
        // image_start 9 must give DATA_START = (9 − 1) × 512 = 4096. A value of 0 leaves the field
        // blank and DATA_START at 0.
        p.image_start = c.image_start;
        p.channels = c.channels;
        const auto rec = read_pcidsk(p.build());
        EXPECT_EQ(rec.IERR, c.ierr) << c.name;
        if (c.ierr != 0) continue;
        EXPECT_EQ(rec.IGR(igr::ELEMENT), c.element) << c.name;
        EXPECT_EQ(rec.RGR(rgr::DX), c.dx) << c.name;
        EXPECT_EQ(rec.RGR(rgr::DY), c.dy) << c.name;
        EXPECT_EQ(rec.IGR(igr::DATA_START), c.data_start) << c.name;
        // Every channel counts; the record holds the first 16 headers.
        EXPECT_EQ(rec.IGR(igr::BANDS), c.channels) << c.name;
        // With 17 channels the check looks at the 16th header, the last one the record holds.
        const int named = c.channels < 16 ? c.channels : 16;
        EXPECT_EQ(rec.PIXSTR(named), left("channel " + std::to_string(named) + " header", 512)) << c.name;
    }
}

TEST(Pcidsk, DoubleRecordKeepsCoefficients) {
    Pix p;
    p.pixels = 40;
    p.lines = 30;
    p.xsize = "0.1";
    p.ysize = "0.2";
    p.seg_blocks = 1;
    p.geo_entry = 0;
    p.x0 = 500000.1;
    p.y0 = 7000000.3;
    Record<double> rec;
    // The double record must keep the coefficients exactly; the expected xmax and ymin are
    // computed in double as origin ± (count − 1) × spacing.
    run_reader<double>(read_header_pcidsk<double>, p.build(), 4, rec);
    ASSERT_EQ(rec.IERR, 0);
    EXPECT_EQ(rec.RGR(1), 500000.1);
    EXPECT_EQ(rec.RGR(4), 7000000.3);
    EXPECT_EQ(rec.RGR(2), 500000.1 + 39 * 0.1);
    EXPECT_EQ(rec.RGR(3), 7000000.3 - 29 * 0.2);
}

TEST(Pcidsk, EveryTruncationIsSafe) {
    Pix p;
    p.pixels = 40;
    p.lines = 30;
    p.seg_blocks = 1;
    p.geo_entry = 3;
    const std::string bytes = p.build();
    // Only cuts in the padding after the georeferencing coefficients succeed.
    const std::size_t needed = bytes.find("POLY") + 212 + 2 * 55 * 26;
    EXPECT_EQ(fmttest::run_truncations<float>(read_header_pcidsk<float>, bytes, 4),
              static_cast<int>(bytes.size() - needed));
}

}  // namespace
