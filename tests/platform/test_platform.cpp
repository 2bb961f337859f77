#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/textfile.hpp"
#include "testing/seams.hpp"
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

// Lines as the reader must give them: cut at LF, one CR before it (or at
// the very end) removed, a last line without LF kept, nothing after a final LF.
std::vector<std::string> expected_lines(const std::string& text) {
    std::vector<std::string> v;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string l = text.substr(from, end - from);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
        from = end + 1;
    }
    return v;
}

TEST(TextReader, LinesAcrossReadAheadBoundaries) {
    testutil::TempDir d;
    const std::string p = d.file("t.txt");
    // Line lengths around the 64 KiB read-ahead and its multiples, CR LF
    // pairs split by a boundary, NULs and lone CRs inside lines.
    std::string big;
    for (int k = 0; k < 3; ++k) {
        big += std::string(65535, 'a') + "\r\n";
        big += std::string(65534 - 3, 'b') + "\r\n";
    }
    big += std::string(200000, 'c') + "\n" + std::string(1, '\0') + "x\ry\r\n\n\r\n";
    const std::string texts[] = {"",  "\n", "\r\n", "a", "a\n", "a\r", "a\r\n\r", "\n\nlast", big,
                                 big + "tail without end", big + "\r"};
    for (const std::string& text : texts) {
        testutil::write_file(p, text);
        const std::vector<std::string> want = expected_lines(text);
        TextReader r(p);
        ASSERT_TRUE(r.is_open());
        std::string line;
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(r.read_line(line), LineResult::Ok) << "line " << i + 1 << " of a text of " << text.size();
            ASSERT_EQ(line, want[i]) << "line " << i + 1 << " of a text of " << text.size();
            EXPECT_EQ(r.line_number(), static_cast<long>(i + 1));
        }
        EXPECT_EQ(r.read_line(line), LineResult::Eof);
        EXPECT_EQ(r.read_line(line), LineResult::Eof);
        EXPECT_EQ(r.line_number(), static_cast<long>(want.size()));
        // Rewinding in the middle starts from the first line again.
        if (want.size() > 2) {
            ASSERT_TRUE(r.rewind());
            ASSERT_EQ(r.read_line(line), LineResult::Ok);
            ASSERT_EQ(r.read_line(line), LineResult::Ok);
            ASSERT_TRUE(r.rewind());
            ASSERT_EQ(r.read_line(line), LineResult::Ok);
            EXPECT_EQ(line, want[0]);
            EXPECT_EQ(r.line_number(), 1);
        }
    }
}

TEST(TextReader, MovedReaderContinuesAndReadErrorIsReported) {
    testutil::TempDir d;
    const std::string p = d.file("m.txt");
    testutil::write_file(p, "1\n2\n3\n");
    TextReader a(p);
    std::string line;
    ASSERT_EQ(a.read_line(line), LineResult::Ok);
    TextReader b(std::move(a));
    ASSERT_EQ(b.read_line(line), LineResult::Ok);
    EXPECT_EQ(line, "2");
    EXPECT_EQ(b.line_number(), 2);
    TextReader c;
    c = std::move(b);
    ASSERT_EQ(c.read_line(line), LineResult::Ok);
    EXPECT_EQ(line, "3");
    EXPECT_EQ(c.read_line(line), LineResult::Eof);
    EXPECT_EQ(a.read_line(line), LineResult::Error);
    // A directory opens but cannot be read.
    TextReader dir(d.path().string());
    if (dir.is_open()) {
        EXPECT_EQ(dir.read_line(line), LineResult::Error);
    }
    TextReader none(d.file("missing"));
    EXPECT_FALSE(none.is_open());
    EXPECT_EQ(none.read_line(line), LineResult::Error);
}

// The refill of a TextReader that is to fail (1 the first), and the count so far.
int g_refill_to_fail = 0, g_refills = 0;
bool refill_fails(IoCall call, int) { return call == IoCall::Read && ++g_refills == g_refill_to_fail; }

// A failed read names the line it came in: one of which bytes had come, or
// the first; where it came at a line's start after line N (the file's end
// among such places), no line past N is named.
TEST(TextReader, AFailedReadNamesTheLineItCameIn) {
    testutil::TempDir d;
    const std::string p = d.file("t.txt");
    const std::string block(65535, 'a');  // with its LF, one whole read-ahead
    struct Case {
        const char* what;
        std::string text;
        int refill;  // the refill that fails
        long lines_read;
        const char* said;
    } cases[] = {
        {"the first read", "one\ntwo\n", 1, 0, "read error at line 1"},
        {"the first read of an empty file", "", 1, 0, "read error at line 1"},
        {"where the file's end is found", "one\ntwo\n", 2, 2, "read error after line 2"},
        {"within a line", std::string(70000, 'b') + "\n", 2, 0, "read error at line 1"},
        {"within a later line", "one\n" + std::string(70000, 'b') + "\n", 2, 1, "read error at line 2"},
        {"where a line begins", block + "\nnext\n", 2, 1, "read error after line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(p, c.text);
        g_refill_to_fail = c.refill;
        g_refills = 0;
        const seams::IoFaultForTesting fault(refill_fails);
        TextReader r(p);
        ASSERT_TRUE(r.is_open());
        std::string line;
        LineResult got;
        while ((got = r.read_line(line)) == LineResult::Ok) {}
        EXPECT_EQ(got, LineResult::Error);
        EXPECT_EQ(r.line_number(), c.lines_read);
        EXPECT_EQ(r.read_error(), p + ": " + c.said);
    }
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
    EXPECT_NE(plat::file_at(d.file("full.txt")), plat::Look::Yes);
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
    EXPECT_NE(file_at(p), Look::Yes);
}

TEST(ByteFile, WhichInputsCanBeReadMoreThanOnce) {
    // A plain file can be opened again and rewound; a pipe, a FIFO or a
    // socket hands its bytes over once, also through a link. A name that
    // cannot be looked at is the reader's to refuse.
    testutil::TempDir d;
    testutil::write_file(d.file("plain.txt"), "x\n");
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("plain.txt", d.file("to_plain"));
    std::filesystem::create_symlink("fifo", d.file("to_fifo"));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const std::string sock_name = d.file("sock");
    const bool bound = sock_name.size() < sizeof addr.sun_path &&
                       (std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_name.c_str()),
                        ::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0);
    struct Case { std::string name; bool again; } cases[] = {
        {d.file("plain.txt"), true},
        {d.file("to_plain"), true},
        {d.path().string(), true},
        {d.file("missing"), true},
        {"", true},
        {d.file("fifo"), false},
        {d.file("to_fifo"), false},
        {"/proc/self/fd/" + std::to_string(pipe_ends[0]), false},
    };
    for (const Case& c : cases) EXPECT_EQ(readable_more_than_once(c.name), c.again) << c.name;
    if (bound) {
        EXPECT_FALSE(readable_more_than_once(sock_name));
    }
    // A device that seeks gives its bytes again.
    struct stat st {};
    if (::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode)) {
        EXPECT_TRUE(readable_more_than_once("/dev/null"));
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::close(sock);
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
