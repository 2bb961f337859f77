// A dialogue whose standard input cannot be read (a folder given as standard
// input: every read fails) ends at once with " cannot read standard input"
// on standard error, status 1, at a name question and at a number question
// alike; the end of the input keeps its own meaning (a name question's
// message, a number question's run-time error).
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace console_reads
