// Running a built program in a scratch directory: its exit status and console
// output, with the answers to its questions on standard input.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testutil.hpp"

namespace apptest {

inline std::string program_path(const std::string& name) {
    return std::string(IPS_BINARY_DIR) + "/apps/" + name + "/" + name;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program run in DIR on ARGS, INPUT on its standard input, for
// testutil::kChildLimit at the most (a run still going then is killed, and
// the test fails naming its command). `limits` is shell text run before the
// program in the same shell (for example "ulimit -f 1;").
inline RunResult run(const std::string& program, const testutil::TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input = "", const std::string& limits = "") {
    const std::string in = dir.file(".stdin"), out = dir.file(".stdout"), err = dir.file(".stderr");
    testutil::write_file(in, input);
    std::string cmd = "cd " + shell_quote(dir.path().string()) + " && " + limits + " " + shell_quote(program);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += " < " + shell_quote(in) + " > " + shell_quote(out) + " 2> " + shell_quote(err);
    RunResult r;
    r.status = testutil::run_shell(cmd).exit_status();
    r.out = testutil::read_file(out);
    r.err = testutil::read_file(err);
    return r;
}

// A program run as an ordinary user, wherever the checkout sits. A
// superuser runs it through setpriv as user and group 65534, from a copy in
// a folder of its own that every user may enter: the build folder may lie
// where only its owner can go (root's home, a private temporary folder).
// Any other user is ordinary already and runs the program itself. The run's
// folder must let that user in: it is made under parent(), which that user
// can reach wherever TMPDIR points; run() redirects the standard streams as
// the caller, so its own files there need not be the user's.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const std::string& program)
        : program_(program), parent_(std::filesystem::temp_directory_path()) {
        if (::geteuid() != 0) return;
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/bin/setpriv")) {
            unusable_ = "cannot run as an ordinary user: no setpriv";
            return;
        }
        const testutil::UserFolder& reachable = testutil::ordinary_user_folder();
        if (reachable.parent.empty()) {
            unusable_ = "cannot run as an ordinary user: " + reachable.why_not;
            return;
        }
        parent_ = reachable.parent;
        copy_ = std::make_unique<testutil::TempDir>(parent_);
        const fs::path copy = copy_->path() / fs::path(program).filename();
        fs::copy_file(program, copy);
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(copy_->path(), open);
        fs::permissions(copy, open);
        program_ = copy.string();
        prefix_ = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups";
        const std::string probe = prefix_ + " " + shell_quote(program_) + " --version >/dev/null 2>&1";
        if (testutil::run_shell(probe).exit_status() != 0)
            unusable_ = "cannot run as an ordinary user: " + copy_->path().string() + " is out of its reach";
    }

    // Where the run's folder is made (a testutil::TempDir of that parent).
    const std::filesystem::path& parent() const { return parent_; }

    // Why the program cannot be run as an ordinary user here ("" when it can).
    const std::string& unusable() const { return unusable_; }

    RunResult run(const testutil::TempDir& dir, const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& limits = "") const {
        return apptest::run(program_, dir, args, input, limits + " " + prefix_);
    }

private:
    std::string program_;
    std::filesystem::path parent_;
    std::unique_ptr<testutil::TempDir> copy_;
    std::string prefix_, unusable_;
};

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
}
inline std::vector<std::string> lines(const std::string& text) { return split_lines(text); }
// TEXT with its line K (1-based) replaced by LINE, every line ended by "\n".
inline std::string with_line(const std::string& text, std::size_t k, const std::string& line) {
    std::vector<std::string> l = split_lines(text);
    l.at(k - 1) = line;
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
}
inline std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Whether one line of the run's console output is exactly text.
inline bool has_line(const RunResult& r, const std::string& text) {
    for (const std::string& l : split_lines(r.out))
        if (l == text) return true;
    return false;
}

// A file of the repository's samples/ folder.
inline std::string sample(const std::string& rel) { return std::string(IPS_TEST_DATA) + "/../../samples/" + rel; }

// Copies sample files ("folder/name") into the run's folder under their own names.
inline void copy_samples(const testutil::TempDir& dir, const std::vector<std::string>& files) {
    for (const std::string& f : files)
        std::filesystem::copy_file(sample(f), dir.file(std::filesystem::path(f).filename().string()));
}

// Whether a name in the run's folder is one of run()'s own files (the
// program's standard streams). Every other name, a hidden one included, is
// the program's: an output's unfinished copy is hidden.
inline bool harness_file(const std::string& name) {
    return name == ".stdin" || name == ".stdout" || name == ".stderr";
}

// The names the run's folder holds, run()'s own files left out, sorted.
inline std::vector<std::string> names_in(const testutil::TempDir& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (!harness_file(n)) v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Each of those names with its content; a symbolic link as "-> target", a
// folder as "folder:" and the names in it.
inline std::map<std::string, std::string> folder_contents(const testutil::TempDir& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> m;
    for (const std::string& n : names_in(dir)) {
        const fs::path p = dir.path() / n;
        if (fs::is_symlink(p)) {
            m[n] = "-> " + fs::read_symlink(p).string();
        } else if (fs::is_directory(p)) {
            std::vector<std::string> in;
            for (const auto& e : fs::directory_iterator(p)) in.push_back(e.path().filename().string());
            std::sort(in.begin(), in.end());
            m[n] = "folder:";
            for (const std::string& e : in) m[n] += " " + e;
        } else {
            m[n] = testutil::read_file(p.string());
        }
    }
    return m;
}

// Every occurrence of the folder's name in TEXT (a log names the folder it
// was made in) put as "<folder>".
inline std::string folder_put_by_name(std::string text, const testutil::TempDir& dir) {
    const std::string name = dir.path().string();
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
        text.replace(at, name.size(), "<folder>");
    return text;
}

// The files of the run's folder with their content (as folder_contents
// gives them), the folder's name put by name.
inline std::map<std::string, std::string> files_of(const testutil::TempDir& dir) {
    std::map<std::string, std::string> files = folder_contents(dir);
    for (auto& [name, content] : files) content = folder_put_by_name(content, dir);
    return files;
}

// Whether strace can trace a program here (and so make its calls fail).
inline bool strace_works() {
    return std::filesystem::exists("/usr/bin/strace") &&
           testutil::run_shell("/usr/bin/strace -o /dev/null true >/dev/null 2>&1").exit_status() == 0;
}

// Why a test that runs programs under strace (to make their system calls
// fail, or to follow them) does not run here, or "" when it does: strace is
// missing or may not trace, or the build is under the sanitizers. Such a
// test checks the program's logic, which the sanitizers do not change, and a
// traced run of a program built with them is several times slower: it runs
// once, in the ordinary build (CI's first pass).
inline std::string strace_not_here() {
    if (const std::string why = testutil::ordinary_build_only("a traced run checks the program's logic");
        !why.empty())
        return why;
    return strace_works() ? "" : "strace cannot trace here";
}

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace apptest
