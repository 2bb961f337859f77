// The documentation kept true by machine: each program's reference page
// (docs/<program>.md) shows the text its --help prints, the README's table
// gives each program's command line as --help prints it, and the files a page
// says its example makes are the files the program makes when its demo script
// (scripts/demo/<program>.sh, the one ./demo.sh runs) runs.
//
// The pages mark what is checked with an HTML comment before a fenced block:
// "<!-- help -->" before the --help text, "<!-- demo-files -->" before the
// names of the files made. The demo script runs with a stand-in for the
// program that lists its folder before and after each real run, so the files
// the program made are told apart from the inputs the script copies and the
// console output it captures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPrograms = {"obsmerge", "meshslice", "meshexport", "ipmslice",
                                            "ipdgrids", "isoline",   "obsadjust",  "meshtrans",
                                            "ipmtrans", "polymask",  "dizazo"};

std::string source_root() { return fs::weakly_canonical(fs::path(IPS_TEST_DATA) / ".." / "..").string(); }

std::string page_path(const std::string& program) { return source_root() + "/docs/" + program + ".md"; }

// Each line without the blanks at its end (a page's editor may drop them).
std::string without_trailing_blanks(const std::string& text) {
    std::string out;
    for (std::string line : apptest::split_lines(text)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        out += line + "\n";
    }
    return out;
}

// The content of the fenced block that follows the marker line, or nothing
// when the marker or its block is missing; `count` tells how often the
// marker appears.
std::string marked_block(const std::string& page, const std::string& marker, int* count = nullptr) {
    const std::vector<std::string> lines = apptest::split_lines(page);
    std::string block;
    bool found = false;
    int n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != marker) continue;
        ++n;
        if (found) continue;
        std::size_t j = i + 1;
        if (j >= lines.size() || lines[j].rfind("```", 0) != 0) continue;
        for (++j; j < lines.size() && lines[j].rfind("```", 0) != 0; ++j) block += lines[j] + "\n";
        found = j < lines.size();
        if (!found) block.clear();
    }
    if (count) *count = n;
    return block;
}

std::set<std::string> words(const std::string& text) {
    std::set<std::string> s;
    std::istringstream in(text);
    for (std::string w; in >> w;) s.insert(w);
    return s;
}

std::string joined(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& w : s) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string help_text(const std::string& program) {
    testutil::TempDir dir;
    const apptest::RunResult r = apptest::run(apptest::program_path(program), dir, {"--help"});
    EXPECT_EQ(r.status, 0) << program << " --help";
    return r.out;
}

}  // namespace

class ProgramPage : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramPage, ShowsTheHelpTextItsProgramPrints) {
    const std::string& p = GetParam();
    const std::string page = testutil::read_file(page_path(p));
    ASSERT_FALSE(page.empty()) << "no page " << page_path(p);
    int markers = 0;
    const std::string block = marked_block(page, "<!-- help -->", &markers);
    EXPECT_EQ(markers, 1) << "one <!-- help --> block a page";
    ASSERT_FALSE(block.empty()) << "no fenced block after <!-- help -->";
    EXPECT_EQ(without_trailing_blanks(block), without_trailing_blanks(help_text(p)));
}

// The README's table of programs: one row per program, linking its page; the
// last cell gives the command line in code spans (a "|" in them escaped as
// "\|"), each of them one line of what --help prints, whole (after a ": "
// such as "Usage: ", before a gap of blanks and a remark).
TEST(DocsReadme, TheTableGivesEachProgramsCommandLineAsHelpPrintsIt) {
    const std::string readme = testutil::read_file(source_root() + "/README.md");
    ASSERT_FALSE(readme.empty());
    for (const std::string& p : kPrograms) {
        SCOPED_TRACE(p);
        const std::string lead = "| [" + p + "](docs/" + p + ".md) |";
        std::string row;
        int rows = 0;
        for (const std::string& line : apptest::split_lines(readme))
            if (line.rfind(lead, 0) == 0) {
                row = line;
                ++rows;
            }
        ASSERT_EQ(rows, 1) << "a table row beginning " << lead;
        std::vector<std::string> cells(1);
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
                cells.back() += '|';
                ++i;
            } else if (row[i] == '|') {
                cells.emplace_back();
            } else {
                cells.back() += row[i];
            }
        }
        while (!cells.empty() && cells.back().find_first_not_of(' ') == std::string::npos) cells.pop_back();
        ASSERT_FALSE(cells.empty());
        std::vector<std::string> spans;
        const std::string& last = cells.back();
        for (std::size_t b = last.find('`'); b != std::string::npos; b = last.find('`', b + 1)) {
            const std::size_t e = last.find('`', b + 1);
            if (e == std::string::npos) break;
            spans.push_back(last.substr(b + 1, e - b - 1));
            b = e;
        }
        ASSERT_FALSE(spans.empty()) << "no `command line` in the row's last cell";
        const std::vector<std::string> help = apptest::split_lines(without_trailing_blanks(help_text(p)));
        for (const std::string& usage : spans) {
            bool printed = false;
            for (const std::string& line : help) {
                const std::size_t at = line.find(usage);
                if (at == std::string::npos) continue;
                const std::size_t end = at + usage.size();
                // From the line's start or a ": " to its end or a gap of blanks.
                const bool starts = line.find_first_not_of(' ') == at || (at >= 2 && line.compare(at - 2, 2, ": ") == 0);
                const bool ends = end == line.size() || line.compare(end, 2, "  ") == 0;
                if (starts && ends) printed = true;
            }
            EXPECT_TRUE(printed) << "'" << usage << "' is not a command line that " << p << " --help prints";
        }
    }
}

// The demo script of each program runs in a fresh folder; the files its
// program made (new after one of its runs) are the page's list.
TEST_P(ProgramPage, ListsTheFilesItsDemoMakes) {
    const std::string& p = GetParam();
    const std::string script = source_root() + "/scripts/demo/" + p + ".sh";
    ASSERT_TRUE(fs::exists(script)) << script;
    int markers = 0;
    const std::string listed = marked_block(testutil::read_file(page_path(p)), "<!-- demo-files -->", &markers);
    EXPECT_EQ(markers, 1) << "one <!-- demo-files --> block a page";
    ASSERT_FALSE(listed.empty()) << "no fenced block after <!-- demo-files -->";

    // The stand-in: run K lists the folder into K.before and K.after.
    testutil::TempDir work, record;
    const std::string runs = record.file("runs"), standin = record.file("standin.sh");
    fs::create_directory(runs);
    const std::string q = apptest::shell_quote(runs);
    testutil::write_file(standin, "#!/bin/sh\n"
                                  "k=$(( $(ls " + q + " | wc -l) / 2 ))\n"
                                  "ls -A1 > " + q + "/$k.before\n" +
                                  apptest::shell_quote(apptest::program_path(p)) + " \"$@\"\n"
                                  "rc=$?\n"
                                  "ls -A1 > " + q + "/$k.after\n"
                                  "exit $rc\n");
    fs::permissions(standin, fs::perms::owner_all);
    const std::string cmd = "cd " + apptest::shell_quote(work.path().string()) + " && bash " +
                            apptest::shell_quote(script) + " " + apptest::shell_quote(standin) + " " +
                            apptest::shell_quote(source_root()) + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::set<std::string> made;
    int k = 0;
    for (; fs::exists(runs + "/" + std::to_string(k) + ".after"); ++k) {
        const std::set<std::string> before = words(testutil::read_file(runs + "/" + std::to_string(k) + ".before"));
        for (const std::string& f : words(testutil::read_file(runs + "/" + std::to_string(k) + ".after")))
            if (!before.count(f)) made.insert(f);
    }
    EXPECT_GT(k, 0) << "the demo script ran the program";
    EXPECT_EQ(joined(words(listed)), joined(made));
}

INSTANTIATE_TEST_SUITE_P(Docs, ProgramPage, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
