// Block dump writers: file names and line layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "minc/dumps.hpp"
#include "testutil.hpp"

namespace {

TEST(DumpNames, PrefixAndZeroFilledNumbers) {
    struct { const char* prefix; int i, j; const char* name; } rows[] = {
        {"BLOCK", 3, 12, "BLOCK_0312.dat"},
        {"BLK", 1, 2, "BLK  _0102.dat"},          // short prefix: two blanks
        {"LONGPREFIX", 0, 99, "LONGP_0099.dat"},  // first five characters
        {"Z", 100, 5, "Z    _**05.dat"},          // does not fit two digits
    };
    for (const auto& r : rows) EXPECT_EQ(wrblk_name(r.prefix, r.i, r.j), r.name);
    EXPECT_EQ(wrblk2_name(7), "wblkxyz_007.dat");
    EXPECT_EQ(wrblk2_name(1000), "wblkxyz_***.dat");
}

TEST(DumpWriters, TextBinaryAndRecordLayouts) {
    testutil::TempDir dir;
    testutil::ChangeDir cd(dir.path());
    // Starts at -9 so the check below shows that the writer set it to zero.
    int ierr = -9;
    std::vector<float> v = {3.14159f, -2.5f};
    WRBLKTXT("BLOCK", 3, 12, 2, v, ierr);
    EXPECT_EQ(ierr, 0);
    // Each value gets its own line: right-aligned in twelve places with four decimals, then two
    // blanks and a carriage return with line feed. So 3.14159 is written as 3.1416.
    EXPECT_EQ(testutil::read_file("BLOCK_0312.dat"), "      3.1416  \r\n     -2.5000  \r\n");

    std::vector<float> w = {1.0f, 2.0f};
    WRBLKBIN("BIN", 1, 1, 2, v, w, ierr);
    const std::string bin = testutil::read_file("BIN  _0101.dat");
    // Two values from each vector at four bytes each, as raw floats with no header or record
    // marks. v's first value comes first and w's last value comes last.
    ASSERT_EQ(bin.size(), 16u);
    float back[4];
    std::memcpy(back, bin.data(), 16);
    EXPECT_EQ(back[0], 3.14159f);
    EXPECT_EQ(back[3], 2.0f);

    MincContext C;
    C.IORECL.IRLEN = 2702;
    WRBLK2TXT(C, -1, 7, 12, 1, 3, std::vector<float>{1.5f, 2.5f, 10.0f}, ierr);
    // The header line holds the arguments 12 and 1 and the record length set in the context, each
    // in six places, ahead of the value lines.
    EXPECT_EQ(testutil::read_file("wblkxyz_007.dat"),
              "    12     1  2702\r\n      1.5000  \r\n      2.5000  \r\n     10.0000  \r\n");

    // A count of zero writes an empty file even though v holds values.
    WRBLKTXT("EMPTY", 0, 0, 0, v, ierr);
    EXPECT_EQ(testutil::read_file("EMPTY_0000.dat"), "");
}

}  // namespace
