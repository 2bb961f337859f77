// Scratch-file names and the scratch slots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/scratch.hpp"
#include "platform/entry.hpp"
#include "testutil.hpp"

namespace {

using testutil::TempDir;

TEST(Scrname, BlankNameInEmptyDirectoryGivesScratch0000) {
    TempDir dir;
    testutil::ChangeDir cd(dir.path());
    std::string name = "   ";
    int n = -1;
    plat::ScratchStatus ierr = plat::ScratchStatus::BadSlot;
    plat::WorkFile f;
    SCRNAME(name, n, ierr, &f);
    EXPECT_EQ(ierr, plat::ScratchStatus::Ok);
    EXPECT_EQ(name, "~scratch0000.tmp");
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.name(), name);
    // Its owner removes it.
    f.remove();
    EXPECT_NE(plat::file_at(name), plat::Look::Yes);
}

TEST(Scrname, SkipsNamesThatExistAndReservesTheFirstFree) {
    TempDir dir;
    const std::string base = (dir.path() / "~mincgr").string();
    testutil::write_file(base + "0000.tmp", "x");
    testutil::write_file(base + "0001.tmp", "y");
    std::string name = base;
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(name, n, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::Ok);
    EXPECT_EQ(name, base + "0002.tmp");
    EXPECT_EQ(n, static_cast<int>(base.size()) + 8);
    // Without a handle the name stays reserved by an empty file.
    EXPECT_EQ(plat::file_size(name), 0);
    // The next call cannot take the same name.
    std::string again = base;
    SCRNAME(again, n, ierr);
    EXPECT_EQ(again, base + "0003.tmp");
}

TEST(Scrname, AllNumbersTakenGivesAllTaken) {
    TempDir dir;
    const std::string base = (dir.path() / "full").string();
    for (int k = 0; k <= 256; ++k) {
        char num[16];
        std::snprintf(num, sizeof num, "%04d.tmp", k);
        testutil::write_file(base + num, "");
    }
    std::string name = base;
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(name, n, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::AllTaken);
    EXPECT_EQ(n, static_cast<int>(base.size()));
    EXPECT_EQ(name, base + "0256.tmp");
}

TEST(Scrname, MissingDirectoryIsAFailureNotALoop) {
    TempDir dir;
    std::string name = (dir.path() / "no_such_dir" / "~mincgr").string();
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(name, n, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::CannotCreate);
}

TEST(Scrname, RunsSideBySideNeverFindNoName) {
    // Runs in one folder take and give up names of one base at once. A
    // create refused because the name exists goes on to the next number
    // even when the holder has deleted the name by the time it is looked
    // at: no run may report that no name can be made.
    TempDir dir;
    const std::string base = dir.file("~race");
    constexpr int RUNS = 8;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    std::vector<pid_t> children;
    for (int r = 0; r < RUNS; ++r) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            while (code == 0 && std::chrono::steady_clock::now() < until) {
                for (int k = 0; k < 200; ++k) {
                    std::string name = base;
                    int n = 0;
                    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
                    plat::WorkFile f;
                    SCRNAME(name, n, ierr, &f);
                    if (ierr != plat::ScratchStatus::Ok) {
                        code = ierr == plat::ScratchStatus::CannotCreate ? 2 : 3;
                        break;
                    }
                    f.remove();
                }
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    int failed = 0;
    const auto deadline = std::chrono::steady_clock::now() + testutil::kChildLimit;
    for (pid_t pid : children)
        if (testutil::wait_child_until(pid, deadline).exit_status() != 0) ++failed;
    EXPECT_EQ(failed, 0) << "runs that found no name to take";
}

TEST(ScratchSlots, OpenCloseAndDelete) {
    TempDir dir;
    std::vector<int> iunit(3, 0);
    std::string name = (dir.path() / "scr").string();
    plat::ScratchStatus ierr = plat::ScratchStatus::BadSlot;
    SCROPEN(3, iunit, 2, name, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::Ok);
    EXPECT_GE(iunit[1], 100);
    EXPECT_EQ(name, (dir.path() / "scr0000.tmp").string());
    EXPECT_EQ(plat::file_at(name), plat::Look::Yes);
    EXPECT_GE(scratch_handle(iunit[1]), 0);
    // Out-of-range slots: BadSlot for the open, nothing for the close.
    std::string other = "x";
    SCROPEN(3, iunit, 0, other, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::BadSlot);
    SCROPEN(3, iunit, 4, other, ierr);
    EXPECT_EQ(ierr, plat::ScratchStatus::BadSlot);
    SCRCLOSE(3, iunit, 0);
    SCRCLOSE(3, iunit, 4);
    EXPECT_EQ(plat::file_at(name), plat::Look::Yes);
    SCRCLOSEALL(3, iunit);
    EXPECT_EQ(iunit[1], 0);
    EXPECT_NE(plat::file_at(name), plat::Look::Yes);
}

TEST(WorkFile, ReservedRestartedThroughItsHandleAndRemovedOnlyWhileHeld) {
    TempDir dir;
    const std::string base = dir.file("~work");
    testutil::write_file(base + "0000.tmp", "user");
    plat::WorkFile w;
    ASSERT_EQ(w.reserve(base), plat::ScratchStatus::Ok);
    EXPECT_TRUE(w.held());
    EXPECT_EQ(w.name(), base + "0001.tmp");
    ASSERT_TRUE(w.file().is_open());
    ASSERT_TRUE(w.file().write_all("abc", 3));
    // Emptied and written again from its start, through its handle.
    ASSERT_TRUE(w.restart());
    ASSERT_TRUE(w.file().write_all("de", 2));
    EXPECT_EQ(testutil::read_file(w.name()), "de");
    // A symbolic link put at the name since is never opened: the file held
    // is emptied, the link's target stays as it was.
    const std::string name = w.name();
    std::filesystem::remove(name);
    std::filesystem::create_symlink(base + "0000.tmp", name);
    ASSERT_TRUE(w.restart());
    ASSERT_TRUE(w.file().write_all("fgh", 3));
    EXPECT_EQ(w.file().size(), 3);
    EXPECT_EQ(testutil::read_file(base + "0000.tmp"), "user");
    std::filesystem::remove(name);
    testutil::write_file(name, "");
    // Without a file open there is nothing to restart.
    w.file().close();
    EXPECT_FALSE(w.restart());
    // The owner removes the name it holds, once: a file made at the name
    // after that is someone else's and is left alone.
    w.remove();
    EXPECT_FALSE(w.held());
    EXPECT_NE(plat::file_at(name), plat::Look::Yes);
    testutil::write_file(name, "later");
    w.remove();
    EXPECT_EQ(testutil::read_file(name), "later");
    // Moved, the file goes with its new owner; the one it left holds none.
    plat::WorkFile a;
    ASSERT_EQ(a.reserve(base), plat::ScratchStatus::Ok);
    const std::string moved = a.name();
    plat::WorkFile b = std::move(a);
    EXPECT_FALSE(a.held());
    a.remove();
    EXPECT_EQ(plat::file_at(moved), plat::Look::Yes);
    b = plat::WorkFile();
    EXPECT_NE(plat::file_at(moved), plat::Look::Yes);
    EXPECT_EQ(testutil::read_file(base + "0000.tmp"), "user");
    // A second reservation takes a new name; remove() deletes its file.
    ASSERT_EQ(w.reserve(base), plat::ScratchStatus::Ok);
    const std::string second = w.name();
    EXPECT_EQ(plat::file_at(second), plat::Look::Yes);
    w.remove();
    EXPECT_NE(plat::file_at(second), plat::Look::Yes);
}

}  // namespace

TEST(WorkFile, OneThatCannotBeRemovedIsNamedAndTheRunEndsAsItWould) {
    // The work file's folder is made read-only while the file is held (by an
    // ordinary user: permissions do not bind a superuser), so that its
    // removal at the end of the run fails: the file is named on standard
    // error after whatever the end said, and the status is the end's. A
    // file someone else has removed already is nothing to say.
    struct Case {
        const char* what;
        std::function<void()> end;
        bool gone;  // removed by someone else before the end
        int status;
        std::string out, err;
    } cases[] = {
        {"a normal end", [] { plat::finish(); }, false, 0, "", ""},
        {"the body returns", [] {}, false, 0, "", ""},
        {"a detected error", [] { plat::fail(" stopped"); }, false, 1, " stopped\n", ""},
        {"a run-time error", [] { plat::runtime_error("x.dat: ended"); }, false, 2, "", "prog: x.dat: ended\n"},
        {"a file removed already", [] { plat::fail(" stopped"); }, true, 1, " stopped\n", ""},
    };
    const std::string left = "prog: cannot remove the work file work/~tmpdat0000.tmp\n";
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir(user.parent);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        const std::string out = dir.file("out.txt"), err = dir.file("err.txt"), work = dir.file("work");
        const int status = testutil::in_child([&]() -> int {
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) return 101;
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
            testutil::ChangeDir cd(dir.path());
            if (::mkdir("work", 0755) != 0) return 100;
            plat::set_program_name("prog");
            return plat::run_guarded(
                [&] {
                    plat::WorkFile w;
                    if (w.reserve("work/~tmpdat") != plat::ScratchStatus::Ok) ::_exit(102);
                    if (c.gone) ::unlink(w.name().c_str());
                    ::chmod("work", 0555);
                    c.end();
                });
        });
        if (std::filesystem::exists(work)) std::filesystem::permissions(work, std::filesystem::perms::owner_all);
        if (status == 100) GTEST_SKIP() << "cannot run as an ordinary user here";
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(testutil::read_file(out), c.out);
        EXPECT_EQ(testutil::read_file(err), c.err + (c.gone ? "" : left));
        EXPECT_EQ((plat::file_at(dir.file("work/~tmpdat0000.tmp")) == plat::Look::Yes), !c.gone);
    }
}
