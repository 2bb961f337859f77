// Work-file names and record routines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "minc/workfiles.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

// With IMLEN 30, row n's record starts at byte n * 30 * 4. A 20-flag row fills 21 words of it,
// with a leading 0 word.
TEST(Rowda, MaskRowsLieInRecordsOfImlenWords) {
    TempDir dir;
    MincContext C;
    C.IORECL.IMLEN = 30;  // MXCQ = 20: records are 30 words, not 21
    plat::ByteFile f = plat::ByteFile::create(dir.file("mask"));
    ASSERT_TRUE(f.is_open());
    std::vector<std::int32_t> row(20);
    for (int i = 0; i < 20; ++i) row[static_cast<std::size_t>(i)] = i + 1;
    int ierr = -9;
    // The fifth argument selects the direction: 0 writes the row, and 1, further down, reads it
    // back.
    ROWDA(C, f.fd(), 20, row, 0, 1, ierr);
    EXPECT_EQ(ierr, 0);
    // Row 1 lies at byte IMLEN*4: a leading 0 word, then the flags.
    const std::string bytes = testutil::read_file(dir.file("mask"));
    // Bytes 0..119 are the unused record 0. Record 1 ends after its 84 written bytes.
    ASSERT_EQ(bytes.size(), 120u + 84u);
    std::int32_t w[21];
    std::memcpy(w, bytes.data() + 120, sizeof w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[20], 20);
    std::vector<std::int32_t> back(20, -1);
    ROWDA(C, f.fd(), 20, back, 1, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(back, row);
}

TEST(Rowda, ReadingBeyondTheEndLeavesTheRowAndReportsIt) {
    TempDir dir;
    MincContext C;
    C.IORECL.IMLEN = 30;
    plat::ByteFile f = plat::ByteFile::create(dir.file("mask"));
    std::vector<std::int32_t> row(20, 7);
    int ierr = 0;
    // Row 5 of an empty file is not there: the status is 1, not a failure code, and the buffer
    // keeps its 7s.
    ROWDA(C, f.fd(), 20, row, 1, 5, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(row, std::vector<std::int32_t>(20, 7));
}

TEST(Rowda, RowLongerThanTheRecordIsRefused) {
    TempDir dir;
    MincContext C;
    C.IORECL.IMLEN = 30;
    plat::ByteFile f = plat::ByteFile::create(dir.file("mask"));
    std::vector<std::int32_t> row(30, 1);
    int ierr = 0;
    // 30 flags plus the leading word make 31 words, more than the 30-word record holds.
    ROWDA(C, f.fd(), 30, row, 0, 1, ierr);
    EXPECT_EQ(ierr, minc_status::IO_FAIL);
}

TEST(Wrblk, WritesRecordAtItsOffsetAndReadsItBack) {
    TempDir dir;
    MincContext C;
    C.IORECL.ISLEN = 6;
    plat::ByteFile f = plat::ByteFile::create(dir.file("sub"));
    std::vector<float> a = {1, 2, 3, 4, 5, 6};
    std::vector<std::int32_t> codes = {-1, 0, 1, 2, 3, 4};
    int ierr = -9;
    // Record 3 of 6 words lies at byte (3 - 1) * 24 = 48, so the file ends at 72. Record 1,
    // written next, fills bytes 0..23.
    WRBLK(C, f.fd(), 3, 6, std::span<const float>(a), ierr);
    EXPECT_EQ(ierr, 0);
    WRBLK(C, f.fd(), 1, 6, std::span<const std::int32_t>(codes), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(plat::file_size(dir.file("sub")), 3 * 6 * 4);
    std::vector<float> b(6);
    RDBLK(C, f.fd(), 3, 6, std::span<float>(b), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(a, b);
    std::vector<std::int32_t> c(6);
    RDBLK(C, f.fd(), 1, 6, std::span<std::int32_t>(c), ierr);
    EXPECT_EQ(c, codes);
    // A record beyond the end cannot be read in full.
    RDBLK(C, f.fd(), 4, 6, std::span<float>(b), ierr);
    EXPECT_EQ(ierr, minc_status::IO_FAIL);
}

TEST(Rowio, AppendsRowsAndReportsAFailedWrite) {
    TempDir dir;
    plat::ByteFile f = plat::ByteFile::create(dir.file("spool"));
    std::vector<float> r1 = {1, 2, 3}, r2 = {4, 5, 6};
    int ierr = -9;
    ROWIO(f.fd(), 3, r1, ierr);
    EXPECT_EQ(ierr, 0);
    ROWIO(f.fd(), 3, r2, ierr);
    EXPECT_EQ(plat::file_size(dir.file("spool")), 24);
    plat::ByteFile ro = plat::ByteFile::open(dir.file("spool"), plat::Access::Read);
    // Writing through a read-only descriptor gives IO_FAIL.
    ROWIO(ro.fd(), 3, r1, ierr);
    EXPECT_EQ(ierr, minc_status::IO_FAIL);
}

TEST(Mskout, WritesWindowOfTheMaskAsReals) {
    TempDir dir;
    MincContext C;
    C.IORECL.IMLEN = 30;
    plat::ByteFile m = plat::ByteFile::create(dir.file("mask"));
    plat::ByteFile t = plat::ByteFile::create(dir.file("out"));
    int ierr = 0;
    for (int r = 1; r <= 4; ++r) {
        std::vector<std::int32_t> row = {r * 10 + 1, r * 10 + 2, r * 10 + 3, r * 10 + 4};
        ROWDA(C, m.fd(), 4, row, 0, r, ierr);
    }
    std::vector<std::int32_t> marr(4);
    std::vector<float> z(2);
    // The window starts at mask column 2, row 3 and covers 2 x 2 nodes. The integer flags come out
    // as floats: 32, 33 / 42, 43.
    MSKOUT(C, 2, 3, 0, 0.0f, m.fd(), marr, 4, 4, z, 2, 2, t.fd(), ierr);
    EXPECT_EQ(ierr, 0);
    const std::string bytes = testutil::read_file(dir.file("out"));
    ASSERT_EQ(bytes.size(), 16u);
    float v[4];
    std::memcpy(v, bytes.data(), 16);
    EXPECT_EQ(v[0], 32.0f);
    EXPECT_EQ(v[1], 33.0f);
    EXPECT_EQ(v[2], 42.0f);
    EXPECT_EQ(v[3], 43.0f);
    // A window that does not fit writes nothing.
    MSKOUT(C, 4, 1, 0, 0.0f, m.fd(), marr, 4, 4, z, 2, 2, t.fd(), ierr);
    EXPECT_EQ(testutil::read_file(dir.file("out")).size(), 16u);
}

}  // namespace
