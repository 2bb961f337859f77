// Runs a program's run() entry inside the fuzzing process: its command line
// given, standard input read from a string, its console output discarded, and
// every end of the run (a detected error, a run-time error, a normal end)
// returned by the entry as the exit status. The entry starts each run with
// clean standard streams, so nothing is reset here.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fuzzprog {

inline int run(int (*main_fn)(int, char**), const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> store = args;
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::istringstream in(input);
    std::ostringstream out, err;
    std::streambuf* cin0 = std::cin.rdbuf(in.rdbuf());
    std::streambuf* cout0 = std::cout.rdbuf(out.rdbuf());
    std::streambuf* cerr0 = std::cerr.rdbuf(err.rdbuf());
    const int status = main_fn(static_cast<int>(argv.size() - 1), argv.data());
    std::cin.rdbuf(cin0);
    std::cout.rdbuf(cout0);
    std::cerr.rdbuf(cerr0);
    return status;
}

}  // namespace fuzzprog
