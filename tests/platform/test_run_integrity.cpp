// The whole run's files: planned outputs that may not meet each other or a
// work file, write-protected files that are refused, and the temporaries and
// work files an end or an interrupt removes.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <span>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "platform/scratch.hpp"
#include "platform/signals.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "platform/usage.hpp"
#include "testutil.hpp"

using plat::OutputFile;
using testutil::TempDir;

namespace {

namespace fs = std::filesystem;

// Runs a check with an end of the run (plat::RunEnd) turned into a result:
// the status (0 when it returned) and what it printed.
struct Planned {
    int status = 0;
    std::string said;
};
Planned checked(const std::function<void()>& check) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    Planned p;
    try {
        check();
    } catch (const plat::RunEnd& e) {
        p.status = e.status();
    }
    std::cout.rdbuf(old);
    p.said = out.str();
    return p;
}
// The same for plan_outputs.
Planned plan(const std::vector<std::string>& names) {
    return checked([&] { plat::plan_outputs(names); });
}

// One row of a planning table: the names a run plans, the status it ends
// with (0: it goes on) and what it says.
struct PlanCase {
    const char* what;
    std::vector<std::string> names;
    int status;
    std::string said;
};

// Plans each row's names as a run of its own (with INPUT, when given, an
// input of it) and holds the result to the row.
void expect_plans(std::span<const PlanCase> cases, const char* input = nullptr) {
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        plat::RunScope each;
        if (input) plat::register_input(input);
        const Planned p = plan(c.names);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.said, c.said);
    }
}

class RunNames : public ::testing::Test {
protected:
    TempDir dir;
    plat::RunScope run;  // the names each test plans are its own
};

TEST_F(RunNames, TwoOutputsThatLeadToOneFileAreRefused) {
    testutil::write_file(dir.file("made.grd"), "g");
    fs::create_hard_link(dir.file("made.grd"), dir.file("hard.grd"));
    fs::create_symlink("made.grd", dir.file("soft.grd"));
    fs::create_symlink("later.grd", dir.file("dangling.grd"));
    fs::create_symlink("dangling.grd", dir.file("chain.grd"));
    fs::create_symlink(".", dir.file("via"));
    testutil::write_file(dir.file("in.obs"), "i");
    testutil::ChangeDir cd(dir.path());
    const std::string collide = plat::OUTPUTS_COLLIDE, is_input = plat::OUTPUT_IS_INPUT;
    const PlanCase cases[] = {
        {"different names", {"a.grd", "b.grd", "a.xyz"}, 0, ""},
        {"empty names are passed over", {"a.grd", "", ""}, 0, ""},
        {"the same name twice", {"a.grd", "b.grd", "a.grd"}, 1, collide + "a.grd\n"},
        {"through ./", {"a.grd", "./a.grd"}, 1, collide + "./a.grd\n"},
        {"absolute", {"a.grd", dir.file("a.grd")}, 1, collide + dir.file("a.grd") + "\n"},
        {"hard link", {"made.grd", "hard.grd"}, 1, collide + "hard.grd\n"},
        {"symbolic link", {"soft.grd", "made.grd"}, 1, collide + "made.grd\n"},
        {"dangling link to a later name", {"dangling.grd", "later.grd"}, 1, collide + "later.grd\n"},
        {"dangling link to an earlier name", {"later.grd", "dangling.grd"}, 1, collide + "dangling.grd\n"},
        {"dangling link through a linked folder", {"via/later.grd", "dangling.grd"}, 1, collide + "dangling.grd\n"},
        {"chain of dangling links", {"chain.grd", "later.grd"}, 1, collide + "later.grd\n"},
        {"dangling link elsewhere", {"dangling.grd", "other.grd"}, 0, ""},
        {"an input first", {"a.grd", "in.obs", "a.grd"}, 1, is_input + "in.obs\n"},
    };
    expect_plans(cases, "in.obs");
    EXPECT_EQ(testutil::folder_names(dir.path().string()),
              (std::vector<std::string>{"chain.grd", "dangling.grd", "hard.grd", "in.obs", "made.grd", "soft.grd",
                                        "via"}));
}

// A name whose lstat fails but for "no such file" (a folder part that is a
// file, or a loop of links) cannot be examined: the planning refuses it
// before any of its other checks. A link at the name itself
// that leads nowhere is examined (the output replaces it), and a name in a
// folder that does not exist yet is free (its output fails when made).
TEST_F(RunNames, ANameThatCannotBeExaminedIsRefused) {
    testutil::write_file(dir.file("file.dat"), "f");
    fs::create_symlink("loop", dir.file("loop"));
    testutil::ChangeDir cd(dir.path());
    const std::string refused = plat::OUTPUT_NOT_EXAMINED;
    const PlanCase cases[] = {
        {"under a file", {"a.grd", "file.dat/a.grd"}, 1, refused + "file.dat/a.grd\n"},
        {"under a loop of links", {"loop/a.grd"}, 1, refused + "loop/a.grd\n"},
        {"before a collision", {"a.grd", "a.grd", "file.dat/b"}, 1, refused + "file.dat/b\n"},
        {"a loop of links at the name", {"loop"}, 0, ""},
        {"in a folder not made yet", {"new/a.grd"}, 0, ""},
    };
    expect_plans(cases);
}

// A name whose lstat succeeds but whose later looks fail: a link into a
// folder the user cannot search (EACCES on following it). The planning
// refuses it as a name it cannot examine, as the comparison with the
// inputs, the comparison between two names and the look for a file at the
// name say they could not examine it, rather than answer by the names.
// Run as an ordinary user (permissions do not bind root).
TEST_F(RunNames, ANameALaterLookCannotExamineIsRefused) {
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const TempDir shared(user.parent);
    fs::permissions(shared.path(), fs::perms::all);
    fs::create_directory(shared.file("closed"));
    fs::create_symlink("closed/a.grd", shared.file("into_closed.grd"));
    ASSERT_EQ(::chmod(shared.file("closed").c_str(), 0), 0);
    const int rc = testutil::as_ordinary_user([&]() -> int {
        testutil::ChangeDir cd(shared.path());
        const std::string name = "into_closed.grd", refused = plat::OUTPUT_NOT_EXAMINED + name + "\n";
        int bad = 0;
        if (!plat::name_examined(name)) bad |= 1;  // its lstat succeeds
        {
            plat::RunScope run;
            const Planned p = plan({"a.grd", name});
            if (p.status != 1 || p.said != refused) bad |= 2;
        }
        {
            plat::RunScope run;
            const Planned p = checked([&] { plat::refuse_input_outputs({"a.grd", name}); });
            if (p.status != 1 || p.said != refused) bad |= 4;
        }
        std::string unexamined;
        if (plat::same_output_target("a.grd", name, &unexamined) != plat::Look::CannotTell || unexamined != name)
            bad |= 8;
        if (plat::file_at(name) != plat::Look::CannotTell) bad |= 16;
        if (plat::is_input(name) != plat::Look::CannotTell) bad |= 32;
        if (plat::write_protected(name) != plat::Look::CannotTell) bad |= 64;
        return bad;
    });
    ASSERT_EQ(::chmod(shared.file("closed").c_str(), 0700), 0);
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testutil::folder_names(shared.path().string()),
              (std::vector<std::string>{"closed", "into_closed.grd"}));
}

TEST_F(RunNames, AFolderIsNoOutput) {
    fs::create_directory(dir.file("sub"));
    fs::create_symlink("sub", dir.file("to_sub"));
    testutil::write_file(dir.file("file.dat"), "f");
    testutil::ChangeDir cd(dir.path());
    const std::string folder = plat::OUTPUT_IS_FOLDER;
    const PlanCase cases[] = {
        {"files", {"a.grd", "sub/a.grd", "file.dat"}, 0, ""},
        {"a folder", {"a.grd", "sub"}, 1, folder + "sub\n"},
        {"a link to a folder", {"to_sub"}, 1, folder + "to_sub\n"},
        {"a trailing / on a new name", {"new/"}, 1, folder + "new/\n"},
        {"a trailing / on a file", {"file.dat/"}, 1, folder + "file.dat/\n"},
        {"the current folder", {"."}, 1, folder + ".\n"},
        {"a parent", {"sub/.."}, 1, folder + "sub/..\n"},
        {"the root", {"/"}, 1, folder + "/\n"},
        {"before a collision", {"a.grd", "a.grd", "sub/"}, 1, folder + "sub/\n"},
    };
    expect_plans(cases);
    // A name typed only to name outputs after it: a folder's form is
    // refused, a folder standing there is not (sub.xyz is made beside it).
    for (const auto& [name, status] : {std::pair{"sub", 0}, {"out", 0}, {"sub/", 1}, {".", 1}, {"a/..", 1}}) {
        SCOPED_TRACE(name);
        int got = 0;
        try {
            plat::refuse_folder_names({name});
        } catch (const plat::RunEnd& e) {
            got = e.status();
        }
        EXPECT_EQ(got, status);
    }
    EXPECT_EQ(testutil::folder_names(dir.path().string()), (std::vector<std::string>{"file.dat", "sub", "to_sub"}));
}

TEST_F(RunNames, ANamePlannedEarlierInTheRunIsTakenByNoOtherOutputOrWorkFile) {
    testutil::ChangeDir cd(dir.path());
    {
        plat::RunScope earlier;
        EXPECT_EQ(plan({"out.dat", "tmpdat0000.tmp"}).status, 0);
        EXPECT_EQ(plan({"minc.log", "./out.dat"}).said, std::string(plat::OUTPUTS_COLLIDE) + "./out.dat\n");
    }

    EXPECT_EQ(plan({"tmpdat0000.tmp", "tmpdat0002.tmp"}).status, 0);
    plat::WorkFile work;
    ASSERT_EQ(work.reserve("tmpdat"), plat::ScratchStatus::Ok);
    EXPECT_EQ(work.name(), "tmpdat0001.tmp");
    plat::WorkFile next;
    ASSERT_EQ(next.reserve("tmpdat"), plat::ScratchStatus::Ok);
    EXPECT_EQ(next.name(), "tmpdat0003.tmp");
}

TEST_F(RunNames, AFileTheUserCouldNotWriteIsRefusedAndKept) {
    // As an ordinary user in a folder it may write: its own read-only file
    // and another user's file are refused, by the plan and by the output
    // itself (at the start and again before the rename); its own writable
    // file is replaced. (A user who is not root cannot make another user's
    // file: others.dat is then a read-only file of its own.) The folder is
    // one that user can reach.
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const TempDir shared(user.parent);
    fs::permissions(shared.path(), fs::perms::all);
    testutil::write_file(shared.file("others.dat"), "root's\n");
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(shared.file("others.dat").c_str(), 0444), 0);
    }
    const int rc = testutil::as_ordinary_user([&]() -> int {
        testutil::ChangeDir cd(shared.path());
        testutil::write_file("mine.dat", "mine\n");
        testutil::write_file("locked.dat", "locked\n");
        ::chmod("locked.dat", 0444);
        int bad = 0;
        for (const char* name : {"locked.dat", "others.dat"}) {
            const Planned p = plan({"new.dat", name});
            if (p.status != 1 || p.said != std::string(plat::OUTPUT_NOT_WRITABLE) + name + "\n") bad |= 1;
            OutputFile out;
            if (out.create(name) || out.status() != OutputFile::Status::NotWritable) bad |= 2;
        }
        if (plan({"mine.dat"}).status != 0) bad |= 4;
        OutputFile late;
        if (!late.create("late.dat") || !late.write_all("new\n", 4)) bad |= 8;
        testutil::write_file("late.dat", "put there since\n");
        ::chmod("late.dat", 0444);
        if (late.commit() || late.status() != OutputFile::Status::NotWritable) bad |= 16;
        OutputFile mine;
        if (!mine.create("mine.dat") || !mine.write_all("new\n", 4) || !mine.commit()) bad |= 32;
        return bad;
    });
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testutil::read_file(shared.file("others.dat")), "root's\n");
    EXPECT_EQ(testutil::read_file(shared.file("locked.dat")), "locked\n");
    EXPECT_EQ(testutil::read_file(shared.file("late.dat")), "put there since\n");
    EXPECT_EQ(testutil::read_file(shared.file("mine.dat")), "new\n");
    EXPECT_EQ(testutil::folder_names(shared.path().string()),
              (std::vector<std::string>{"late.dat", "locked.dat", "mine.dat", "others.dat"}));
}

// Runs 'body' in a child; the signal that ended it, 0 when it exited, or -1
// when it could not be started or was still running after
// testutil::kChildLimit.
int ended_by_signal(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    const testutil::ChildEnd end = testutil::wait_child_end(pid);
    return end.ended ? end.killed_by() : -1;
}

// The files of a run caught part way, in the current folder: an output half
// written over an earlier file, a work file, and a work file as the gridder
// takes one (SCRNAME).
// 'made' is false when any of them could not be made.
struct FilesPartWay {
    plat::TextWriter half{"out.dat"};
    plat::WorkFile work, grid;
    bool made = false;
    FilesPartWay() {
        half.write_line("half");
        std::string name = "~mincgr";
        int n = 0;
        plat::ScratchStatus st;
        SCRNAME(name, n, st, &grid);
        made = half.is_open() && work.reserve("tmpdat") == plat::ScratchStatus::Ok && st == plat::ScratchStatus::Ok;
    }
};

// A run caught part way, an output complete besides, when signal 'sig'
// arrives.
void part_way(const TempDir& dir, int sig) {
    testutil::ChangeDir cd(dir.path());
    plat::run_guarded(
        [&] {
            plat::TextWriter done("done.dat");
            done.write_line("complete");
            if (!done.close()) ::_exit(91);  // not the signal: the test fails
            FilesPartWay files;
            if (!files.made) ::_exit(90);  // not the signal: the test fails
            ::raise(sig);
        });
}

TEST(Interrupts, EachSignalRemovesTheRunsFilesAndEndsTheRunByItself) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        testutil::write_file(dir.file("out.dat"), "earlier\n");
        const int got = ended_by_signal([&] { part_way(dir, sig); });
        EXPECT_EQ(got, sig);
        EXPECT_EQ(testutil::folder_names(dir.path().string()), (std::vector<std::string>{"done.dat", "out.dat"}));
        EXPECT_EQ(testutil::read_file(dir.file("out.dat")), "earlier\n");
        EXPECT_EQ(testutil::read_file(dir.file("done.dat")), "complete\n");
    }
}

TEST(Interrupts, ASignalIgnoredAtTheStartStaysIgnored) {
    TempDir dir;
    const int got = ended_by_signal([&] {
        ::signal(SIGHUP, SIG_IGN);
        plat::install_signal_cleanup();
        testutil::ChangeDir cd(dir.path());
        plat::TextWriter half("out.dat");
        half.write_line("half");
        ::raise(SIGHUP);
        ::_exit(half.close() ? 0 : 3);
    });
    EXPECT_EQ(got, 0);
    EXPECT_EQ(testutil::read_file(dir.file("out.dat")), "half\n");
}

TEST(RunEnds, EveryEndUnwindsToTheEntryWhichRemovesTheRunsFilesAndReturnsTheStatus) {
    // Each end, from deep in the run, comes back to the entry with its
    // status (the process goes on), and so does any exception, ended there
    // with a diagnostic; the owners unwound on the way leave
    // neither work files nor temporaries, and a file at an output's name
    // keeps what it held. A name the run gave up is another run's: no end
    // removes it.
    struct Case {
        const char* what;
        std::function<void()> end;
        int status;
        std::string out, err;
    } cases[] = {
        {"a normal end", [] { plat::finish(); }, 0, "", ""},
        {"the body returns", [] {}, 0, "", ""},
        {"a detected error", [] { plat::fail(" stopped"); }, 1, " stopped\n", ""},
        {"a detected error on standard error", [] { plat::fail(" stopped", plat::Stream::Err); }, 1, "",
         " stopped\n"},
        {"a run-time error", [] { plat::runtime_error("x.dat, line 3: decode error"); }, 2, "",
         "prog: x.dat, line 3: decode error\n"},
        {"a failure handed back", [] { plat::end_run(plat::error({" first", " last"})); }, 1, " first\n last\n", ""},
        {"a run-time failure handed back", [] { plat::end_run(plat::runtime(std::vector<std::string>{" first", "x.dat: ended"})); }, 2,
         " first\n", "prog: x.dat: ended\n"},
        {"memory running out", [] { throw std::bad_alloc(); }, 1, " not enough memory to process : in.dat\n", ""},
        {"an output not made", [] { plat::fail_output(plat::OutputStep::Create, "xyz file", "a.xyz"); }, 1,
         " cannot create xyz file : a.xyz\n", ""},
        {"an output not written", [] { plat::fail_output(plat::OutputStep::Write, "run log", "a.log"); }, 1,
         " error writing run log : a.log\n", ""},
        {"an output to add to not opened", [] { plat::fail_output(plat::OutputStep::Open, "output file", "r.dat"); },
         1, " cannot open output file : r.dat\n", ""},
        {"an output of no kind not made", [] { plat::fail_output(plat::OutputStep::Create, "", "pol.cnv"); }, 1,
         " cannot create pol.cnv\n", ""},
        {"an output not made, said as a diagnostic",
         [] { plat::fail_output(plat::OutputStep::Create, "the XYZ file", "a.xyz", plat::Voice::Diagnostic); }, 1, "",
         "prog: cannot create the XYZ file a.xyz\n"},
        {"an output of no kind not written, said as a diagnostic",
         [] { plat::fail_output(plat::OutputStep::Write, "", "a.dat", plat::Voice::Diagnostic); }, 1, "",
         "prog: cannot write a.dat\n"},
        {"an index outside its array", [] { (void)std::vector<int>(3).at(5); }, 2, "",
         "prog: Program Exception - array bounds exceeded\n"},
        {"a library's exception", [] { throw std::invalid_argument("record layout \"(2X,Q)\": unknown field"); }, 2,
         "", "prog: internal error: record layout \"(2X,Q)\": unknown field\n"},
        {"an exception of no standard kind", [] { throw 7; }, 2, "",
         "prog: internal error: an exception of unknown kind\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testutil::write_file(dir.file("out.dat"), "earlier\n");
        testutil::ChangeDir cd(dir.path());
        std::ostringstream out, err;
        std::streambuf* out0 = std::cout.rdbuf(out.rdbuf());
        std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
        const int status = plat::run_guarded(
            [&] {
                plat::name_input("in.dat");
                FilesPartWay files;
                EXPECT_TRUE(files.made);
                std::string kept = "~mincsb";
                int n = 0;
                plat::ScratchStatus st;
                SCRNAME(kept, n, st);  // a reservation given up: no longer the run's
                EXPECT_EQ(st, plat::ScratchStatus::Ok);
                c.end();
            },
            "prog");
        std::cout.rdbuf(out0);
        std::cerr.rdbuf(err0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(testutil::folder_names(dir.path().string()),
                  (std::vector<std::string>{"out.dat", "~mincsb0000.tmp"}));
        EXPECT_EQ(testutil::read_file(dir.file("out.dat")), "earlier\n");
    }
}

TEST(RunEnds, FilesRemovedAtTheEndTakeTheirNamesOutOfTheSignalTable) {
    // A work file removed by its owner, a temporary abandoned and one put in
    // place leave the signal table with their files: an interrupt later in
    // the run removes neither a file another run has made since under such a
    // name nor the output put in place.
    TempDir dir;
    testutil::write_file(dir.file("out.dat"), "earlier\n");
    const int got = ended_by_signal([&] {
        plat::install_signal_cleanup();
        testutil::ChangeDir cd(dir.path());
        plat::WorkFile work;
        work.reserve("tmpdat");
        work.remove();
        testutil::write_file("tmpdat0000.tmp", "another run's\n");
        plat::OutputFile dropped;
        if (!dropped.create("out.dat")) return;
        const std::string temp = testutil::folder_names(".").front();
        dropped.abandon();
        testutil::write_file(temp, "another's temporary\n");
        plat::TextWriter done("done.dat");
        done.write_line("complete");
        if (!done.close()) return;
        plat::WorkFile held;
        held.reserve("tmpdat");
        ::raise(SIGTERM);
    });
    EXPECT_EQ(got, SIGTERM);
    const std::vector<std::string> names = testutil::folder_names(dir.path().string());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], ".~" + names[0].substr(2));
    EXPECT_EQ(testutil::read_file(dir.file(names[0])), "another's temporary\n");
    EXPECT_EQ((std::vector<std::string>(names.begin() + 1, names.end())),
              (std::vector<std::string>{"done.dat", "out.dat", "tmpdat0000.tmp"}));
    EXPECT_EQ(testutil::read_file(dir.file("tmpdat0000.tmp")), "another run's\n");
    EXPECT_EQ(testutil::read_file(dir.file("out.dat")), "earlier\n");
}

TEST(StandardOptions, AUsageTextThatCannotBeWrittenIsAFailure) {
    if (!testutil::have_full_device()) GTEST_SKIP() << "no /dev/full";
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const int rc = testutil::in_child([&]() -> int {
            const int fd = ::open("/dev/full", O_WRONLY);
            if (fd < 0 || ::dup2(fd, 1) < 0) return 100;
            const int errfd = ::open("/dev/null", O_WRONLY);
            ::dup2(errfd, 2);
            std::string prog = "prog", opt = option;
            char* argv[] = {prog.data(), opt.data(), nullptr};
            plat::standard_options(2, argv, "usage text\n");
            return 50;
        });
        EXPECT_EQ(rc, 1);
    }
}

}  // namespace
