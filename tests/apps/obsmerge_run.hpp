// Running the built obsmerge in a scratch directory: its exit status and
// console output, with the answers to its questions on standard input.
#pragma once

#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "testutil.hpp"

namespace obsmerge_test {

inline const std::string PROGRAM = IPS_BINARY_DIR "/apps/obsmerge/obsmerge";

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline RunResult run(const testutil::TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input = "") {
    const std::string in = dir.file(".stdin"), out = dir.file(".stdout"), err = dir.file(".stderr");
    testutil::write_file(in, input);
    std::string cmd = "cd " + quote(dir.path().string()) + " && " + quote(PROGRAM);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " < " + quote(in) + " > " + quote(out) + " 2> " + quote(err);
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = testutil::read_file(out);
    r.err = testutil::read_file(err);
    return r;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
}

}  // namespace obsmerge_test
