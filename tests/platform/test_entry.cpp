// The program's one entry and the run's scope: the standard options and the
// body through run_program, the messages of an exception that reaches it,
// and a run that starts with nothing of an earlier one and leaves nothing
// open behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/entry.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "platform/scratch.hpp"
#include "platform/textfile.hpp"
#include "platform/usage.hpp"
#include "testutil.hpp"

namespace entry_test {
namespace {

using testutil::open_descriptors;
using testutil::TempDir;

struct Ran {
    int status = -1;
    std::string out, err;
};

// run_program on the command line (the program's name first), its console
// kept.
Ran run(const plat::Program& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::streambuf* out0 = std::cout.rdbuf(out.rdbuf());
    std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
    Ran r;
    r.status = plat::run_program(program, static_cast<int>(args.size()), argv.data());
    std::cout.rdbuf(out0);
    std::cerr.rdbuf(err0);
    r.out = out.str();
    r.err = err.str();
    return r;
}

void print_usage() { std::cout << "usage printed\n"; }

// A part of the tests' own: the order parts end in.
std::vector<std::string>* ended = nullptr;
struct Noted {
    std::string name;
    ~Noted() {
        if (ended != nullptr && !name.empty()) ended->push_back(name);
    }
};
struct First : Noted {};
struct Second : Noted {};

TEST(ProgramEntry, StandardOptionsComeFirstAndTheBodyGetsTheArguments) {
    std::vector<std::string> got;
    bool ran = false;
    const auto body = [&](const std::vector<std::string>& args) {
        ran = true;
        got = args;
    };
    struct Case {
        const char* what;
        plat::Usage usage;
        std::vector<std::string> args;
        bool ran;
        std::string out;
    } cases[] = {
        {"the arguments after the name", "usage text", {"prog", "a.dat", "-L5"}, true, ""},
        {"no arguments", "usage text", {"prog"}, true, ""},
        {"help as text", "usage text", {"prog", "a.dat", "-h"}, false, "usage text\n"},
        {"help as text ending its line", "usage text\n", {"prog", "--help"}, false, "usage text\n"},
        {"help by a routine", print_usage, {"prog", "--help", "a.dat"}, false, "usage printed\n"},
        {"the version under the name run", print_usage, {"/bin/x/tool", "--version"}, false,
         "tool " + std::string(plat::suite_version()) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran = false;
        got.clear();
        const Ran r = run({.name = "prog", .usage = c.usage, .body = body}, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ran, c.ran);
        if (c.ran) {
            EXPECT_EQ(got, std::vector<std::string>(c.args.begin() + 1, c.args.end()));
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A name that cannot be made: memory runs out while it is built.
std::string name_that_cannot_be_made() { throw std::bad_alloc(); }

TEST(ProgramEntry, MemoryRunningOutNamesTheInputTheBodyNamed) {
    // The message names the input the body had named by then (the latest),
    // whatever ran out.
    struct Case {
        const char* what;
        std::function<void()> body;
        std::string named;
    } cases[] = {
        {"an allocation that fails",
         [] {
             plat::name_input("line1.ipd");
             throw std::bad_alloc();
         },
         "line1.ipd"},
        {"a size past what a container holds",
         [] {
             plat::name_input("line1.ipd");
             std::vector<double>(std::vector<double>().max_size() + 1);
         },
         "line1.ipd"},
        {"the latest input named",
         [] {
             plat::name_input("line1");
             plat::name_input("line1.ipd");
             throw std::bad_alloc();
         },
         "line1.ipd"},
        {"a name that cannot be made",
         [] {
             plat::name_input("line1.ipd");
             plat::name_input(name_that_cannot_be_made());
         },
         "line1.ipd"},
        {"before any input is named", [] { throw std::bad_alloc(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran r = run({"prog", "usage", [&](const std::vector<std::string>&) { c.body(); }}, {"prog"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, " not enough memory to process : " + c.named + "\n");
        EXPECT_EQ(r.err, "");
    }
    // The input is the run's: the next run has named none.
    const Ran next = run({"prog", "usage", [](const auto&) { throw std::bad_alloc(); }}, {"prog"});
    EXPECT_EQ(next.out, " not enough memory to process : \n");
}

// An exception of the program's own kind, its text held in itself.
class OwnError : public std::exception {
public:
    explicit OwnError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// A thrown object that is no exception class at all.
struct NotAnException {};

TEST(ProgramEntry, EachKindOfExceptionEndsTheRunWithItsStatusStreamAndMessage) {
    // Every kind the entry tells apart, and a kind derived from each: memory
    // that runs out is a detected error naming the input on standard output;
    // every other kind a diagnostic on standard error.
    const std::string memory = " not enough memory to process : line1.ipd\n";
    const std::string bounds = "prog: Program Exception - array bounds exceeded\n";
    struct Case {
        const char* what;
        std::function<void()> thrown;
        int status;
        std::string out, err;
    } cases[] = {
        {"an allocation that fails", [] { throw std::bad_alloc(); }, 1, memory, ""},
        {"an array size that cannot be", [] { throw std::bad_array_new_length(); }, 1, memory, ""},
        {"a size past what a container holds", [] { throw std::length_error("vector"); }, 1, memory, ""},
        {"an index outside its array", [] { throw std::out_of_range("cell"); }, 2, "", bounds},
        {"a library's refusal", [] { throw std::invalid_argument("no such field"); }, 2, "",
         "prog: internal error: no such field\n"},
        {"a run-time exception", [] { throw std::runtime_error("lost"); }, 2, "", "prog: internal error: lost\n"},
        {"an exception of the program's own kind", [] { throw OwnError(std::string(64, 'x')); }, 2, "",
         "prog: internal error: " + std::string(64, 'x') + "\n"},
        {"a number thrown", [] { throw 7; }, 2, "", "prog: internal error: an exception of unknown kind\n"},
        {"an object of no exception class", [] { throw NotAnException{}; }, 2, "",
         "prog: internal error: an exception of unknown kind\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran r = run({"prog", "usage",
                           [&](const std::vector<std::string>&) {
                               std::cout << " reading\n";
                               plat::name_input("line1.ipd");
                               c.thrown();
                           }},
                          {"prog"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, " reading\n" + c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A stream buffer whose first writes fail as an allocation that fails (the
// next succeed), with the stream set to throw what its buffer throws: a
// message that cannot be made at the first try.
class FailingFirst : public std::stringbuf {
public:
    explicit FailingFirst(int failures) : failures_(failures) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        fail_once();
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        fail_once();
        return std::stringbuf::overflow(c);
    }

private:
    void fail_once() {
        if (failures_ > 0) {
            --failures_;
            throw std::bad_alloc();
        }
    }
    int failures_;
};

TEST(ProgramEntry, AMessageThatCannotBeMadeGivesAFixedOneAndTheRunStillEnds) {
    // Whatever is thrown while the entry makes the message of an exception,
    // the run ends with the exception's status and a fixed message, its
    // work file removed and every part of its scope ended.
    struct Case {
        const char* what;
        std::function<void()> thrown;
        bool on_error_stream;  // the message's stream: standard error, else standard output
        int status;
        std::string said;
    } cases[] = {
        {"memory runs out, and again while the message is written", [] { throw std::bad_alloc(); }, false, 1,
         " not enough memory to process\n"},
        {"a size past what a container holds", [] { throw std::length_error("vector"); }, false, 1,
         " not enough memory to process\n"},
        {"an index outside its array", [] { throw std::out_of_range("cell"); }, true, 2,
         "run-time error: its diagnostic could not be made\n"},
        {"an exception of unknown kind", [] { throw 7; }, true, 2,
         "run-time error: its diagnostic could not be made\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testutil::ChangeDir cd(dir.path());
        std::vector<std::string> order;
        ended = &order;
        FailingFirst failing(1);
        std::ostringstream other;
        std::ostream& stream = c.on_error_stream ? std::cerr : std::cout;
        std::streambuf* stream0 = stream.rdbuf(&failing);
        std::streambuf* other0 = (c.on_error_stream ? std::cout : std::cerr).rdbuf(other.rdbuf());
        stream.exceptions(std::ios::badbit);
        const int status = plat::run_guarded(
            [&] {
                plat::name_input("line1.ipd");
                plat::run_part<First>().name = "a part of the run";
                plat::WorkFile work;
                ASSERT_EQ(work.reserve("tmpdat"), plat::ScratchStatus::Ok);
                c.thrown();
            },
            "prog");
        stream.exceptions(std::ios::goodbit);
        stream.rdbuf(stream0);
        (c.on_error_stream ? std::cout : std::cerr).rdbuf(other0);
        ended = nullptr;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(failing.str(), c.said);
        EXPECT_EQ(other.str(), "");
        EXPECT_EQ(order, std::vector<std::string>{"a part of the run"});
        EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{});
    }
}

// A stream buffer that takes nothing: standard output on a full disk.
class Full : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(ProgramEntry, ARunWhoseStandardOutputCannotBeWrittenEndsWithOne) {
    // A run that would end with 0 ends with 1 and says so on standard error;
    // one that failed keeps its own status and message.
    struct Case {
        const char* what;
        std::function<void()> body;
        int status;
        std::string err;
    } cases[] = {
        {"a normal end", [] { std::cout << " done\n"; }, 1, "prog: cannot write to standard output\n"},
        {"an end by finish", [] { std::cout << " done\n"; plat::finish(); }, 1,
         "prog: cannot write to standard output\n"},
        {"nothing written", [] {}, 0, ""},
        {"a detected error", [] { plat::fail(" no such file"); }, 1, ""},
        {"a detected error on standard error", [] { plat::fail(" no file name supplied ", plat::Stream::Err); }, 1,
         " no file name supplied \n"},
        {"a run-time error", [] { plat::runtime_error("a.dat, line 2: not a number"); }, 2,
         "prog: a.dat, line 2: not a number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Full full;
        std::ostringstream err;
        std::streambuf* out0 = std::cout.rdbuf(&full);
        std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
        const int status = plat::run_guarded(c.body, "prog");
        std::cout.rdbuf(out0);
        std::cerr.rdbuf(err0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(ProgramEntry, EachRunStartsWithCleanStandardStreams) {
    // An earlier run in this process left standard input at its end and
    // standard output and error failed; the next run reads and writes as a
    // fresh process would.
    std::istringstream in("a.dat\n");
    std::ostringstream out, err;
    std::streambuf* in0 = std::cin.rdbuf(in.rdbuf());
    std::streambuf* out0 = std::cout.rdbuf(out.rdbuf());
    std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
    std::cin.setstate(std::ios::eofbit | std::ios::failbit);
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
    std::string answer;
    const int status = plat::run_guarded(
        [&] {
            std::getline(std::cin, answer);
            std::cout << " read " << answer << '\n';
            std::cerr << "said\n";
        },
        "prog");
    std::cin.rdbuf(in0);
    std::cout.rdbuf(out0);
    std::cerr.rdbuf(err0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answer, "a.dat");
    EXPECT_EQ(out.str(), " read a.dat\n");
    EXPECT_EQ(err.str(), "said\n");
}

TEST(ProgramEntry, AnyExceptionEndsTheRunWithADiagnosticAndLeavesNoFileOfTheRun) {
    // Thrown from inside a run with an output half written over an earlier
    // file and a work file: the run is unwound (neither is left, the earlier
    // file keeps what it held), the program named in the diagnostic,
    // status 2.
    struct Case {
        const char* what;
        std::function<void()> thrown;
        std::string err;
    } cases[] = {
        {"an index outside its array", [] { (void)std::vector<float>(4).at(4); },
         "meshtool: Program Exception - array bounds exceeded\n"},
        {"an index checked by hand", [] { throw std::out_of_range("model cell outside the model"); },
         "meshtool: Program Exception - array bounds exceeded\n"},
        {"a library's refusal", [] { throw std::invalid_argument("record layout \"(I5,Z)\": no such field"); },
         "meshtool: internal error: record layout \"(I5,Z)\": no such field\n"},
        {"an exception of its own kind", [] { throw std::runtime_error("lost"); }, "meshtool: internal error: lost\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testutil::write_file(dir.file("a.grd"), "earlier\n");
        testutil::ChangeDir cd(dir.path());
        bool made = false;
        const Ran r = run({.name = "meshtool",
                           .usage = "usage",
                           .body =
                               [&](const std::vector<std::string>&) {
                                   plat::name_input("hill.msh");
                                   plat::OutputFile grid;
                                   made = grid.create("a.grd") && grid.write_all("half", 4);
                                   plat::WorkFile work;
                                   made = made && work.reserve("tmpdat") == plat::ScratchStatus::Ok &&
                                          work.file().write_all("points", 6);
                                   c.thrown();
                               }},
                          {"meshtool", "hill.msh"});
        EXPECT_TRUE(made);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"a.grd"});
        EXPECT_EQ(testutil::read_file(dir.file("a.grd")), "earlier\n");
    }
}

TEST(ProgramEntry, EachRunStartsWithNothingOfAnEarlierOneAndLeavesNothingOpen) {
    TempDir dir;
    testutil::write_file(dir.file("in.dat"), "input\n");
    testutil::ChangeDir cd(dir.path());
    const std::size_t before = open_descriptors();
    // The first run holds its input open, plans an output, and keeps a
    // scratch slot and a text-file slot when it ends.
    std::size_t during = 0;
    std::vector<int> units(2, 0);
    const Ran first = run({.name = "prog",
                           .usage = "usage",
                           .body =
                               [&](const std::vector<std::string>&) {
                                   plat::register_input("in.dat");
                                   plat::plan_outputs({"out.dat"});
                                   std::string name = "~scr";
                                   plat::ScratchStatus st;
                                   SCROPEN(2, units, 1, name, st);
                                   plat::claim_slot(7);
                                   during = open_descriptors();
                                   plat::fail(" stopped");
                               }},
                          {"prog"});
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(during, before + 2);  // the input held, the scratch file
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(testutil::folder_names(dir.path().string()), std::vector<std::string>{"in.dat"});
    // The next run knows none of it: the input may be an output, the planned
    // name is free, the slots too.
    const Ran next = run({.name = "prog",
                          .usage = "usage",
                          .body =
                              [&](const std::vector<std::string>&) {
                                  EXPECT_EQ(plat::is_input("in.dat"), plat::Look::No);
                                  EXPECT_EQ(plat::is_planned_output("out.dat"), plat::Look::No);
                                  EXPECT_EQ(scratch_handle(units[0]), -1);
                                  EXPECT_FALSE(plat::slot_in_use(7));
                                  plat::plan_outputs({"out.dat", "in.dat"});
                              }},
                         {"prog"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.out, "");
}

struct Setting : plat::RunSetting {
    int value = 0;
};
struct OtherSetting : plat::RunSetting {
    int value = 0;
};

// Whether T can be asked for as state, or as a setting.
template <class T>
concept AskedAsState = requires { plat::run_part<T>(); };
template <class T>
concept AskedAsSetting = requires { plat::run_setting<T>(); };
static_assert(AskedAsState<First> && !AskedAsSetting<First>);
static_assert(AskedAsSetting<Setting> && !AskedAsState<Setting>);

TEST(RunScope, PartsAreFreshInEachScopeAndEndWithIt) {
    std::vector<std::string> order;
    ended = &order;
    {
        plat::RunScope outer;
        outer.own_setting<Setting>().value = 5;
        plat::run_part<First>().name = "outer first";
        {
            plat::RunScope inner;
            EXPECT_EQ(&plat::RunScope::current(), &inner);
            // State starts empty; a setting is seen from the scope around.
            EXPECT_EQ(plat::run_part<First>().name, "");
            EXPECT_EQ(inner.part_if_made<Second>(), nullptr);
            ASSERT_NE(plat::run_setting<Setting>(), nullptr);
            EXPECT_EQ(plat::run_setting<Setting>()->value, 5);
            EXPECT_EQ(plat::run_setting<OtherSetting>(), nullptr);
            plat::run_part<First>().name = "inner first";
            plat::run_part<Second>().name = "inner second";
            // A setting given here starts as the one inherited and holds
            // for this scope only.
            EXPECT_EQ(inner.own_setting<Setting>().value, 5);
            inner.own_setting<Setting>().value = 6;
            EXPECT_EQ(plat::run_setting<Setting>()->value, 6);
            EXPECT_EQ(inner.own_setting<OtherSetting>().value, 0);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"inner second", "inner first"}));
        EXPECT_EQ(&plat::RunScope::current(), &outer);
        EXPECT_EQ(plat::run_part<First>().name, "outer first");
        EXPECT_EQ(plat::run_setting<Setting>()->value, 5);
        EXPECT_EQ(plat::run_setting<OtherSetting>(), nullptr);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"inner second", "inner first", "outer first"}));
    ended = nullptr;
}

TEST(RunScopeDeathTest, AScopeThatEndsBeforeOneOpenedInsideItStopsTheProcess) {
    EXPECT_DEATH(
        {
            auto* outer = new plat::RunScope;
            plat::RunScope inner;
            delete outer;
        },
        "a run scope ended before the scope opened inside it");
}

TEST(RunScope, AnInputHeldIsLetGoWhenItsScopeEnds) {
    TempDir dir;
    testutil::write_file(dir.file("in.dat"), "input\n");
    const std::size_t before = open_descriptors();
    {
        plat::RunScope run;
        plat::register_input(dir.file("in.dat"));
        EXPECT_EQ(open_descriptors(), before + 1);
        EXPECT_EQ(plat::is_input(dir.file("in.dat")), plat::Look::Yes);
        {
            plat::RunScope inner;
            EXPECT_EQ(plat::is_input(dir.file("in.dat")), plat::Look::No);
        }
        EXPECT_EQ(plat::is_input(dir.file("in.dat")), plat::Look::Yes);
    }
    EXPECT_EQ(open_descriptors(), before);
    plat::RunScope after;
    EXPECT_EQ(plat::is_input(dir.file("in.dat")), plat::Look::No);
}

TEST(RunScope, TheProgramsNameGoesWithItsRun) {
    // The name a run is given is said in its diagnostics; after the run the
    // name is the enclosing scope's again, and a name given to a scope is
    // the name of the runs inside it that give none.
    const auto diagnostic = [](const char* program) {
        std::ostringstream err;
        std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
        const int status = plat::run_guarded([] { plat::runtime_error("x.dat: ended"); }, program);
        std::cerr.rdbuf(err0);
        EXPECT_EQ(status, 2);
        return err.str();
    };
    const auto said_now = [] {
        return plat::output_failure(plat::OutputStep::Create, "", "a.dat", plat::Voice::Diagnostic);
    };
    EXPECT_EQ(diagnostic("meshtool"), "meshtool: x.dat: ended\n");
    EXPECT_EQ(said_now(), "program: cannot create a.dat");
    {
        plat::RunScope harness;
        plat::set_program_name("harness");
        EXPECT_EQ(diagnostic(""), "harness: x.dat: ended\n");
        EXPECT_EQ(diagnostic("meshtool"), "meshtool: x.dat: ended\n");
        EXPECT_EQ(said_now(), "harness: cannot create a.dat");
    }
    EXPECT_EQ(said_now(), "program: cannot create a.dat");
}

}  // namespace
}  // namespace entry_test
