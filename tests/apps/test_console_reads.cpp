// A dialogue whose standard input cannot be read (a folder given as standard
// input: every read fails) ends at once with " cannot read standard input"
// on standard error, status 1, at a name question and at a number question
// alike; the end of the input keeps its own meaning (a name question's
// message, a number question's run-time error). A read that fails part way
// through an answer ends the run alike: the part read is no answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace console_reads {

// The program run in DIR with standard input read from STDIN_PATH (for
// testutil::kChildLimit at the most).
apptest::RunResult run_reading(const std::string& program, const testutil::TempDir& dir,
                               const std::vector<std::string>& args, const std::string& stdin_path) {
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    std::string cmd = "cd " + apptest::shell_quote(dir.path().string()) + " && " +
                      apptest::shell_quote(apptest::program_path(program));
    for (const std::string& a : args) cmd += " " + apptest::shell_quote(a);
    cmd += " < " + apptest::shell_quote(stdin_path) + " > " + apptest::shell_quote(out) + " 2> " +
           apptest::shell_quote(err);
    apptest::RunResult r;
    r.status = testutil::run_shell(cmd).exit_status();
    r.out = testutil::read_file(out);
    r.err = testutil::read_file(err);
    return r;
}

TEST(ConsoleReads, AFailedReadIsNoEndOfInput) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> samples;
        std::vector<std::string> args;
        std::string at_end;  // standard error when the input is empty
        int end_status;
    };
    const std::vector<Case> cases = {
        {"dizazo's file name", "dizazo", {}, {}, " no data file name supplied\n", 1},
        {"obsadjust's file name", "obsadjust", {}, {}, " No file name supplied\n", 1},
        {"obsadjust's number",
         "obsadjust",
         {"obsadjust/local.obs"},
         {"local.obs", "+", "5", "out.obs"},
         "obsadjust: end of input while reading the answer to: Enter % error : \n",
         2},
        {"isoline's grid name", "isoline", {}, {}, " no file name supplied \n", 1},
        {"meshslice's mesh name", "meshslice", {}, {}, " no file name supplied \n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir, folder;
        apptest::copy_samples(dir, c.samples);
        const apptest::RunResult failed = run_reading(c.program, dir, c.args, folder.path().string());
        EXPECT_EQ(failed.status, 1) << failed.out;
        EXPECT_EQ(failed.err, " cannot read standard input\n");
        EXPECT_EQ(apptest::names_in(dir), apptest::sorted([&] {
                      std::vector<std::string> v;
                      for (const std::string& s : c.samples) v.push_back(s.substr(s.find('/') + 1));
                      return v;
                  }()));
        const apptest::RunResult ended = run_reading(c.program, dir, c.args, "/dev/null");
        EXPECT_EQ(ended.status, c.end_status) << ended.out;
        EXPECT_EQ(ended.err, c.at_end);
    }
}

// The last answer of a dialogue, cut by a read of standard input that fails
// after part of it came: the input is BEFORE, then HEAD, blanks, AT_CUT and
// REST, the blanks as many as put the cut between AT_CUT and REST, at the end
// of standard input's first read. The part up to the cut is an answer the
// program would take and go on with.
struct CutAnswer {
    const char* what;
    const char* program;
    std::vector<std::string> samples;
    std::string earlier;  // a file of this name stands in the folder ("": none)
    std::string before, head, at_cut, rest;
};

// The read calls of a trace, in their order.
std::vector<std::string> read_calls(const std::string& trace) {
    std::istringstream in(testutil::read_file(trace));
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("read(", 0) == 0) calls.push_back(line);
    return calls;
}

bool reads_stdin(const std::string& call) { return call.rfind("read(0, ", 0) == 0; }

// A traced call's byte count (its last argument) and result.
long call_count(const std::string& call) {
    const std::size_t close = call.rfind(") = ");
    const std::size_t comma = call.rfind(", ", close);
    return std::stol(call.substr(comma + 2, close - comma - 2));
}
long call_result(const std::string& call) { return std::stol(call.substr(call.rfind(") = ") + 4)); }

// The read that fails is made to by strace, at the call a first traced run
// found. The run ends as a read that fails at once does, and makes nothing:
// what came of the answer is not taken (the number cut to another number,
// the name or the yes whole but for blanks).
TEST(ConsoleReads, AReadThatFailsWithinAnAnswerIsNoAnswer) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<CutAnswer> cases = {
        {"obsadjust's data scale, 10 cut to 1",
         "obsadjust",
         {"obsadjust/local.obs"},
         "",
         "local.obs\n+\n5\nout.obs\n2\n0.1\n",
         "",
         "1",
         "0\n"},
        {"dizazo's receive time, 16 cut to 1",
         "dizazo",
         {"dizazo/survey.dmp"},
         "",
         "survey.dmp\nsurvey.dat\n0\n0\n100\n500\n",
         "",
         "1",
         "6\n"},
        {"isoline's output name, cut in its trailing blanks",
         "isoline",
         {"isoline/anomaly.grd", "isoline/levels.txt"},
         "",
         "anomaly.grd\nlevels.txt\n",
         "out.cnt",
         "",
         "  \n"},
        {"ipdgrids' yes to the overwrite question, cut after the y",
         "ipdgrids",
         {"ipd/line1.ipd"},
         "taken.out",
         "line1.ipd\ntaken.out\n",
         "y",
         "",
         "  \n"},
    };
    const std::string strace = "timeout 120 /usr/bin/strace -qq -e trace=read ";
    for (const CutAnswer& c : cases) {
        SCOPED_TRACE(c.what);
        const auto prepare = [&](const testutil::TempDir& dir) {
            apptest::copy_samples(dir, c.samples);
            if (!c.earlier.empty()) testutil::write_file(dir.file(c.earlier), "earlier\n");
        };
        const std::string program = apptest::program_path(c.program);
        testutil::TempDir traces;

        // The size of standard input's reads, from a run of the answers whole.
        const std::string probe_trace = traces.file("probe.txt");
        {
            testutil::TempDir dir;
            prepare(dir);
            const apptest::RunResult r = apptest::run(program, dir, {}, c.before + c.head + c.at_cut + c.rest,
                                                      strace + "-o " + apptest::shell_quote(probe_trace));
            ASSERT_EQ(r.status, 0) << r.out << r.err;
        }
        long block = 0;
        for (const std::string& call : read_calls(probe_trace))
            if (block == 0 && reads_stdin(call)) block = call_count(call);
        const long blanks = block - static_cast<long>(c.before.size() + c.head.size() + c.at_cut.size());
        ASSERT_GT(blanks, 0) << testutil::read_file(probe_trace);
        const std::string input =
            c.before + c.head + std::string(static_cast<std::size_t>(blanks), ' ') + c.at_cut + c.rest;

        // Which read call of the run is standard input's second, the one
        // that brings the rest of the answer.
        const std::string trace = traces.file("reads.txt");
        {
            testutil::TempDir dir;
            prepare(dir);
            const apptest::RunResult r =
                apptest::run(program, dir, {}, input, strace + "-o " + apptest::shell_quote(trace));
            ASSERT_EQ(r.status, 0) << r.out << r.err;
        }
        const std::vector<std::string> calls = read_calls(trace);
        int call = 0, stdin_reads = 0;
        for (std::size_t i = 0; i < calls.size() && call == 0; ++i) {
            if (!reads_stdin(calls[i])) continue;
            if (++stdin_reads == 1) {
                ASSERT_EQ(call_result(calls[i]), block) << calls[i];
            }
            if (stdin_reads == 2) call = static_cast<int>(i) + 1;
        }
        ASSERT_GT(call, 0) << testutil::read_file(trace);

        testutil::TempDir dir;
        prepare(dir);
        const std::vector<std::string> names = apptest::names_in(dir);
        const apptest::RunResult r = apptest::run(
            program, dir, {}, input,
            strace + "-o /dev/null -e inject=read:error=EIO:when=" + std::to_string(call));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, " cannot read standard input\n");
        EXPECT_EQ(apptest::names_in(dir), names);
        if (!c.earlier.empty()) {
            EXPECT_TRUE(testutil::read_file(dir.file(c.earlier)) == "earlier\n") << c.earlier << " was overwritten";
        }
    }
}

}  // namespace console_reads
