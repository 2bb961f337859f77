// The run log a program writes last (an earlier run's log dropped once the
// run's names are checked), a failure said before what went wrong while it
// was reported, and the names the user typed for an input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/output.hpp"
#include "platform/runlog.hpp"
#include "platform/runscope.hpp"
#include "platform/entry.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;

class RunLogFiles : public ::testing::Test {
protected:
    plat::RunScope scope;  // the test's own run: its inputs and planned names
    testutil::TempDir dir;
};

unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

TEST_F(RunLogFiles, TheLogWrittenAfterAnEarlierOneWasDroppedKeepsItsMode) {
    const std::string name = dir.file("run.log");
    testutil::write_file(name, " earlier complete\n");
    ::chmod(name.c_str(), 0604);
    plat::RunLog log;
    log.set_name(name);
    log.drop_earlier();
    EXPECT_FALSE(fs::exists(name));
    EXPECT_FALSE(log.write({" complete", " second"}));
    EXPECT_EQ(testutil::read_file(name), " complete\n second\n");
    EXPECT_EQ(mode_of(name), 0604u);

    // Named anew, the log forgets what the earlier file at the old name was.
    log.set_name(dir.file("other.log"));
    EXPECT_FALSE(log.write({" other"}));
    EXPECT_NE(mode_of(dir.file("other.log")), 0604u);

    // A log that cannot be started says so, and a log that cannot be
    // written whole leaves nothing.
    log.set_name(dir.file("nodir/run.log"));
    EXPECT_EQ(log.write({" complete"}), plat::OutputStep::Create);
    log.set_name(dir.file("full.log"));
    const int rc = testutil::with_file_size_limit(4, [&] {
        return log.write({" complete"}) == plat::OutputStep::Write ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(dir.file("full.log")));
}

TEST_F(RunLogFiles, WhatTheDroppedLogWasIsKeptUntilTheLogIsWritten) {
    struct Case {
        const char* what;
        bool earlier;       // a plain file stands at the name at the first drop
        bool link;          // a symbolic link stands there instead
        int drops;          // the run's step, then the drop of a failure's end
        unsigned mode;      // of the log written then; 0: a new file's
    } cases[] = {
        {"nothing at the name", false, false, 1, 0},
        {"a plain file", true, false, 1, 0640},
        {"a plain file, dropped twice", true, false, 2, 0640},
        {"a symbolic link", false, true, 1, 0},
    };
    const testutil::UmaskGuard mask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.file("run.log"), target = dir.file("target");
        testutil::write_file(target, "another file\n");
        ::chmod(target.c_str(), 0604);
        if (c.earlier) {
            testutil::write_file(name, " earlier complete\n");
            ::chmod(name.c_str(), c.mode);
        }
        if (c.link) fs::create_symlink(target, name);
        plat::RunLog log;
        log.set_name(name);
        for (int k = 0; k < c.drops; ++k) log.drop_earlier();
        EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
        EXPECT_FALSE(log.write({" complete"}));
        EXPECT_EQ(mode_of(name), c.mode != 0 ? c.mode : 0644u);
        EXPECT_EQ(testutil::read_file(target), "another file\n");
        fs::remove(name);
        fs::remove(target);
    }
}

TEST_F(RunLogFiles, NeverDropsAnInputOrALogTheUserCouldNotWrite) {
    // An input of the run.
    const std::string input = dir.file("m.log");
    testutil::write_file(input, "the user's notes\n");
    plat::register_input(input);
    plat::RunLog log;
    log.set_name(input);
    log.drop_earlier();
    EXPECT_EQ(testutil::read_file(input), "the user's notes\n");

    // A read-only log in a folder anyone may change: the user could delete
    // it, but could not write it (a superuser is made an ordinary user).
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const testutil::TempDir shared(user.parent);
    const std::string kept = shared.file("kept.log");
    testutil::write_file(kept, " earlier complete\n");
    ::chmod(kept.c_str(), 0444);
    fs::permissions(shared.path(), fs::perms::all);
    const int rc = testutil::as_ordinary_user([&] {
        plat::RunLog other;
        other.set_name(kept);
        other.drop_earlier();
        return 0;
    });
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testutil::read_file(kept), " earlier complete\n");
}

TEST_F(RunLogFiles, AFailureStaysTheOneReportedWhenTheEarlierLogCannotBeDropped) {
    // A log the user may write in a folder the user may not change: as the
    // run's step the run ends on it; while a failure is reported, the
    // failure stays and the log that stays is said after it.
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const testutil::TempDir reachable(user.parent);
    const std::string ro = reachable.file("ro"), kept = ro + "/run.log";
    fs::create_directory(ro);
    testutil::write_file(kept, " earlier complete\n");
    ::chmod(kept.c_str(), 0666);
    ::chmod(ro.c_str(), 0555);
    const plat::Failure model = plat::runtime("m.ipm: line 3 holds too few values");
    const int reported = testutil::as_ordinary_user([&] {
        plat::RunLog log;
        log.set_name(kept);
        const plat::Failure f = log.drop_earlier_at(model);
        const bool same = f.is_runtime_error && f.lines == model.lines;
        return same && f.after == std::vector<std::string>{plat::EARLIER_NOT_REMOVED + kept} ? 0 : 3;
    });
    const std::string said = dir.file("said.txt");
    const int step = testutil::in_child([&] {
        if (!std::freopen(said.c_str(), "w", stdout)) return 101;
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        plat::RunLog log;
        log.set_name(kept);
        try {
            log.drop_earlier();
        } catch (const plat::RunEnd& end) {
            std::cout.flush();
            std::fflush(stdout);
            return end.status();
        }
        return 0;
    });
    ::chmod(ro.c_str(), 0755);
    if (reported == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(testutil::read_file(said), std::string(plat::EARLIER_NOT_REMOVED) + kept + "\n");
    EXPECT_EQ(testutil::read_file(kept), " earlier complete\n");
    fs::remove(said);

    // Where it can be dropped, the failure is handed back as it was.
    plat::RunLog log;
    log.set_name(kept);
    const plat::Failure f = log.drop_earlier_at(model);
    EXPECT_TRUE(f.is_runtime_error);
    EXPECT_EQ(f.lines, model.lines);
    EXPECT_TRUE(f.after.empty());
    EXPECT_FALSE(fs::exists(kept));
}

TEST(RunEnds, WhatATidyUpSaysComesAfterTheFailureWhoseStatusStays) {
    struct Case {
        const char* what;
        plat::Failure failure;
        int status;
        std::string out, err_end;
    } cases[] = {
        {"a detected error", {false, {" first", " last"}, {" not removed : a.log"}}, 1,
         " first\n last\n not removed : a.log\n", ""},
        {"a run-time error", {true, {" first", "x.dat: ended"}, {" not removed : a.log"}}, 2,
         " first\n not removed : a.log\n", ": x.dat: ended\n"},
        {"nothing after", {true, {"x.dat: ended"}, {}}, 2, "", ": x.dat: ended\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out, err;
        std::streambuf* const out0 = std::cout.rdbuf(out.rdbuf());
        std::streambuf* const err0 = std::cerr.rdbuf(err.rdbuf());
        int status = -1;
        try {
            plat::end_run(c.failure);
        } catch (const plat::RunEnd& end) {
            status = end.status();
        }
        std::cout.rdbuf(out0);
        std::cerr.rdbuf(err0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.str(), c.out);
        const std::string e = err.str();
        EXPECT_TRUE(e.size() >= c.err_end.size() && e.ends_with(c.err_end)) << e;
        EXPECT_EQ(e.empty(), c.err_end.empty()) << e;
    }
}

TEST_F(RunLogFiles, TheNameTypedAndTheFileOpenedAreInputsEachHeldOnce) {
    testutil::ChangeDir in_dir(dir.path());
    for (const char* f : {"m.log", "m.log.ipm", "line1.ipm"}) testutil::write_file(f, "x\n");
    struct Case {
        const char* typed;
        const char* opened;
        std::size_t held;
    } cases[] = {
        {"m.log", "m.log.ipm", 2},
        {"line1.ipm", "line1.ipm", 1},
        {"line1", "line1.ipm", 1},  // no file at the name typed: a name only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const plat::RunScope run;
        const std::size_t before = testutil::open_descriptors();
        plat::register_typed_input(c.typed, c.opened);
        EXPECT_EQ(testutil::open_descriptors() - before, c.held);
        EXPECT_EQ(plat::is_input(c.typed), plat::Look::Yes);
        EXPECT_EQ(plat::is_input(c.opened), plat::Look::Yes);
        EXPECT_EQ(plat::is_input("other.ipm"), plat::Look::No);
    }
}

}  // namespace
