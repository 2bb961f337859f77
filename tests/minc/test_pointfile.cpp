// The gridder's point file: a numbered name of its own taken past anything
// at the name, records the gridder's reader reads back, and removal by its
// owner and at the end of the run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "minc/context.hpp"
#include "minc/pointfile.hpp"
#include "minc/points.hpp"
#include "platform/file.hpp"
#include "platform/entry.hpp"
#include "minc/null_value.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;
using testutil::TempDir;

using minctest::N;  // null value of these cases

TEST(PointFile, NameOfItsOwnPastAnythingAtTheNumberedNames) {
    // What stands at tmpdat0000.tmp before the run; the user's file the
    // links point to is never written nor created.
    enum class At { Nothing, File, Link, DanglingLink, Folder };
    struct Case {
        const char* what;
        At at;
        const char* name;
    };
    const Case cases[] = {
        {"nothing", At::Nothing, "tmpdat0000.tmp"},
        {"a file", At::File, "tmpdat0001.tmp"},
        {"a link to a file", At::Link, "tmpdat0001.tmp"},
        {"a link to nothing", At::DanglingLink, "tmpdat0001.tmp"},
        {"a folder", At::Folder, "tmpdat0001.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string first = dir.file("tmpdat0000.tmp");
        testutil::write_file(dir.file("mine.txt"), "mine\n");
        switch (c.at) {
        case At::Nothing: break;
        case At::File: testutil::write_file(first, "also mine\n"); break;
        case At::Link: fs::create_symlink("mine.txt", first); break;
        case At::DanglingLink: fs::create_symlink("absent.txt", first); break;
        case At::Folder: fs::create_directory(first); break;
        }
        {
            MincPointFile p;
            ASSERT_TRUE(p.create(dir.file("tmpdat")));
            EXPECT_EQ(p.name(), dir.file(c.name));
            const float v[] = {1.0f};
            p.write(2.0f, 3.0f, v);
            ASSERT_TRUE(p.ok());
            EXPECT_EQ(testutil::read_file(p.name()).size(), 12u);
        }
        EXPECT_FALSE(fs::exists(dir.file(c.name)));
        EXPECT_EQ(testutil::read_file(dir.file("mine.txt")), "mine\n");
        EXPECT_FALSE(fs::exists(dir.file("absent.txt")));
        if (c.at == At::File) {
            EXPECT_EQ(testutil::read_file(first), "also mine\n");
        }
        if (c.at == At::Link || c.at == At::DanglingLink) {
            EXPECT_TRUE(fs::is_symlink(first));
        }
    }
}

TEST(PointFile, TwoOwnersInOneFolderTakeTwoNames) {
    TempDir dir;
    MincPointFile a, b;
    ASSERT_TRUE(a.create(dir.file("~tmpdat")));
    ASSERT_TRUE(b.create(dir.file("~tmpdat")));
    EXPECT_EQ(a.name(), dir.file("~tmpdat0000.tmp"));
    EXPECT_EQ(b.name(), dir.file("~tmpdat0001.tmp"));
    const float v[] = {3.5f};
    b.write(1.0f, 2.0f, v);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(testutil::read_file(a.name()).size(), 0u);
    EXPECT_EQ(testutil::read_file(b.name()).size(), 12u);
}

TEST(PointFile, RecordsReadBackByTheGriddersReader) {
    // x, y and two channels; the second channel of the middle record is the
    // null value, so the two channels give different ranges.
    TempDir dir;
    MincPointFile p;
    ASSERT_TRUE(p.create(dir.file("tmpdat")));
    const float a[] = {5.0f, 7.0f}, b[] = {6.0f, N}, c[] = {7.0f, 8.0f};
    p.write(1.0f, 2.0f, a);
    p.write(10.0f, 20.0f, b);
    p.write(3.0f, -4.0f, c);
    ASSERT_TRUE(p.ok());

    const std::string bytes = testutil::read_file(p.name());
    ASSERT_EQ(bytes.size(), 12u * sizeof(float));
    std::vector<float> raw(12);
    std::memcpy(raw.data(), bytes.data(), bytes.size());
    EXPECT_EQ(raw, (std::vector<float>{1, 2, 5, 7, 10, 20, 6, N, 3, -4, 7, 8}));

    struct Case {
        int channel;
        float xmin, xmax, ymin, ymax;
    };
    for (const Case& k : {Case{1, 1, 10, -4, 20}, Case{2, 1, 3, -4, 2}}) {
        SCOPED_TRACE(k.channel);
        MincContext C;
        C.GPARM.ROTANG = 0.0f;
        C.GPARM.XSCALE = C.GPARM.YSCALE = 1.0f;
        C.GPARM.DVAL = N;
        C.FMT.IZCHAN = k.channel;
        plat::ByteFile in = plat::ByteFile::open(p.name(), plat::Access::Read);
        ASSERT_TRUE(in.is_open());
        std::vector<float> za(2);
        float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        int ierr = 5;
        RNGDAT(C, in.fd(), -1, za, 2, 0, xmin, xmax, ymin, ymax, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(xmin, k.xmin);
        EXPECT_EQ(xmax, k.xmax);
        EXPECT_EQ(ymin, k.ymin);
        EXPECT_EQ(ymax, k.ymax);
    }
}

TEST(PointFile, RewrittenThroughItsHandleNeverThroughTheName) {
    TempDir dir;
    MincPointFile p;
    ASSERT_TRUE(p.create(dir.file("tmpdat")));
    const float v[] = {1.0f, 2.0f};
    p.write(0, 0, v);
    p.write(1, 1, v);
    ASSERT_TRUE(p.ok());
    // A second set of points replaces the first in the file held.
    ASSERT_TRUE(p.rewrite());
    p.write(5, 5, v);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(testutil::read_file(p.name()).size(), 16u);
    // A link put at the name since is never opened: the points go to the
    // file held, and the file the link leads to stays as it was.
    testutil::write_file(dir.file("mine.txt"), "mine\n");
    fs::remove(p.name());
    fs::create_symlink("mine.txt", p.name());
    ASSERT_TRUE(p.rewrite());
    p.write(5, 5, v);
    p.write(6, 6, v);
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(plat::handle_size(p.handle()), 32);
    EXPECT_EQ(testutil::read_file(dir.file("mine.txt")), "mine\n");
    fs::remove(p.name());
}

TEST(PointFile, FailuresReported) {
    TempDir dir;
    MincPointFile bad;
    EXPECT_FALSE(bad.create(dir.file("no/dir/tmpdat")));
    EXPECT_EQ(bad.name(), "");
    EXPECT_FALSE(bad.rewrite());
    // A full disk: a write past the limit is reported by ok().
    const int lost = testutil::with_file_size_limit(1000, [&] {
        MincPointFile full;
        if (!full.create(dir.file("tmpdat"))) return 2;
        const float v[] = {1.0f, 2.0f, 3.0f};
        for (int i = 0; i < 200; ++i) full.write(0, 0, v);
        return full.ok() ? 1 : 0;
    });
    EXPECT_EQ(lost, 0);
}

TEST(PointFile, RemovedByItsOwner) {
    TempDir dir;
    std::string name;
    {
        MincPointFile p;
        ASSERT_TRUE(p.create(dir.file("tmpdat")));
        name = p.name();
        EXPECT_TRUE(fs::exists(name));
    }
    EXPECT_FALSE(fs::exists(name));
    MincPointFile q;
    ASSERT_TRUE(q.create(dir.file("tmpdat")));
    name = q.name();
    q.remove();
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(q.name(), "");
}

TEST(PointFile, RemovedAtEveryEndOfTheRun) {
    // A run ended deep inside (plat::fail) unwinds to its entry, which
    // returns the status: the point file's owner removes it on the way.
    TempDir dir;
    std::string name;
    const int status = plat::run_guarded(
        [&] {
            MincPointFile p;
            if (!p.create(dir.file("tmpdat"))) return;
            name = p.name();
            plat::fail(" ended");
        });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(name, dir.file("tmpdat0000.tmp"));
    EXPECT_FALSE(fs::exists(name));
}

}  // namespace
