// Outputs: never an input, complete or not at all, never through a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/output.hpp"
#include "platform/runlog.hpp"
#include "platform/runscope.hpp"
#include "platform/scratch.hpp"
#include "platform/signals.hpp"
#include "platform/entry.hpp"
#include "platform/file_hooks.hpp"
#include "platform/textfile.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

using plat::OutputFile;
using testutil::TempDir;

namespace {

class Output : public ::testing::Test {
protected:
    TempDir dir;
    plat::RunScope run;  // the inputs each test registers are its own
};

bool write_text(OutputFile& out, const std::string& text) { return out.write_all(text.data(), text.size()); }

// The tests stay in the namespace of their fixture (a unity build compiles
// this file as part of a larger one).

TEST_F(Output, AnInputIsRefusedUnderEveryName) {
    namespace fs = std::filesystem;
    const std::string in = dir.file("survey.obs");
    testutil::write_file(in, "data\n");
    fs::create_directory(dir.file("sub"));
    fs::create_hard_link(in, dir.file("hard.obs"));
    fs::create_symlink(in, dir.file("soft.obs"));
    fs::create_directory_symlink(dir.path(), dir.file("dirlink"));
    testutil::ChangeDir cd(dir.path());
    plat::register_input("survey.obs");

    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"same name", "survey.obs"},
        {"./ name", "./survey.obs"},
        {"absolute", in},
        {"through ..", "sub/../survey.obs"},
        {"hard link", "hard.obs"},
        {"symbolic link", "soft.obs"},
        {"linked folder", "dirlink/survey.obs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plat::is_input(c.name), plat::Look::Yes);
        OutputFile out;
        EXPECT_FALSE(out.create(c.name));
        EXPECT_EQ(out.status(), OutputFile::Status::IsInput);
        plat::TextWriter w;
        EXPECT_FALSE(w.open(c.name, plat::TextWriter::Mode::Append));
        EXPECT_EQ(w.status(), OutputFile::Status::IsInput);
    }
    EXPECT_EQ(testutil::read_file(in), "data\n");
    EXPECT_EQ(testutil::folder_names(dir.path().string()),
              (std::vector<std::string>{"dirlink", "hard.obs", "soft.obs", "sub", "survey.obs"}));
    EXPECT_EQ(plat::is_input("./survey.obs"), plat::Look::Yes);
    EXPECT_EQ(plat::is_input("other.dat"), plat::Look::No);
    EXPECT_EQ(plat::is_input("sub/survey.obs"), plat::Look::No);
}

TEST_F(Output, AnInputNotYetPresentIsRefusedByName) {
    testutil::ChangeDir cd(dir.path());
    plat::register_input("later.dat");
    EXPECT_EQ(plat::is_input("./later.dat"), plat::Look::Yes);
    EXPECT_EQ(plat::is_input("later.da"), plat::Look::No);
}

TEST_F(Output, AnInputReplacedDuringTheRunLendsNoFileItsIdentity) {
    // Another program saves the input anew by rename while the run goes on.
    // The files the run makes next (in the folder where the freed inode
    // would be given out first) are never taken for the input; the new file
    // at the input's name still is, by name.
    testutil::ChangeDir cd(dir.path());
    testutil::write_file("model.ipm", "old\n");
    plat::register_input("model.ipm");
    testutil::write_file("model.ipm.new", "new\n");
    ASSERT_EQ(::rename("model.ipm.new", "model.ipm"), 0);
    for (int k = 0; k < 64; ++k) {
        const std::string made = "made" + std::to_string(k) + ".log";
        testutil::write_file(made, "log\n");
        ASSERT_EQ(plat::is_input(made), plat::Look::No) << made;
        OutputFile out;
        EXPECT_TRUE(out.create(made)) << made;
    }
    EXPECT_EQ(plat::is_input("model.ipm"), plat::Look::Yes);
}

TEST_F(Output, CommitReplacesTheNameAndNothingElse) {
    namespace fs = std::filesystem;
    const std::string name = dir.file("out.dat"), target = dir.file("target.dat");
    testutil::write_file(target, "keep me\n");
    fs::create_symlink(target, name);

    OutputFile out;
    ASSERT_TRUE(out.create(name));
    ASSERT_TRUE(write_text(out, "new\n"));
    // Until committed the name still holds what it held.
    EXPECT_EQ(testutil::read_file(name), "keep me\n");
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(testutil::read_file(name), "new\n");
    EXPECT_EQ(testutil::read_file(target), "keep me\n");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), (std::vector<std::string>{"out.dat", "target.dat"}));
}

TEST_F(Output, AReplacedFileKeepsItsPermissions) {
    const std::string name = dir.file("out.dat");
    testutil::write_file(name, "old\n");
    ::chmod(name.c_str(), 0640);
    OutputFile out;
    ASSERT_TRUE(out.create(name));
    ASSERT_TRUE(out.commit());
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

unsigned mode_of_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

// What a finishing step is handed: the file open on its handle, its mode
// and its content, read through that handle.
unsigned mode_of_handle(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}
std::string content_of_handle(int fd) {
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(plat::handle_size(fd), 0)), '\0');
    return plat::read_at(fd, 0, bytes.data(), bytes.size()) ? bytes : std::string("(unread)");
}

// While it is written, the temporary of an output that replaces a file is
// its owner's alone (others could otherwise open it and read all that is
// written after), and the output takes the earlier file's mode when
// committed, whatever the umask. A new output (nothing at the name, or a
// symbolic link, whose own mode or its target's is no output's) is created
// as the shell's redirection creates a file: 0666 less the umask from the
// start, its mode never changed.
TEST_F(Output, ATemporaryHasTheModeOfItsKindWhileWrittenAndTheOutputItsFinalOne) {
    enum class AtName { Nothing, File, Link, DanglingLink };
    struct Case {
        const char* what;
        mode_t umask;
        AtName at;
        unsigned earlier;  // mode of the file at the name, or of the link's target
        bool append;
        unsigned written;  // the temporary's while written
        unsigned final;
    } cases[] = {
        {"new, umask 022", 022, AtName::Nothing, 0, false, 0644, 0644},
        {"new, umask 002", 002, AtName::Nothing, 0, false, 0664, 0664},
        {"new, umask 027", 027, AtName::Nothing, 0, false, 0640, 0640},
        {"new, umask 077", 077, AtName::Nothing, 0, false, 0600, 0600},
        {"new, umask 000", 000, AtName::Nothing, 0, false, 0666, 0666},
        {"replacing a 0600 file, umask 002", 002, AtName::File, 0600, false, 0600, 0600},
        {"replacing a 0640 file, umask 022", 022, AtName::File, 0640, false, 0600, 0640},
        {"replacing a 0664 file, umask 077", 077, AtName::File, 0664, false, 0600, 0664},
        {"extending a 0640 file, umask 002", 002, AtName::File, 0640, true, 0600, 0640},
        {"extending nothing, umask 027", 027, AtName::Nothing, 0, true, 0640, 0640},
        {"replacing a link to a 0640 file, umask 022", 022, AtName::Link, 0640, false, 0644, 0644},
        {"replacing a link to a 0600 file, umask 002", 002, AtName::Link, 0600, false, 0664, 0664},
        {"replacing a dangling link, umask 022", 022, AtName::DanglingLink, 0, false, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testutil::UmaskGuard mask(c.umask);
        const std::string name = dir.file("out.dat"), target = dir.file("target.dat");
        std::vector<std::string> left = {"out.dat"};
        if (c.at == AtName::File) {
            testutil::write_file(name, "earlier\n");
            ASSERT_EQ(::chmod(name.c_str(), c.earlier), 0);
        } else if (c.at == AtName::Link) {
            testutil::write_file(target, "target\n");
            ASSERT_EQ(::chmod(target.c_str(), c.earlier), 0);
            std::filesystem::create_symlink(target, name);
            left.push_back("target.dat");
        } else if (c.at == AtName::DanglingLink) {
            std::filesystem::create_symlink(dir.file("none.dat"), name);
        }
        OutputFile out;
        ASSERT_TRUE(c.append ? out.append(name) : out.create(name));
        ASSERT_TRUE(write_text(out, "written\n"));
        struct stat st {};
        ASSERT_EQ(::fstat(out.fd(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.written) << "the temporary while it is written";
        for (const std::string& n : testutil::folder_names(dir.path().string())) {
            if (n.rfind(".~", 0) == 0) {
                EXPECT_EQ(mode_of_file(dir.file(n)), c.written) << n;
            }
        }
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(mode_of_file(name), c.final);
        EXPECT_EQ(testutil::folder_names(dir.path().string()), left);
        if (c.at == AtName::Link) {
            EXPECT_EQ(testutil::read_file(target), "target\n");
            EXPECT_EQ(mode_of_file(target), c.earlier);
        }
        std::filesystem::remove(name);
        std::filesystem::remove(target);
    }
}

// The finishing step sees the temporary as it is before the output takes
// its final mode: a replaced file's is still its owner's alone, a new
// output's has its mode from its creation; the name still holds what it
// held. The output has its final mode once committed.
TEST_F(Output, TheFinishingStepSeesTheTemporaryBeforeItTakesItsFinalMode) {
    struct Case {
        const char* what;
        mode_t umask;
        unsigned earlier;  // mode of the file at the name; 0: none
        unsigned during;   // the temporary's while the step runs
        unsigned final;
    } cases[] = {
        {"replacing a 0640 file", 022, 0640, 0600, 0640},
        {"replacing a 0604 file", 077, 0604, 0600, 0604},
        {"new, umask 027", 027, 0, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testutil::UmaskGuard mask(c.umask);
        const std::string name = dir.file("out.dat");
        if (c.earlier != 0) {
            testutil::write_file(name, "earlier\n");
            ASSERT_EQ(::chmod(name.c_str(), c.earlier), 0);
        }
        OutputFile out;
        ASSERT_TRUE(out.create(name));
        ASSERT_TRUE(write_text(out, "written\n"));
        std::string seen;
        unsigned during = 07777;
        bool name_as_it_was = false;
        ASSERT_TRUE(out.commit([&](int file) {
            seen = testutil::descriptor_file_name(file);
            during = mode_of_handle(file);
            name_as_it_was = c.earlier != 0 ? testutil::read_file(name) == "earlier\n"
                                            : !std::filesystem::exists(name);
            return content_of_handle(file) == "written\n";
        }));
        EXPECT_EQ(seen.rfind(".~", 0), 0u) << seen;
        EXPECT_EQ(during, c.during);
        EXPECT_TRUE(name_as_it_was);
        EXPECT_EQ(mode_of_file(name), c.final);
        EXPECT_EQ(testutil::read_file(name), "written\n");
        std::filesystem::remove(name);
    }
}

// A file the run made is the run's to replace later in the run, whatever
// permissions its creation gave it: under umask 0222 an output is made
// read-only, as the shell's redirection makes a file, and the run's next
// output of that name (a gridding log that each grid rewrites) replaces it,
// keeping that mode. A read-only file the run did not make stays refused.
TEST_F(Output, AFileTheRunMadeIsItsToReplaceWhateverItsMode) {
    const testutil::UserFolder& user = testutil::ordinary_user_folder();
    if (user.parent.empty()) GTEST_SKIP() << user.why_not;
    const TempDir shared(user.parent);
    std::filesystem::permissions(shared.path(), std::filesystem::perms::all);
    const std::string own = shared.file("minc.log"), other = shared.file("other.log");
    testutil::write_file(other, "not the run's\n");
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
    const int rc = testutil::as_ordinary_user([&] {
        ::umask(0222);
        const plat::RunScope in_child;
        const auto made = [](const std::string& name, const std::string& text) {
            OutputFile out;
            return out.create(name) && write_text(out, text) && out.commit();
        };
        if (!made(own, "first\n")) return 1;
        if (!made(own, "second\n")) return 2;
        OutputFile refused;
        if (refused.create(other) || refused.status() != OutputFile::Status::NotWritable) return 3;
        return 0;
    });
    if (rc == 100) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testutil::read_file(own), "second\n");
    EXPECT_EQ(mode_of_file(own), 0444u);
    EXPECT_EQ(testutil::read_file(other), "not the run's\n");
}

// A file the run made stops being the run's when it goes: replaced by a
// later output the run puts at its name, deleted by that name (an earlier
// run log the run wrote itself), the name spelt otherwise ("./", its whole
// path or its bare name in the current folder, a link to its folder or the
// folder itself, as the outputs' checks compare names) too, or removed by
// its owner. The look taken at it before it went stands for a
// later file given its freed inode, which the run must never replace as its
// own whatever its permissions; the file put in its place is the run's.
TEST_F(Output, AFileTheRunRemovedIsNoLongerTheRuns) {
    const std::string name = dir.file("made.log"), spelt = (dir.path() / "." / "made.log").string();
    // The folder through a link to it.
    std::filesystem::create_symlink(dir.path(), dir.file("linked"));
    const std::string linked = dir.file("linked/made.log");
    const auto put = [](const std::string& at) {
        OutputFile out;
        return out.create(at) && write_text(out, "made\n") && out.commit();
    };
    const auto look = [](const std::string& at) {
        struct stat st {};
        EXPECT_EQ(::stat(at.c_str(), &st), 0) << at;
        return st;
    };
    struct Case {
        const char* what;
        std::string made_at;  // the name the run puts the file at
        std::function<void()> removal;
        bool replaced;  // a file of the run's stands at the name afterwards
    } cases[] = {
        {"replaced by a later output of its name", name, [&] { EXPECT_TRUE(put(name)); }, true},
        {"replaced under another spelling of its name", spelt, [&] { EXPECT_TRUE(put(name)); }, true},
        {"deleted by its name", name, [&] { EXPECT_TRUE(plat::delete_file(name)); }, false},
        {"deleted under another spelling of its name", name, [&] { EXPECT_TRUE(plat::delete_file(spelt)); }, false},
        // Made by its name in the current folder, deleted by its whole path,
        // and the other way round.
        {"made by its bare name, deleted by its path", "made.log", [&] { EXPECT_TRUE(plat::delete_file(name)); },
         false},
        {"made by its path, deleted by its bare name", name, [&] { EXPECT_TRUE(plat::delete_file("made.log")); },
         false},
        // Made through a link to its folder, deleted or replaced by the
        // folder's own name, and the other way round.
        {"made through a folder link, deleted by the real folder", linked,
         [&] { EXPECT_TRUE(plat::delete_file(name)); }, false},
        {"made by the real folder, deleted through a folder link", name,
         [&] { EXPECT_TRUE(plat::delete_file(linked)); }, false},
        {"made through a folder link, replaced by the real folder", linked, [&] { EXPECT_TRUE(put(name)); }, true},
        {"made by the real folder, replaced through a folder link", name, [&] { EXPECT_TRUE(put(linked)); }, true},
        {"deleted as an earlier run log",
         name,
         [&] {
             plat::RunLog log;
             log.set_name(name);
             log.drop_earlier();
         },
         false},
    };
    const testutil::ChangeDir in_dir(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::RunScope one_run;
        ASSERT_TRUE(put(c.made_at));
        const struct stat was = look(name);
        EXPECT_TRUE(plat::made_by_run(was));
        c.removal();
        EXPECT_FALSE(plat::made_by_run(was));
        EXPECT_EQ(std::filesystem::exists(name), c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(plat::made_by_run(look(name)));
        }
        std::filesystem::remove(name);
    }
    SCOPED_TRACE("removed by its owner");
    const plat::RunScope one_run;
    plat::RunFile work;
    const int fd = work.create(dir.file("work.tmp"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    const struct stat was = look(dir.file("work.tmp"));
    EXPECT_TRUE(plat::made_by_run(was));
    work.remove();
    EXPECT_FALSE(plat::made_by_run(was));
}

// Runs a program with its arguments (the first: its path) in a child,
// its output discarded, two minutes at the most; its exit status.
int run_quietly(const std::vector<std::string>& args) {
    return testutil::in_child([&] {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 127;
    });
}

// The access ACL of a file as its extended attribute holds it ("" when it
// has none).
std::string access_acl(const std::string& path) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
    return n > 0 ? value.substr(0, static_cast<std::size_t>(n)) : std::string();
}

// In a folder with a default ACL (a shared project folder) a new output is
// what the shell's redirection makes there: the kernel gives it the ACL's
// entries and permissions, whatever the umask, and nothing changes them
// afterwards. A file replaced there keeps its own mode.
TEST_F(Output, ANewOutputTakesTheFoldersDefaultAclAsTheShellsRedirectionDoes) {
    namespace fs = std::filesystem;
    const std::string setfacl = fs::exists("/usr/bin/setfacl") ? "/usr/bin/setfacl" : "/bin/setfacl";
    if (!fs::exists(setfacl)) GTEST_SKIP() << "no setfacl (the acl package)";
    const std::string shared = dir.file("shared folder");
    fs::create_directory(shared);
    if (run_quietly({setfacl, "-d", "-m", "u::rw,g::rwx,o::r,u:4321:rw", shared}) != 0)
        GTEST_SKIP() << "the file system refuses a default ACL";
    const testutil::UmaskGuard mask(022);
    // What the shell's "> name" makes in the folder.
    const std::string shells = shared + "/shell.dat";
    const int fd = ::open(shells.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(mode_of_file(shells), 0664u) << "the folder's default ACL";
    ASSERT_NE(access_acl(shells), "");
    const std::string replaced = shared + "/replaced.dat";
    testutil::write_file(replaced, "earlier\n");
    ASSERT_EQ(::chmod(replaced.c_str(), 0640), 0);
    struct Case {
        const char* what;
        std::string name;
        bool append;
        unsigned final;
    } cases[] = {
        {"new", shared + "/new.dat", false, 0664},
        {"extending nothing", shared + "/extended.dat", true, 0664},
        {"replacing a 0640 file", replaced, false, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputFile out;
        ASSERT_TRUE(c.append ? out.append(c.name) : out.create(c.name));
        ASSERT_TRUE(write_text(out, "written\n"));
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(mode_of_file(c.name), c.final);
        if (c.final == 0664) {
            EXPECT_EQ(access_acl(c.name), access_acl(shells)) << "the ACL the shell's file has";
        }
        EXPECT_EQ(testutil::read_file(c.name), "written\n");
    }
}

TEST_F(Output, AReplacedFileKeepsItsOwnerAndGroup) {
    // Another user's file (only root makes one), and a file of the run's
    // owner with another group (for an ordinary user, one of its
    // supplementary groups): the new file has the same owner and group,
    // with the set-user and set-group bits of an executable, which a change
    // of owner would have cleared.
    const std::optional<gid_t> other = testutil::other_group();
    std::vector<std::pair<uid_t, gid_t>> files;
    testutil::RowsNotRun not_run;
    if (::geteuid() == 0)
        files.push_back({4321, 4322});
    else
        not_run.add("another user's file", "only root makes one");
    if (other)
        files.push_back({::geteuid(), *other});
    else
        not_run.add("a file of the user's own of another group", "the user is in no second group");
    for (const auto& [owner, group] : files) {
        const std::string name = dir.file("owned_by_" + std::to_string(owner) + ".dat");
        testutil::write_file(name, "old\n");
        ASSERT_EQ(::chown(name.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(name.c_str(), 06750), 0);
        for (bool append : {false, true}) {
            SCOPED_TRACE(name + (append ? ", appending" : ", replacing"));
            OutputFile out;
            ASSERT_TRUE(append ? out.append(name) : out.create(name));
            ASSERT_TRUE(write_text(out, "new\n"));
            ASSERT_TRUE(out.commit());
            struct stat st {};
            ASSERT_EQ(::stat(name.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, 06750u);
        }
        EXPECT_EQ(testutil::read_file(name), "new\nnew\n");
    }
    if (!not_run.empty()) GTEST_SKIP() << not_run;
}

TEST_F(Output, AnAbandonedOutputLeavesTheEarlierFile) {
    const std::string name = dir.file("out.dat");
    testutil::write_file(name, "earlier\n");
    {
        OutputFile out;
        ASSERT_TRUE(out.create(name));
        ASSERT_TRUE(write_text(out, "half"));
    }  // destroyed without commit
    {
        plat::TextWriter w(name);
        w.write_line("half");
    }  // destroyed without close
    EXPECT_EQ(testutil::read_file(name), "earlier\n");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
}

TEST_F(Output, AppendKeepsTheContentAndAddsToIt) {
    const std::string name = dir.file("log.txt");
    testutil::write_file(name, "one\n");
    plat::TextWriter w;
    ASSERT_TRUE(w.open(name, plat::TextWriter::Mode::Append));
    w.write_line("two");
    ASSERT_TRUE(w.close());
    EXPECT_EQ(testutil::read_file(name), "one\ntwo\n");
    // Appending to a name that holds nothing yet starts the file.
    ASSERT_TRUE(w.open(dir.file("new.txt"), plat::TextWriter::Mode::Append));
    w.write_line("first");
    ASSERT_TRUE(w.close());
    EXPECT_EQ(testutil::read_file(dir.file("new.txt")), "first\n");
}

TEST_F(Output, AFullDiskLeavesNothingAndTheEarlierFile) {
    const std::string name = dir.file("out.dat"), fresh = dir.file("fresh.dat");
    testutil::write_file(name, "earlier\n");
    const std::string big(8192, 'x');
    struct Case {
        const char* what;
        std::string name;
        bool append;
    } cases[] = {{"replacing", name, false}, {"appending", name, true}, {"new", fresh, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rc = testutil::with_file_size_limit(1024, [&] {
            plat::TextWriter w;
            if (!w.open(c.name, c.append ? plat::TextWriter::Mode::Append : plat::TextWriter::Mode::Truncate)) return 10;
            w.write_line(big);
            return w.close() ? 0 : 1;
        });
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
        EXPECT_EQ(testutil::read_file(name), "earlier\n");
    }
    const int rc = testutil::with_file_size_limit(1024, [&] {
        return plat::write_text_file(fresh, std::vector<std::string>(200, "0123456789")) ? 0 : 1;
    });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
}

// The routine's own contract, whatever its caller checks: a write that
// failed makes the commit fail, and the truncated temporary is not renamed.
TEST_F(Output, ACommitAfterAFailedWriteFailsAndLeavesTheEarlierFile) {
    const std::string name = dir.file("out.dat");
    testutil::write_file(name, "earlier\n");
    const std::string big(8192, 'x');
    const int rc = testutil::with_file_size_limit(1024, [&] {
        OutputFile out;
        if (!out.create(name)) return 10;
        if (out.write_all(big.data(), big.size())) return 11;
        if (out.commit()) return 12;
        return out.status() == OutputFile::Status::WriteFailed ? 0 : 13;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
    EXPECT_EQ(testutil::read_file(name), "earlier\n");
}

// The flushes the commits ask for, each failed (the fault hook) while
// g_flushes_fail is set.
int g_flushes = 0;
bool g_flushes_fail = false;
bool count_flushes(plat::IoCall call, int) { return call == plat::IoCall::Flush && (++g_flushes, g_flushes_fail); }

// An output that replaces what stands at its name (a file, a file added
// to, a link) is flushed to its disk before the rename, and a flush that
// fails fails the commit as a failed write does: the earlier file (or
// link) as it was, nothing of the temporary left, the failure noted with
// the output's name. A new output, and one whose earlier file the run
// deleted to make anew, is not flushed.
TEST_F(Output, AReplacingOutputIsFlushedBeforeItsRenameAndANewOneIsNot) {
    namespace fs = std::filesystem;
    const std::string name = dir.file("out.dat"), target = dir.file("target.dat");
    testutil::write_file(target, "target\n");
    enum class At { Nothing, File, Link, DeletedFile };
    struct Case {
        const char* what;
        At at;
        bool append;
        const char* made;  // what the committed output holds
    } cases[] = {
        {"replacing a file", At::File, false, "new\n"},
        {"adding to a file", At::File, true, "earlier\nnew\n"},
        {"replacing a link", At::Link, false, "new\n"},
        {"a new output", At::Nothing, false, "new\n"},
        {"a new output added to", At::Nothing, true, "new\n"},
        {"a file the run deleted made anew", At::DeletedFile, false, "new\n"},
    };
    const seams::IoFaultForTesting fault(count_flushes);
    for (const bool fail : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fail ? ", the flush failing" : ""));
            std::error_code ec;
            fs::remove(name, ec);
            std::optional<plat::EarlierFile> earlier;
            if (c.at == At::File || c.at == At::DeletedFile) testutil::write_file(name, "earlier\n");
            if (c.at == At::Link) fs::create_symlink(target, name);
            if (c.at == At::DeletedFile) {
                ASSERT_TRUE(plat::plain_file_at(name, earlier));
                ASSERT_TRUE(plat::delete_file(name));
            }
            const bool replaces = c.at == At::File || c.at == At::Link;
            g_flushes = 0;
            g_flushes_fail = fail;
            const std::uint64_t failures = plat::last_handle_failure().count;
            OutputFile out;
            ASSERT_TRUE(c.append ? out.append(name) : out.create(name, earlier));
            ASSERT_TRUE(write_text(out, "new\n"));
            const bool committed = out.commit();
            EXPECT_EQ(g_flushes, replaces ? 1 : 0);
            if (fail && replaces) {
                EXPECT_FALSE(committed);
                EXPECT_EQ(out.status(), OutputFile::Status::WriteFailed);
                const plat::HandleFailure& f = plat::last_handle_failure();
                EXPECT_EQ(f.count, failures + 1);
                EXPECT_EQ(f.call, plat::IoCall::Flush);
                EXPECT_EQ(f.name, name);
                EXPECT_EQ(f.error, EIO);
                if (c.at == At::Link) {
                    EXPECT_TRUE(fs::is_symlink(name));
                    EXPECT_EQ(fs::read_symlink(name), target);
                } else {
                    EXPECT_EQ(testutil::read_file(name), "earlier\n");
                }
            } else {
                EXPECT_TRUE(committed);
                EXPECT_FALSE(fs::is_symlink(name));
                EXPECT_EQ(testutil::read_file(name), c.made);
            }
            EXPECT_EQ(testutil::read_file(target), "target\n");
            EXPECT_EQ(testutil::folder_names(dir.path().string()),
                      (std::vector<std::string>{"out.dat", "target.dat"}));
        }
    }
}

TEST_F(Output, AnEndOfTheRunRemovesUnfinishedOutputs) {
    const std::string name = dir.file("out.dat");
    testutil::write_file(name, "earlier\n");
    const int rc = testutil::with_file_size_limit(RLIM_INFINITY, [&]() -> int {
        plat::TextWriter w(name);
        w.write_line("half");
        OutputFile other;
        if (!other.create(dir.file("other.dat"))) return 9;
        plat::fail(" stopped", plat::Stream::Err);
    });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
    EXPECT_EQ(testutil::read_file(name), "earlier\n");
}

TEST_F(Output, ADeviceIsWrittenAsItStands) {
    OutputFile out;
    ASSERT_TRUE(out.create("/dev/null"));
    EXPECT_TRUE(write_text(out, "gone\n"));
    EXPECT_TRUE(out.commit());
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A link to a device (as /dev/stdout is) is written through, in place:
    // neither the link nor its folder is touched.
    namespace fs = std::filesystem;
    const std::string link = dir.file("out.dat");
    fs::create_symlink("/dev/null", link);
    OutputFile via;
    ASSERT_TRUE(via.create(link));
    EXPECT_TRUE(write_text(via, "gone\n"));
    EXPECT_TRUE(via.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
}

TEST_F(Output, AFolderOrAMissingFolderCannotBeAnOutput) {
    OutputFile out;
    EXPECT_FALSE(out.create(dir.path().string()));
    EXPECT_EQ(out.status(), OutputFile::Status::CannotCreate);
    EXPECT_FALSE(out.create(dir.file("no/such/out.dat")));
    EXPECT_EQ(out.status(), OutputFile::Status::CannotCreate);
    EXPECT_FALSE(out.create(""));
}

TEST_F(Output, RunningOutOfMemoryEndsTheRunLikeADetectedError) {
    // The run is unwound (the output given up, a work file removed by its
    // owner) and the entry returns status 1.
    const std::string out = dir.file("out.dat");
    const int rc = plat::run_guarded(
        [&] {
            plat::name_input("line1.ipm");
            plat::TextWriter w(out);
            w.write_line("half");
            plat::WorkFile work;
            work.reserve(dir.file("work"));
            throw std::bad_alloc();
        });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{});
    // A body that ends normally returns 0.
    bool ran = false;
    EXPECT_EQ(plat::run_guarded([&] { ran = true; }), 0);
    EXPECT_TRUE(ran);
}

// A finishing step works on the output before it is put in place, through
// the handle of its temporary: while it runs the name still holds the
// earlier file, and a step that fails leaves that file and nothing of the
// output.
TEST_F(Output, AFinishingStepCompletesTheOutputBeforeItIsPutInPlace) {
    const std::string name = dir.file("out.dat");
    struct Case {
        const char* what;
        bool step_succeeds;
        const char* left;  // what the name holds afterwards
    } cases[] = {{"a step that succeeds", true, "written, finished"},
                 {"a step that fails part way", false, "earlier\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::write_file(name, "earlier\n");
        int runs = 0;
        std::string seen_at_name, seen_in_file, file_given;
        const plat::FinishStep step = [&](int file) {
            ++runs;
            file_given = testutil::descriptor_file_name(file);
            seen_at_name = testutil::read_file(name);
            seen_in_file = content_of_handle(file);
            const std::string more = ", finished";
            return plat::write_at(file, static_cast<std::int64_t>(seen_in_file.size()), more.data(), more.size()) &&
                   c.step_succeeds;
        };
        OutputFile out;
        ASSERT_TRUE(out.create(name));
        ASSERT_TRUE(write_text(out, "written"));
        EXPECT_EQ(out.commit(step), c.step_succeeds);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(file_given.rfind(".~", 0), 0u) << file_given;
        EXPECT_EQ(seen_at_name, "earlier\n");
        EXPECT_EQ(seen_in_file, "written");
        EXPECT_EQ(testutil::read_file(name), c.left);
        EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
    }
}

// A step runs on the commit it is handed to and on no other: an output of
// the same name committed without one is put in place as it stands. A
// device is written in place, and its step is run on its handle.
TEST_F(Output, AFinishingStepRunsOnlyOnTheCommitItIsGiven) {
    const std::string name = dir.file("out.dat");
    int runs = 0;
    const plat::FinishStep failing = [&](int) {
        ++runs;
        return false;
    };
    {
        OutputFile out;
        ASSERT_TRUE(out.create(name));
        ASSERT_TRUE(write_text(out, "stepped"));
        EXPECT_FALSE(out.commit(failing));
        EXPECT_EQ(runs, 1);
    }
    ASSERT_TRUE(plat::write_text_file(name, {"plain"}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(testutil::read_file(name), "plain\n");
    // A commit that has already failed does not run its step again.
    OutputFile twice;
    ASSERT_TRUE(twice.create(name));
    EXPECT_FALSE(twice.commit(failing));
    EXPECT_FALSE(twice.commit(failing));
    EXPECT_EQ(runs, 2);

    std::string given;
    OutputFile dev;
    ASSERT_TRUE(dev.create("/dev/null"));
    EXPECT_FALSE(dev.commit([&](int file) {
        given = testutil::descriptor_file_name(file);
        return false;
    }));
    EXPECT_EQ(given, "null");
}

// An interrupt during the step removes the output's temporary and leaves
// the earlier file; the process ends by the signal.
TEST_F(Output, AnInterruptDuringAFinishingStepLeavesTheEarlierFile) {
    const std::string name = dir.file("out.dat");
    testutil::write_file(name, "earlier\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        plat::install_signal_cleanup();
        OutputFile out;
        if (!out.create(name) || !write_text(out, "written")) ::_exit(10);
        if (!out.commit([&](int file) {
                if (!plat::write_at(file, 0, "half", 4)) ::_exit(12);
                ::raise(SIGTERM);
                return true;
            }))
            ::_exit(11);
        ::_exit(0);
    }
    const testutil::ChildEnd end = testutil::wait_child_end(pid);
    EXPECT_EQ(end.killed_by(), SIGTERM) << end.status;
    EXPECT_EQ(testutil::read_file(name), "earlier\n");
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"out.dat"});
}

}  // namespace

