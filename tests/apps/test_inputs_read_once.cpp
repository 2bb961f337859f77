// An input a program reads more than once (isoline's grid, opened to
// recognise its format and again to read it; obsmerge's data files, read for
// their layout and again for their data) given as a pipe, a FIFO or a
// terminal, which hands its bytes over once: the run says so at once and ends
// with status 1, nothing made; so do the files of a grid beside it (a side header, an ER
// Mapper data file). An input read once (isoline's level list) may be a FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace inputs_read_once {

// A terminal's name is in the arguments already: nothing is fed to it.
enum class Feed { Pipe, Fifo, Terminal };

const char* feed_name(Feed f) { return f == Feed::Pipe ? "a pipe" : "a FIFO"; }

// The name the program is given for the input held in "data" in its folder:
// through a pipe as "<(cat data)" gives it, or through the FIFO "feed".
std::string fed_name(Feed f) { return f == Feed::Pipe ? "/dev/fd/3" : "feed"; }

// Runs the program in the folder (for 20 s at the most), "data" fed to it
// as fed_name(f) says (a FIFO made at the name 'fifo_name', fed from a
// thread that gives up once the run has ended: a program that refuses the
// FIFO never opens it).
apptest::RunResult run_fed(const std::string& program, const testutil::TempDir& dir,
                           const std::vector<std::string>& args, Feed f, const std::string& fifo_name = "feed") {
    std::string cmd = "cd " + apptest::shell_quote(dir.path().string()) + " && ";
    if (f == Feed::Pipe) cmd += "cat data | ";
    cmd += "timeout 20 " + apptest::shell_quote(program);
    for (const std::string& a : args) cmd += " " + apptest::shell_quote(a);
    cmd += " 3<&0 </dev/null > .stdout 2> .stderr";
    std::unique_ptr<testutil::FifoFeed> feed;
    if (f == Feed::Fifo) {
        const std::string fifo = dir.file(fifo_name);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        feed = std::make_unique<testutil::FifoFeed>(fifo, testutil::read_file(dir.file("data")));
    }
    const int status = testutil::run_shell(cmd).exit_status();
    if (feed) feed->stop();
    apptest::RunResult r;
    r.status = status;
    r.out = testutil::read_file(dir.file(".stdout"));
    r.err = testutil::read_file(dir.file(".stderr"));
    return r;
}

// An input a program reads twice, and the arguments it is named in.
struct ReadTwice {
    const char* program;
    std::vector<std::string> samples;
    std::string fed;                // the sample given through a pipe, a FIFO or a terminal
    std::vector<std::string> args;  // "@" stands for the name it is given
    std::string kind;
};

const ReadTwice READ_TWICE[] = {
    {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, "anomaly.grd", {"@", "levels.txt", "a.cnt"},
     "grid file"},
    {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"}, "dcobs.obs",
     {"m.dat", "@", "dcmod.pre", "ipobs.obs", "ipmod.pre"}, "data file"},
    {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs", "survey/ipmod.pre"}, "ipmod.pre",
     {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "@", "-M", "500", "-50"}, "data file"},
};

// The run of c with its input given as f gives it, under the name 'name',
// ends at once with status 1 and says why; nothing is made.
void expect_refused(const ReadTwice& c, Feed f, const std::string& name) {
    testutil::TempDir dir;
    apptest::copy_samples(dir, c.samples);
    std::filesystem::rename(dir.file(c.fed), dir.file("data"));
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "@") a = name;
    const std::vector<std::string> before = apptest::names_in(dir);
    const apptest::RunResult r = run_fed(apptest::program_path(c.program), dir, args, f);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(apptest::ends_with(
        r.out, " the " + c.kind + " must be a file that can be read more than once (not a pipe) : " + name + "\n"))
        << r.out;
    EXPECT_EQ(r.err, "");
    // Nothing made: the folder holds what it held (and the FIFO).
    std::vector<std::string> after = apptest::names_in(dir);
    std::erase(after, std::string("feed"));
    EXPECT_EQ(after, before);
}

TEST(InputsReadOnce, AnInputReadTwiceThatCanBeReadOnlyOnceIsSaid) {
    for (const ReadTwice& c : READ_TWICE) {
        for (const Feed f : {Feed::Pipe, Feed::Fifo}) {
            SCOPED_TRACE(std::string(c.program) + " " + c.fed + " through " + feed_name(f));
            expect_refused(c, f, fed_name(f));
        }
    }
}

// A pseudo-terminal whose other side the test holds and on which nothing is
// ever typed: a reader of it waits for ever.
class Terminal {
public:
    Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* n = ::ptsname(master_)) name_ = n;
    }
    ~Terminal() {
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // The terminal's name ("" when none could be made).
    const std::string& name() const { return name_; }

private:
    int master_;
    std::string name_;
};

TEST(InputsReadOnce, AnInputReadTwiceThatIsATerminalIsSaid) {
    // A device that cannot seek gives its bytes once, as a pipe does.
    const Terminal terminal;
    if (terminal.name().empty()) GTEST_SKIP() << "no pseudo-terminal can be made here";
    for (const ReadTwice& c : READ_TWICE) {
        SCOPED_TRACE(std::string(c.program) + " " + c.fed + " as " + terminal.name());
        expect_refused(c, Feed::Terminal, terminal.name());
    }
}

TEST(InputsReadOnce, AGridsFileBesideItThatCanBeReadOnlyOnceIsSaid) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // from tests/data/isoline/
        std::string grid, beside;
    } cases[] = {
        {"an ER Mapper data file", {"ramp.ers", "ramp"}, "ramp.ers", "ramp"},
        {"a side header", {"image.bil", "image.hdr"}, "image.bil", "image.hdr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        for (const std::string& f : c.files) std::filesystem::copy_file(testutil::data_path("isoline/" + f), dir.file(f));
        apptest::copy_samples(dir, {"isoline/levels.txt"});
        std::filesystem::rename(dir.file(c.beside), dir.file("data"));
        const apptest::RunResult r =
            run_fed(apptest::program_path("isoline"), dir, {c.grid, "levels.txt", "a.cnt"}, Feed::Fifo, c.beside);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(apptest::ends_with(
            r.out, " the grid file must be a file that can be read more than once (not a pipe) : " + c.beside + "\n"))
            << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("a.cnt")));
    }
}

TEST(InputsReadOnce, AnInputReadOnceMayBeAPipe) {
    // isoline's level list through a pipe or a FIFO: the contour file is the
    // one the plain list gives.
    testutil::TempDir plain;
    apptest::copy_samples(plain, {"isoline/anomaly.grd", "isoline/levels.txt"});
    const std::string program = apptest::program_path("isoline");
    ASSERT_EQ(apptest::run(program, plain, {"anomaly.grd", "levels.txt", "a.cnt"}).status, 0);
    for (const Feed f : {Feed::Pipe, Feed::Fifo}) {
        SCOPED_TRACE(feed_name(f));
        testutil::TempDir dir;
        apptest::copy_samples(dir, {"isoline/anomaly.grd", "isoline/levels.txt"});
        std::filesystem::rename(dir.file("levels.txt"), dir.file("data"));
        const apptest::RunResult r = run_fed(program, dir, {"anomaly.grd", fed_name(f), "a.cnt"}, f);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(testutil::read_file(dir.file("a.cnt")), testutil::read_file(plain.file("a.cnt")));
    }
}

}  // namespace inputs_read_once
