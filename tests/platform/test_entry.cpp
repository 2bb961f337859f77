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
#include "platform/system.hpp"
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
    std::cout.clear();
    r.out = out.str();
    r.err = err.str();
    return r;
}

void print_usage() { std::cout << "usage printed\n"; }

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

TEST(ProgramEntry, MemoryRunningOutNamesTheInputTheBodyNamed) {
    // The input is asked for once the run is unwound: the name the body had
    // given by then, whatever ran out.
    struct Case {
        const char* what;
        std::function<void()> out_of_memory;
        std::string named;
    } cases[] = {
        {"an allocation that fails", [] { throw std::bad_alloc(); }, "line1.ipd"},
        {"a size past what a container holds",
         [] { std::vector<double>(std::vector<double>().max_size() + 1); }, "line1.ipd"},
        {"before any input is named", [] { throw std::bad_alloc(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input;
        const Ran r = run({.name = "prog",
                           .usage = "usage",
                           .body =
                               [&](const std::vector<std::string>&) {
                                   input = c.named;
                                   c.out_of_memory();
                               },
                           .input = [&] { return input; }},
                          {"prog"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, " not enough memory to process : " + c.named + "\n");
        EXPECT_EQ(r.err, "");
    }
    // A program that names no input.
    const Ran none = run({.name = "prog", .usage = "usage", .body = [](const auto&) { throw std::bad_alloc(); }},
                         {"prog"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, " not enough memory to process : \n");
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
                                   plat::OutputFile grid;
                                   made = grid.create("a.grd") && grid.write_all("half", 4);
                                   plat::WorkFile work;
                                   made = made && work.reserve("tmpdat") == plat::ScratchStatus::Ok &&
                                          work.file().write_all("points", 6);
                                   c.thrown();
                               },
                           .input = [] { return std::string("hill.msh"); }},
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
                                  EXPECT_FALSE(plat::is_input("in.dat"));
                                  EXPECT_FALSE(plat::is_planned_output("out.dat"));
                                  EXPECT_EQ(scratch_handle(units[0]), -1);
                                  EXPECT_FALSE(plat::slot_in_use(7));
                                  plat::plan_outputs({"out.dat", "in.dat"});
                              }},
                         {"prog"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.out, "");
}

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
struct Setting {
    int value = 0;
};

TEST(RunScope, PartsAreFreshInEachScopeAndEndWithIt) {
    std::vector<std::string> order;
    ended = &order;
    {
        plat::RunScope outer;
        plat::run_part<Setting>().value = 5;
        plat::run_part<First>().name = "outer first";
        {
            plat::RunScope inner;
            EXPECT_EQ(&plat::RunScope::current(), &inner);
            // State starts empty; a setting is seen from the scope around.
            EXPECT_EQ(plat::run_part<First>().name, "");
            ASSERT_NE(plat::RunScope::current().nearest<Setting>(), nullptr);
            EXPECT_EQ(plat::RunScope::current().nearest<Setting>()->value, 5);
            EXPECT_EQ(plat::RunScope::current().nearest<Second>(), nullptr);
            plat::run_part<First>().name = "inner first";
            plat::run_part<Second>().name = "inner second";
        }
        EXPECT_EQ(order, (std::vector<std::string>{"inner second", "inner first"}));
        EXPECT_EQ(&plat::RunScope::current(), &outer);
        EXPECT_EQ(plat::run_part<First>().name, "outer first");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"inner second", "inner first", "outer first"}));
    ended = nullptr;
}

TEST(RunScope, AnInputHeldIsLetGoWhenItsScopeEnds) {
    TempDir dir;
    testutil::write_file(dir.file("in.dat"), "input\n");
    const std::size_t before = open_descriptors();
    {
        plat::RunScope run;
        plat::register_input(dir.file("in.dat"));
        EXPECT_EQ(open_descriptors(), before + 1);
        EXPECT_TRUE(plat::is_input(dir.file("in.dat")));
        {
            plat::RunScope inner;
            EXPECT_FALSE(plat::is_input(dir.file("in.dat")));
        }
        EXPECT_TRUE(plat::is_input(dir.file("in.dat")));
    }
    EXPECT_EQ(open_descriptors(), before);
    plat::RunScope after;
    EXPECT_FALSE(plat::is_input(dir.file("in.dat")));
}

TEST(RunScope, TheProgramsNameGoesWithItsRun) {
    // The name a run is given is said in its diagnostics; after the run the
    // name is the enclosing scope's again, and a name given to a scope is
    // the name of the runs inside it that give none.
    const auto diagnostic = [](const char* program) {
        std::ostringstream err;
        std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
        const int status = plat::run_guarded([] { plat::runtime_error("x.dat: ended"); },
                                             [] { return std::string(); }, program);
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
