#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/textfile.hpp"
#include "testutil.hpp"

using namespace plat;

TEST(TextReader, AcceptsLfCrLfAndLastLineWithoutEnd) {
    testutil::TempDir d;
    const std::string p = d.file("t.txt");
    testutil::write_file(p, "one\r\ntwo\n\nthree");
    TextReader r(p);
    ASSERT_TRUE(r.is_open());
    std::string line;
    const char* expected[] = {"one", "two", "", "three"};
    for (const char* e : expected) {
        ASSERT_EQ(r.read_line(line), LineResult::Ok);
        EXPECT_EQ(line, e);
    }
    EXPECT_EQ(r.read_line(line), LineResult::Eof);
    EXPECT_EQ(r.line_number(), 4);
    ASSERT_TRUE(r.rewind());
    ASSERT_EQ(r.read_line(line), LineResult::Ok);
    EXPECT_EQ(line, "one");
}

TEST(TextWriter, LineEndsAndFailedWriteReported) {
    testutil::TempDir d;
    const std::string p = d.file("w.txt");
    {
        TextWriter w(p);
        w.write_line("a");
        w.use_crlf(true);
        w.write_line("b");
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(testutil::read_file(p), "a\nb\r\n");
    // A full disk: the close reports the loss and nothing of the file stays.
    const int rc = testutil::with_file_size_limit(4096, [&] {
        TextWriter w(d.file("full.txt"));
        w.write_line(std::string(100000, 'x'));
        return w.close() ? 0 : 1;
    });
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(plat::file_exists(d.file("full.txt")));
    TextWriter bad(d.file("no/such/dir/x"));
    EXPECT_FALSE(bad.is_open());
    EXPECT_FALSE(bad.close());
}

TEST(TextWriter, WholeFileOfLines) {
    testutil::TempDir d;
    const std::string p = d.file("lines.txt");
    testutil::write_file(p, "old content that is longer");
    EXPECT_TRUE(write_text_file(p, {"Station,X,Y,Z", "", "  1.0"}));
    EXPECT_EQ(testutil::read_file(p), "Station,X,Y,Z\n\n  1.0\n");
    EXPECT_TRUE(write_text_file(p, {}));
    EXPECT_EQ(testutil::read_file(p), "");
    EXPECT_FALSE(write_text_file(d.file("no/such/dir/x"), {"a"}));
}

TEST(ByteFile, ShortReadsAndExclusiveCreate) {
    testutil::TempDir d;
    const std::string p = d.file("b.bin");
    {
        auto f = ByteFile::create(p);
        ASSERT_TRUE(f.is_open());
        ASSERT_TRUE(f.write_all("abcdef", 6));
        EXPECT_EQ(f.size(), 6);
        EXPECT_EQ(f.seek(2), 2);
        char buf[8] = {};
        EXPECT_TRUE(f.read_exact(buf, 3));
        EXPECT_EQ(std::string(buf, 3), "cde");
        EXPECT_FALSE(f.read_exact(buf, 3));  // only one byte left
        EXPECT_EQ(f.seek(-1, Whence::Current), 5);
    }
    EXPECT_FALSE(ByteFile::create_exclusive(p).is_open());
    EXPECT_TRUE(ByteFile::create_exclusive(d.file("c.bin")).is_open());
    EXPECT_FALSE(ByteFile::open(d.file("missing"), Access::Read).is_open());
    EXPECT_FALSE(ByteFile::open(d.path().string(), Access::Read).is_open());  // a directory
    EXPECT_TRUE(delete_file(p));
    EXPECT_FALSE(file_exists(p));
}

TEST(Paths, BothSeparators) {
    struct Case { const char* in; const char* dir; const char* base; };
    const Case cases[] = {
        {"a/b/c.grd", "a/b/", "c.grd"},
        {"a\\b\\c.grd", "a\\b\\", "c.grd"},
        {"dir.x/name", "dir.x/", "name"},
        {"plain", "", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dir_part(c.in), c.dir) << c.in;
        EXPECT_EQ(base_part(c.in), c.base) << c.in;
    }
}

TEST(Slots, ClaimAndRelease) {
    EXPECT_FALSE(slot_in_use(100));
    claim_slot(100);
    EXPECT_TRUE(slot_in_use(100));
    release_slot(100);
    EXPECT_FALSE(slot_in_use(100));
}
