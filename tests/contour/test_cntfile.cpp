// The contour file's records byte for byte, the reader's checks and the
// byte-stream routines' failure statuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contour/cntfile.hpp"
#include "platform/file.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

// Bytes written as hexadecimal pairs; blanks between them are ignored.
std::string hex(const std::string& text) {
    std::string out;
    // Blanks are removed before the digits are paired, so a pair may straddle a blank. A lone
    // trailing digit is dropped.
    std::string digits;
    for (char c : text)
        if (c != ' ') digits.push_back(c);
    for (std::size_t k = 0; k + 1 < digits.size(); k += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return out;
}

const std::string kBlanks10 = "20202020202020202020";
// A record is a 4-byte length frame, that many bytes, then the same frame again. Here 0x16 frames
// 22 bytes (three zero words and ten blanks), giving 30 bytes in all.
const std::string kHeaderRecord = "16000000 00000000 00000000 00000000" + kBlanks10 + "16000000";
// The end record differs from the header only in its second word, -1, which read returns as
// end[1].
const std::string kEndRecord = "16000000 00000000 FFFFFFFF 00000000" + kBlanks10 + "16000000";
// 0, 10, -2.5, 4 as little-endian float32.
const std::string kBoundsRecord = "10000000 00000000 00002041 000020C0 00008040 10000000";

// Runs BODY on a fresh file, expects a zero status, and closes the file before reading its bytes
// back.
template <typename F>
std::string written(F body) {
    TempDir dir;
    const std::string path = dir.file("c.cnt");
    plat::ByteFile f = plat::ByteFile::create(path);
    EXPECT_TRUE(f.is_open());
    int ierr = 0;
    body(f.fd(), ierr);
    EXPECT_EQ(ierr, 0);
    f.close();
    return testutil::read_file(path);
}

TEST(ContourFile, NoLevelsGiveHeaderBoundsAndEndIn84Bytes) {
    const std::string bytes = written([](int fd, int& ierr) {
        cntfile::write_header(fd, ierr);
        cntfile::write_bounds(fd, 0.0f, 10.0f, -2.5f, 4.0f, ierr);
        cntfile::write_end(fd, ierr);
    });
    EXPECT_EQ(bytes.size(), 84u);
    EXPECT_EQ(bytes, hex(kHeaderRecord + kBoundsRecord + kEndRecord));
}

TEST(ContourFile, LineRecordsByteForByte) {
    const std::vector<float> x = {1.0f, 2.0f}, y = {-1.0f, 0.5f}, w = {0.25f, 0.25f};
    const std::string bytes = written([&](int fd, int& ierr) { cntfile::write_line(fd, 3, "  100.0000", x, y, w, ierr); });
    // Label: pieces 3, 2 points, length 10, "  100.0000"; then 24 bytes of points.
    const std::string label = "16000000 03000000 02000000 0A000000 2020313030 2E30303030 16000000";
    // Each point's x, y and w are interleaved: 1, -1, 0.25, then 2, 0.5, 0.25. The frame 24 is 2
    // points × 3 floats × 4 bytes.
    const std::string points = "18000000 0000803F 000080BF 0000803E 00000040 0000003F 0000803E 18000000";
    EXPECT_EQ(bytes, hex(label + points));
}

TEST(ContourFile, LabelLengthIsItsLastNonBlankAndLabelsAreCutOrPadded) {
    struct Case {
        std::string label;
        std::int32_t length;
        std::string stored;
    };
    // The stored label is always ten characters. Its length counts only up to the last non-blank,
    // so the trailing blank of the first case gives 9.
    const Case cases[] = {
        {"   5.0000 ", 9, "   5.0000 "},
        {"abc", 3, "abc       "},
        {"-1.2346E+4extra", 10, "-1.2346E+4"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("c.cnt");
        {
            plat::ByteFile f = plat::ByteFile::create(path);
            int ierr = 0;
            const std::vector<float> v = {1.0f};
            cntfile::write_header(f.fd(), ierr);
            cntfile::write_bounds(f.fd(), 0, 1, 0, 1, ierr);
            cntfile::write_line(f.fd(), 0, c.label, v, v, v, ierr);
            cntfile::write_end(f.fd(), ierr);
            EXPECT_EQ(ierr, 0);
        }
        cntfile::Contents got;
        ASSERT_EQ(cntfile::read(path, got), cntfile::kReadOk) << c.label;
        ASSERT_EQ(got.lines.size(), 1u);
        EXPECT_EQ(got.lines[0].label_length, c.length) << c.label;
        EXPECT_EQ(got.lines[0].label, c.stored);
    }
}

TEST(ContourFile, BlankLabelOrUnequalArraysWriteNothing) {
    const std::vector<float> two = {1.0f, 2.0f}, one = {1.0f};
    TempDir dir;
    const std::string path = dir.file("c.cnt");
    plat::ByteFile f = plat::ByteFile::create(path);
    int ierr = 0;
    // An all-blank label is skipped with status 0, and arrays of unequal length set -1; neither
    // writes a byte.
    cntfile::write_line(f.fd(), 1, "          ", two, two, two, ierr);
    EXPECT_EQ(ierr, 0);
    cntfile::write_line(f.fd(), 1, "       1.0", two, one, two, ierr);
    EXPECT_EQ(ierr, -1);
    f.close();
    EXPECT_EQ(testutil::read_file(path).size(), 0u);
}

TEST(ContourFile, ReadBackLinesInOrder) {
    TempDir dir;
    const std::string path = dir.file("c.cnt");
    {
        plat::ByteFile f = plat::ByteFile::create(path);
        int ierr = 0;
        cntfile::write_header(f.fd(), ierr);
        cntfile::write_bounds(f.fd(), 1.5f, 9.5f, -3.0f, 7.0f, ierr);
        const std::vector<float> x1 = {1, 2, 3}, y1 = {4, 5, 6}, w1 = {7, 8, 9};
        const std::vector<float> x2 = {-1}, y2 = {-2}, w2 = {-3};
        cntfile::write_line(f.fd(), 0, "    5.0000", x1, y1, w1, ierr);
        cntfile::write_line(f.fd(), 12, "  500.0000", x2, y2, w2, ierr);
        cntfile::write_end(f.fd(), ierr);
        EXPECT_EQ(ierr, 0);
    }
    cntfile::Contents got;
    ASSERT_EQ(cntfile::read(path, got), cntfile::kReadOk);
    EXPECT_TRUE(got.have_header && got.have_bounds && got.have_end);
    EXPECT_EQ(got.bounds[0], 1.5f);
    EXPECT_EQ(got.bounds[3], 7.0f);
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[0].pieces, 0);
    EXPECT_EQ(got.lines[0].x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(got.lines[0].w, (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(got.lines[1].pieces, 12);
    EXPECT_EQ(got.lines[1].label, "  500.0000");
    EXPECT_EQ(got.lines[1].y, (std::vector<float>{-2}));
    EXPECT_EQ(got.end[1], -1);
}

TEST(ContourFile, ReaderRefusesDamagedFiles) {
    const std::vector<float> v = {1.0f, 2.0f};
    const std::string good = written([&](int fd, int& ierr) {
        cntfile::write_header(fd, ierr);
        cntfile::write_bounds(fd, 0, 1, 0, 1, ierr);
        cntfile::write_line(fd, 0, "       1.0", v, v, v, ierr);
        cntfile::write_end(fd, ierr);
    });
    TempDir dir;
    const std::string path = dir.file("bad.cnt");
    // Every cut short of the whole file is refused; a cut between records
    // says that the end record is missing, except after a label record,
    // whose points record must follow.
    for (std::size_t n = 0; n < good.size(); ++n) {
        testutil::write_file(path, good.substr(0, n));
        cntfile::Contents got;
        const int st = cntfile::read(path, got);
        // Offsets 30 and 54 follow the header and bounds records. The label record ends at 84 and
        // its 32-byte points record at 116, so a cut at 84 counts as truncated, not as a missing
        // end.
        const bool boundary = n == 0 || n == 30 || n == 54 || n == 116;
        EXPECT_EQ(st, boundary ? cntfile::kNoEnd : cntfile::kTruncated) << "cut at " << n;
    }
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    std::string bad_tail = good;
    // Byte 29 is the last of the header's closing frame, so that frame no longer equals 0x16.
    bad_tail[29] = 0x17;  // header's closing frame differs from its opening one
    std::string bad_count = good;
    // The label record starts at 54. After its frame and piece count, byte 62 is the low byte of
    // the point count.
    bad_count[54 + 8] = 0x03;  // label announces 3 points, the record holds 2
    const Case cases[] = {
        {"frames disagree", bad_tail, cntfile::kBadRecord},
        {"point count does not fit", bad_count, cntfile::kBadRecord},
        {"bytes after the end record", good + "x", cntfile::kTrailing},
        {"bounds record where the header belongs", good.substr(30), cntfile::kBadRecord},
    };
    for (const Case& c : cases) {
        testutil::write_file(path, c.bytes);
        cntfile::Contents got;
        EXPECT_EQ(cntfile::read(path, got), c.status) << c.what;
    }
    cntfile::Contents got;
    EXPECT_EQ(cntfile::read(dir.file("missing.cnt"), got), cntfile::kCannotOpen);
}

TEST(ByteStream, FailedTransfersSetTheStatusAndKeepValues) {
    TempDir dir;
    const std::string path = dir.file("four.bin");
    // Five bytes: one whole 4-byte word and one byte over.
    testutil::write_file(path, hex("01020304 FF"));
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    int ierr = 0;
    std::int32_t i = 0;
    BREAD4(f.fd(), i, ierr);
    EXPECT_EQ(ierr, 0);
    // Bytes 01 02 03 04 read little-endian give 0x04030201.
    EXPECT_EQ(i, 0x04030201);
    float r = 7.0f;
    BREADR4(f.fd(), r, ierr);  // one byte left
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(r, 7.0f);
    // A handle opened for reading refuses writes; the status stays set.
    BWRITE4(f.fd(), 1, ierr);
    EXPECT_EQ(ierr, -1);
    // werr starts at 0, so each later write shows its own failure; ierr, already -1, could not
    // show this.
    int werr = 0;
    BWRITER4(f.fd(), 1.0f, werr);
    EXPECT_EQ(werr, -1);
    werr = 0;
    cntfile::write_end(f.fd(), werr);
    EXPECT_EQ(werr, -1);
}

TEST(ByteStream, FullDiskIsReported) {
    testutil::TempDir dir;
    plat::ByteFile f = plat::ByteFile::create(dir.file("full.cnt"));
    ASSERT_TRUE(f.is_open());
    // The header is longer than the file may grow.
    const int ierr = testutil::with_file_size_limit(16, [&] {
        int status = 0;
        cntfile::write_header(f.fd(), status);
        // The status is negated, so a write failure of -1 comes back as 1.
        return -status;
    });
    EXPECT_EQ(ierr, 1);
}

TEST(ByteStream, TextsArePaddedOrCutToTheirCount) {
    const std::string bytes = written([](int fd, int& ierr) {
        BWRITEN(fd, "ab", 4, ierr);
        BWRITEN(fd, "cdefg", 3, ierr);
        BWRITER4(fd, -2.5f, ierr);
    });
    // BWRITEN writes no frame. "ab" is padded to four with blanks and "cdefg" is cut to three,
    // then -2.5 follows as bare bytes.
    EXPECT_EQ(bytes, std::string("ab  cde") + hex("000020C0"));
}

}  // namespace
