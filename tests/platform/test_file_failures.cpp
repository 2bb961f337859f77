// The record of the last failed file call: each real failure is noted with
// the name the file's owner gave it, a handle's number taken by another
// file never names that file, and a checked close that fails is noted while
// a file let go without a check notes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/file_hooks.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace file_failures {

using plat::ByteFile;
using plat::IoCall;

// A folder with a file of four bytes.
struct Files {
    testutil::TempDir dir;
    std::string four = dir.file("four.dat");
    Files() { testutil::write_file(four, "abcd"); }
};

// Whether fd is an open handle.
bool is_open_handle(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(HandleFailures, ARealFailureIsNotedWithTheNameItsOwnerGave) {
    Files f;
    const std::string folder = f.dir.path().string();
    struct Case {
        const char* what;
        IoCall call;
        std::string name;  // noted
        int error;         // 0: a transfer that stopped short
        std::function<bool()> fails;  // makes the call; false when it failed
    };
    const Case cases[] = {
        {"seek before the start", IoCall::Seek, f.four, EINVAL,
         [&] { return ByteFile::open(f.four, plat::Access::Read).seek(-4) >= 0; }},
        {"seek in a pipe given a name", IoCall::Seek, "the pipe", ESPIPE,
         [&] {
             int ends[2];
             if (::pipe(ends) != 0) return true;
             ByteFile in(ends[0], "the pipe"), out(ends[1]);
             return in.seek(0) >= 0;
         }},
        {"read of a folder given a name", IoCall::Read, "the folder", EISDIR,
         [&] {
             ByteFile d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "the folder");
             char b[4];
             return d.read(b, sizeof b) >= 0;
         }},
        {"positioned read of a folder", IoCall::Read, "the folder", EISDIR,
         [&] {
             ByteFile d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "the folder");
             char b[4];
             return d.read_at(0, b, sizeof b);
         }},
        {"write to a file opened for reading", IoCall::Write, f.four, EBADF,
         [&] { return ByteFile::open(f.four, plat::Access::Read).write_all("x", 1); }},
        {"positioned write to a file opened for reading", IoCall::Write, f.four, EBADF,
         [&] { return ByteFile::open(f.four, plat::Access::Read).write_at(2, "x", 1); }},
        {"read that meets the end", IoCall::Read, f.four, 0,
         [&] {
             char b[8];
             return ByteFile::open(f.four, plat::Access::Read).read_exact(b, sizeof b);
         }},
        {"positioned read that meets the end", IoCall::Read, f.four, 0,
         [&] {
             char b[4];
             return ByteFile::open(f.four, plat::Access::Read).read_at(2, b, sizeof b);
         }},
        {"rename into a folder that does not exist", IoCall::Rename, f.dir.file("none/four.dat"), ENOENT,
         [&] { return plat::rename_file(f.four, f.dir.file("none/four.dat")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = plat::last_handle_failure().count;
        EXPECT_FALSE(c.fails());
        const plat::HandleFailure& r = plat::last_handle_failure();
        EXPECT_EQ(r.count, before + 1);
        EXPECT_EQ(r.call, c.call);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.error, c.error);
    }
    // Reading up to the end, as read_handle may, is no failure.
    const std::uint64_t before = plat::last_handle_failure().count;
    char b[8];
    EXPECT_EQ(ByteFile::open(f.four, plat::Access::Read).read(b, sizeof b), 4);
    EXPECT_EQ(plat::last_handle_failure().count, before);
}

TEST(HandleFailures, AHandlesNumberTakenByAnotherFileNeverNamesIt) {
    Files f;
    const std::string other = f.dir.file("other.dat");
    testutil::write_file(other, "ef");
    struct Case {
        const char* what;
        std::function<void(ByteFile&)> let_go;  // how the named file's handle is closed
    };
    const Case cases[] = {
        {"closed by its owner", [](ByteFile& named) { EXPECT_TRUE(named.close()); }},
        {"closed behind its owner's back", [](ByteFile& named) { ::close(named.release()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteFile named = ByteFile::open(f.four, plat::Access::Read);
        ASSERT_TRUE(named.is_open());
        const int number = named.fd();
        c.let_go(named);
        // The lowest free number: the one just given up.
        ByteFile unnamed(plat::open_handle(other, plat::Access::Read));
        ASSERT_EQ(unnamed.fd(), number);
        EXPECT_LT(unnamed.seek(-1), 0);
        EXPECT_EQ(plat::last_handle_failure().name, "");
        EXPECT_EQ(plat::last_handle_failure().error, EINVAL);
    }
}

// Every close that the hook is asked about fails.
bool every_close_fails(IoCall call, int) { return call == IoCall::Close; }

TEST(HandleFailures, AFailedCloseIsNotedWhereItIsChecked) {
    Files f;
    const seams::IoFaultForTesting fault(every_close_fails);
    struct Case {
        const char* what;
        bool checked;
        std::function<bool(ByteFile&)> close;  // false when the close failed
    };
    const Case cases[] = {
        {"a file's own close", true, [](ByteFile& b) { return b.close(); }},
        {"a close by handle", true, [](ByteFile& b) { return plat::close_handle(b.release()); }},
        {"a file let go", false, [](ByteFile& b) { b.discard(); return true; }},
        {"a file that ends", false, [](ByteFile& b) { b = ByteFile(); return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteFile b = ByteFile::open(f.four, plat::Access::Read);
        const int number = b.fd();
        ASSERT_GE(number, 0);
        const std::uint64_t before = plat::last_handle_failure().count;
        EXPECT_EQ(c.close(b), !c.checked);
        // The handle is closed all the same.
        EXPECT_FALSE(is_open_handle(number));
        const plat::HandleFailure& r = plat::last_handle_failure();
        EXPECT_EQ(r.count, before + (c.checked ? 1 : 0));
        if (!c.checked) continue;
        EXPECT_EQ(r.call, IoCall::Close);
        EXPECT_EQ(r.name, f.four);
        EXPECT_EQ(r.error, EIO);
    }
}

}  // namespace file_failures
