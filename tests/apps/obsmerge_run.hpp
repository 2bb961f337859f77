// Running the built obsmerge in a scratch directory: its exit status and
// console output, with the answers to its questions on standard input.
#pragma once

#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace obsmerge_test {

inline const std::string PROGRAM = IPS_BINARY_DIR "/apps/obsmerge/obsmerge";

using RunResult = apptest::RunResult;

inline std::string quote(const std::string& s) { return apptest::shell_quote(s); }

inline RunResult run(const testutil::TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input = "") {
    return apptest::run(PROGRAM, dir, args, input);
}

using apptest::lines;

}  // namespace obsmerge_test
