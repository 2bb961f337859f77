// The documentation kept true by machine: each program's reference page
// (docs/<program>.md) shows the text its --help prints; the README's table
// gives each program's command line as it is typed and as --help prints it
// otherwise, and its sample command runs; the files a page says its example
// makes are the files the program makes when its demo script
// (scripts/demo/<program>.sh, the one ./demo.sh runs) runs; no command in the
// pages spells a program's name otherwise than as it is typed; every sample
// folder has a README naming its files; the picture script's options are the
// README's; every relative link leads to a file and heading; each program
// page lists its messages after "<!-- messages -->", each printed by a run
// of its program, on the stream and with the status the page gives, and
// each of those runs prints one of them; each user page (the
// README and the pages under docs/ but the developer page) holds at least
// one case (a console transcript of what a small input gives, kept beside the
// page's statement), and each case gives what it shows, run twice in one
// folder, leaving the sample files as they were; the runner of the cases is
// itself tested on pages of its own.
//
// The pages mark what is checked with an HTML comment before a fenced block:
// "<!-- help -->" before the --help text, "<!-- demo-files -->" before the
// names of the files made, "<!-- sample-run -->" before the README's command
// on a sample, "<!-- preview-usage -->" before the picture script's usage,
// "<!-- messages -->" before a list of messages (see MessageCase),
// "<!-- case -->" before a ```console block of commands, each after "$ " (a
// line ending in a backslash continued on a line beginning "> ") and followed
// by lines its output must hold (see PageCase).
// The demo script runs with a stand-in for the program that lists its folder
// before and after each real run, so the files the program made are told
// apart from the inputs the script copies and the console output it captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "built_programs.hpp"
#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "meshexport/lib/run.hpp"
#include "meshslice/lib/run.hpp"
#include "obsmerge/lib/run.hpp"
#include "platform/runscope.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace {

namespace fs = std::filesystem;

// Every program of the build: one without its page, its README row or its
// demo script fails here.
const std::vector<std::string>& kPrograms = apptest::BUILT_PROGRAMS;

std::string source_root() { return fs::weakly_canonical(fs::path(IPS_TEST_DATA) / ".." / "..").string(); }

std::string page_path(const std::string& program) { return source_root() + "/docs/" + program + ".md"; }

// A line without the blanks at its end (a page's editor may drop them).
std::string trimmed_end(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    return line;
}

// Each line without the blanks at its end.
std::string without_trailing_blanks(const std::string& text) {
    std::string out;
    for (const std::string& line : apptest::split_lines(text)) out += trimmed_end(line) + "\n";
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

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The README and the pages under docs/, as the checkout names them.
std::vector<std::string> pages() {
    std::vector<std::string> found{"README.md"};
    for (const auto& e : fs::directory_iterator(source_root() + "/docs"))
        if (e.path().extension() == ".md") found.push_back("docs/" + e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// The developer page is for those who change the code, not a user page: it
// describes the case format to them (with an indented example, not a case),
// and its cases would not be run.
const std::string kDeveloperPage = "docs/development.md";

// The user pages: the README and the pages under docs/ but the developer page.
std::vector<std::string> user_pages() {
    std::vector<std::string> found = pages();
    std::erase(found, kDeveloperPage);
    return found;
}

// The README, every page under docs/ and every sample folder's README.
std::vector<std::string> markdown_files() {
    std::vector<std::string> files;
    for (const std::string& page : pages()) files.push_back(source_root() + "/" + page);
    for (const auto& e : fs::directory_iterator(source_root() + "/samples"))
        if (e.is_directory() && fs::exists(e.path() / "README.md")) files.push_back((e.path() / "README.md").string());
    std::sort(files.begin(), files.end());
    return files;
}

// The code of a page as a user would copy it: the lines of its fenced and
// indented blocks and its code spans, without the fenced block after the
// marker `skip` (the --help text, printed as it is); of a case's block (after
// "<!-- case -->") only its commands, without their "$ " or "> ".
std::vector<std::string> code_of(const std::string& page, const std::string& skip) {
    std::vector<std::string> code;
    bool fenced = false, skipping = false, after_marker = false, in_case = false, after_case = false;
    for (const std::string& line : apptest::split_lines(page)) {
        if (line.rfind("```", 0) == 0) {
            if (!fenced) {
                skipping = after_marker;
                in_case = after_case;
            }
            fenced = !fenced;
            after_marker = after_case = false;
            continue;
        }
        after_marker = line == skip;
        after_case = trimmed_end(line) == "<!-- case -->";
        if (fenced && in_case) {
            if (line.rfind("$ ", 0) == 0 || line.rfind("> ", 0) == 0) code.push_back(line.substr(2));
            continue;
        }
        if (fenced) {
            if (!skipping) code.push_back(line);
            continue;
        }
        if (line.rfind("    ", 0) == 0) {
            code.push_back(line);
            continue;
        }
        for (std::size_t b = line.find('`'); b != std::string::npos; b = line.find('`', b + 1)) {
            const std::size_t e = line.find('`', b + 1);
            if (e == std::string::npos) break;
            code.push_back(line.substr(b + 1, e - b - 1));
            b = e;
        }
    }
    return code;
}

// The commands of a code line: the first word of the line and of each part
// after "|", ";", "&&" or "(", without a folder before it.
std::vector<std::string> commands_of(const std::string& line) {
    std::vector<std::string> cmds;
    std::string part;
    auto take = [&] {
        std::istringstream in(part);
        std::string w;
        if (in >> w) cmds.push_back(w.substr(w.find_last_of('/') == std::string::npos ? 0 : w.find_last_of('/') + 1));
        part.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '|' || c == ';' || c == '(' || (c == '&' && i + 1 < line.size() && line[i + 1] == '&')) {
            take();
            if (c == '&') ++i;
        } else {
            part += c;
        }
    }
    take();
    return cmds;
}

// The anchors of a page's headings as links name them: lower case, blanks
// as "-", punctuation other than "-" and "_" dropped.
std::set<std::string> heading_anchors(const std::string& page) {
    std::set<std::string> anchors;
    bool fenced = false;
    for (const std::string& line : apptest::split_lines(page)) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || line.empty() || line[0] != '#') continue;
        const std::size_t text = line.find_first_not_of('#');
        if (text == std::string::npos || line[text] != ' ') continue;
        std::string a;
        for (char c : line.substr(text + 1)) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
                a += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                a += '-';
        }
        anchors.insert(a);
    }
    return anchors;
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
// "\|"), each of them the program's name as it is typed, then one line of what
// --help prints, whole (after a ": " such as "Usage: ", before a gap of blanks
// and a remark), whose name may be printed in capitals ("ObsMerge").
TEST(DocsReadme, TheTableGivesEachProgramsCommandLineAsTyped) {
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
            EXPECT_TRUE(usage == p || usage.rfind(p + " ", 0) == 0)
                << "'" << usage << "' does not begin with the command " << p;
            bool printed = false;
            for (const std::string& printed_line : help) {
                // The program's name as --help prints it, in whatever case.
                std::string line = printed_line;
                const std::string low = lower(line);
                for (std::size_t at = low.find(p); at != std::string::npos; at = low.find(p, at + p.size()))
                    line.replace(at, p.size(), p);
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

// The README's command on a sample runs from the checkout's top as written:
// here a folder whose build/ and samples/ are the build's and the checkout's.
TEST(DocsReadme, TheSampleCommandRunsAsWritten) {
    int markers = 0;
    const std::string block =
        marked_block(testutil::read_file(source_root() + "/README.md"), "<!-- sample-run -->", &markers);
    EXPECT_EQ(markers, 1) << "one <!-- sample-run --> block";
    ASSERT_FALSE(block.empty()) << "no fenced block after <!-- sample-run -->";
    for (const std::string& command : apptest::split_lines(block)) {
        if (command.find_first_not_of(' ') == std::string::npos) continue;
        SCOPED_TRACE(command);
        testutil::TempDir top;
        fs::create_directory_symlink(IPS_BINARY_DIR, top.path() / "build");
        fs::create_directory_symlink(source_root() + "/samples", top.path() / "samples");
        const std::string cmd = "cd " + apptest::shell_quote(top.path().string()) + " && " + command + " > out.txt 2>&1";
        EXPECT_EQ(testutil::run_shell(cmd).exit_status(), 0) << testutil::read_file(top.file("out.txt"));
        std::set<std::string> made;
        for (const auto& e : fs::directory_iterator(top.path())) made.insert(e.path().filename().string());
        for (const char* ours : {"build", "samples", "out.txt"}) made.erase(ours);
        EXPECT_FALSE(made.empty()) << "the command made no file";
    }
}

// Commands are written as they are typed: a page may not show `ObsMerge
// out.dat ...` (not found), only the --help block shows the name as printed.
TEST(DocsPages, CommandsSpellEachProgramAsItIsTyped) {
    for (const std::string& file : markdown_files()) {
        SCOPED_TRACE(file);
        for (const std::string& line : code_of(testutil::read_file(file), "<!-- help -->"))
            for (const std::string& cmd : commands_of(line))
                for (const std::string& p : kPrograms)
                    EXPECT_FALSE(lower(cmd) == p && cmd != p) << "'" << cmd << "' in: " << line;
    }
}

// Every folder of samples/ has a README that names each of its files in a
// code span.
TEST(DocsSamples, EveryFolderHasAReadmeNamingItsFiles) {
    int folders = 0;
    for (const auto& d : fs::directory_iterator(source_root() + "/samples")) {
        if (!d.is_directory()) continue;
        ++folders;
        SCOPED_TRACE(d.path().string());
        const fs::path readme = d.path() / "README.md";
        ASSERT_TRUE(fs::exists(readme)) << "no README.md";
        const std::string text = testutil::read_file(readme.string());
        for (const auto& f : fs::directory_iterator(d.path())) {
            const std::string name = f.path().filename().string();
            if (!f.is_regular_file() || name == "README.md" || name[0] == '.') continue;
            EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name << " is not named";
        }
    }
    EXPECT_GT(folders, 0);
}

// The usage block of the picture script in the README gives every option the
// script takes, and none that it does not.
TEST(DocsReadme, ThePictureScriptsUsageGivesEveryOption) {
    const std::string script = testutil::read_file(source_root() + "/scripts/grid_preview.py");
    ASSERT_FALSE(script.empty());
    std::set<std::string> taken;
    const std::string call = "add_argument(\"-";
    for (std::size_t at = script.find(call); at != std::string::npos; at = script.find(call, at + 1)) {
        const std::size_t b = at + call.size() - 1, e = script.find('"', b);
        taken.insert(script.substr(b, e - b));
    }
    EXPECT_TRUE(taken.count("-o") && taken.count("--quiet")) << joined(taken);

    int markers = 0;
    const std::string usage =
        marked_block(testutil::read_file(source_root() + "/README.md"), "<!-- preview-usage -->", &markers);
    EXPECT_EQ(markers, 1) << "one <!-- preview-usage --> block";
    ASSERT_FALSE(usage.empty()) << "no fenced block after <!-- preview-usage -->";
    std::set<std::string> shown;
    for (std::size_t i = 0; i < usage.size(); ++i) {
        if (usage[i] != '-' || (i > 0 && usage[i - 1] != '[' && usage[i - 1] != ' ')) continue;
        std::size_t e = i;
        while (e < usage.size() && (usage[e] == '-' || std::isalnum(static_cast<unsigned char>(usage[e])))) ++e;
        shown.insert(usage.substr(i, e - i));
        i = e;
    }
    EXPECT_EQ(joined(shown), joined(taken));
}

// Every relative link of the README, the pages and the samples' READMEs leads
// to a file, and its anchor to a heading of that file; the README links the
// developer page.
TEST(DocsPages, EveryLinkLeadsToAFileAndHeading) {
    for (const std::string& file : markdown_files()) {
        SCOPED_TRACE(file);
        const std::string page = testutil::read_file(file);
        bool fenced = false;
        int links = 0;
        for (const std::string& line : apptest::split_lines(page)) {
            if (line.rfind("```", 0) == 0) fenced = !fenced;
            if (fenced) continue;
            for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
                const std::size_t e = line.find(')', at + 2);
                if (e == std::string::npos) break;
                const std::string target = line.substr(at + 2, e - at - 2);
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
                ++links;
                const std::size_t hash = target.find('#');
                const std::string path = target.substr(0, hash);
                const fs::path to = path.empty() ? fs::path(file) : fs::path(file).parent_path() / path;
                ASSERT_TRUE(fs::exists(to)) << "link " << target << ": no " << to;
                if (hash == std::string::npos) continue;
                const std::set<std::string> anchors = heading_anchors(testutil::read_file(to.string()));
                EXPECT_TRUE(anchors.count(target.substr(hash + 1))) << "link " << target << ": no such heading";
            }
        }
        if (file == source_root() + "/README.md") {
            EXPECT_NE(page.find("](docs/development.md)"), std::string::npos) << "the README links the developer page";
            EXPECT_GT(links, 11);
        }
    }
}

// ./demo.sh runs every program of the build, each once: its `programs=(...)`
// list names them all and nothing else.
TEST(DocsDemo, TheDemoRunsEveryProgramOfTheBuild) {
    std::vector<std::string> listed;
    for (const std::string& line : apptest::split_lines(testutil::read_file(source_root() + "/demo.sh"))) {
        if (line.rfind("programs=(", 0) != 0) continue;
        std::istringstream names(line.substr(10, line.find(')') - 10));
        for (std::string n; names >> n;) listed.push_back(n);
    }
    ASSERT_FALSE(listed.empty()) << "no programs=(...) line in demo.sh";
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> built = kPrograms;
    std::sort(built.begin(), built.end());
    EXPECT_EQ(listed, built);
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
    ASSERT_EQ(testutil::run_shell(cmd).exit_status(), 0) << cmd;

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

// The runs that show the messages the pages list: each one in a fresh folder
// with the sample files, the files given and the sockets named (an input that
// exists but cannot be opened, whoever runs the test), its arguments and the
// answers on standard input.
struct MessageCase {
    std::string program;
    std::vector<std::string> samples;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> sockets {};
};

// A sample's lines from the first to the last (1-based), each with its line end.
std::string sample_lines(const std::string& rel, std::size_t first, std::size_t last) {
    const std::vector<std::string> lines = apptest::split_lines(testutil::read_file(apptest::sample(rel)));
    std::string out;
    for (std::size_t i = first; i <= last && i <= lines.size(); ++i) out += lines[i - 1] + "\n";
    return out;
}

// A sample's text with its line N (1-based) replaced by LINE.
std::string sample_with_line(const std::string& rel, std::size_t n, const std::string& line) {
    return apptest::with_line(testutil::read_file(apptest::sample(rel)), n, line);
}

std::vector<MessageCase> message_cases() {
    const std::string esri_values = "1 2 3\n4 5 6\n7 8 9\n" + std::string(60, ' ') + "\n";
    const std::string ipm = sample_lines("ipm/line1.ipm", 1, 2) + "     0.0    1000.0    5000.0    300.00 1.0\n" +
                            sample_lines("ipm/line1.ipm", 4, 400);
    const std::string con = testutil::read_file(apptest::sample("mesh/hill.con"));
    const std::string local = testutil::read_file(apptest::sample("obsadjust/local.obs"));
    const std::string regional = "obsadjust/regional_grav.obs", params = "polymask/inside.inp";
    const std::string dump = "survey.dmp\nout.dat\n0\n0\n";
    // Meshes whose cell widths leave no core to find: four x segments of one width; x cells narrower than
    // the third segment's but every depth cell thicker.
    const std::string one_width_msh = "4\n0 10 1\n20 1\n30 1\n40 1\n2\n0 10 1\n20 1\n";
    const std::string one_width_con = "4 2\n1 1 1 1\n1 1 1 1\n";
    const std::string thick_msh = "6\n0 100 1\n150 1\n170 1\n180 2\n200 1\n250 1\n2\n0 50 1\n100 1\n";
    const std::string thick_con = "7 2\n1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n";
    // Counted inputs with a line repeated, or a line after the last.
    const std::string dup_con = sample_lines("mesh/hill.con", 1, 42) + sample_lines("mesh/hill.con", 42, 9999);
    const std::string dup_chg = sample_lines("mesh/hill.chg", 1, 100) + sample_lines("mesh/hill.chg", 100, 9999);
    const std::string extra_msh = testutil::read_file(apptest::sample("mesh/hill.msh")) + "4000 2\n";
    const std::string extra_topo = testutil::read_file(apptest::sample("mesh/hill.topo")) + "5000 100.00\n";
    // A name longer than the system takes, of a file that exists.
    std::string deep;
    while (deep.size() < PATH_MAX) deep += "./";
    return {
        {"dizazo", {"dizazo/survey.dmp"}, {}, {}, deep + "survey.dmp\n"},
        {"ipdgrids", {"ipd/line1.ipd"}, {}, {deep + "line1.ipd"}, ""},
        {"ipmslice", {"ipm/line1.ipm"}, {}, {deep + "line1.ipm"}, ""},
        {"ipmtrans", {"ipm/line1.ipm"}, {}, {deep + "line1.ipm", "o.ipm"}, ""},
        {"isoline", {"isoline/anomaly.grd", "isoline/levels.txt"}, {}, {"anomaly.grd", deep + "levels.txt", "o.cnt"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {},
         {"hill.msh", "hill.con", deep + "hill.chg", "a"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {}, {deep + "hill.msh", "hill.con", "a.grd"}, ""},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, {}, {"hill.msh", deep + "hill.con", "o.con"}, ""},
        {"obsadjust", {"obsadjust/local.obs"}, {}, {deep + "local.obs", "+", "1", "o.obs", "1", "0"}, ""},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {}, {"z.dat", deep + "dcobs.obs", "dcmod.pre"}, ""},
        {"polymask", {"polymask/inside.inp", "polymask/points.dat", "polymask/area.pol"}, {},
         {deep + "inside.inp", "o.dat"}, ""},
        {"dizazo", {"dizazo/survey.dmp"}, {}, {}, dump + "100\n500\n3\n"},
        {"dizazo", {"dizazo/survey.dmp"}, {}, {}, dump + "500\n100\n"},
        {"dizazo", {"dizazo/survey.dmp"}, {}, {}, dump + "-5\n500\n"},
        {"meshtrans", {"mesh/hill.msh"}, {{"m.con", "111 38\n" + con.substr(con.find('\n') + 1)}}, {"hill.msh", "m.con", "o.con"}, ""},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, {{"n.topo", "-5 200\n0 100\n"}},
         {"hill.msh", "hill.con", "o.con", "n.topo"}, ""},
        {"ipmtrans", {}, {{"f.ipm", ipm}}, {"f.ipm", "o.ipm"}, ""},
        {"ipmslice", {"ipm/line1.ipm"}, {}, {"line1.ipm", "-C12O"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {}, {"hill.msh", "hill.con", "a.grd", "-P1.5,0,0"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {}, {"hill.msh", "hill.con", "a.grd", "-P2147483648,0,0"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {}, {"hill.msh", "hill.con", "a.grd", "-P0,-2147483649,0"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {}, {"hill.msh", "hill.con", "a.grd", "-P3,3,0,2"}, ""},
        // Without -P: x cells all of one width (no x core), then depth cells all thicker than the third x
        // segment's cells (no depth core).
        {"meshslice", {}, {{"m.msh", one_width_msh}, {"m.con", one_width_con}}, {"m.msh", "m.con", "a.grd"}, ""},
        {"meshslice", {}, {{"m.msh", thick_msh}, {"m.con", thick_con}}, {"m.msh", "m.con", "a.grd"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {},
         {"hill.msh", "hill.con", "hill.chg", "a", "-P1.5,0,0"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {},
         {"hill.msh", "hill.con", "hill.chg", "a", "-P2147483648,0,0"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {},
         {"hill.msh", "hill.con", "hill.chg", "a", "-P0,-2147483649,0"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {},
         {"hill.msh", "hill.con", "hill.chg", "a", "-P3,3,0,2"}, ""},
        {"meshexport", {}, {{"m.msh", one_width_msh}, {"m.con", one_width_con}}, {"m.msh", "m.con", "m.con", "a"}, ""},
        {"meshexport", {}, {{"m.msh", thick_msh}, {"m.con", thick_con}}, {"m.msh", "m.con", "m.con", "a"}, ""},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {}, {"z.dat", "dcobs.obs", "dcmod.pre", "-Z"}, ""},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre"}, {}, {"z.dat", "dcobs.obs", "dcmod.pre", "-Dc"}, ""},
        // A cell size or extent beyond single precision, by kind of header.
        {"isoline", {"isoline/levels.txt"},
         {{"a.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1e300\n" + esri_values}},
         {"a.asc", "levels.txt", "o.cnt"}, ""},
        {"isoline", {"isoline/levels.txt"},
         {{"b.asc", "ncols 3\nnrows 3\nxllcorner 1e300\nyllcorner 0\ncellsize 1\n" + esri_values}},
         {"b.asc", "levels.txt", "o.cnt"}, ""},
        {"isoline", {"isoline/levels.txt"},
         {{"c.ers", "DatasetHeader Begin\nCellType = IEEE4ByteReal\nNrOfLines = 2\nNrOfCellsPerLine = 2\n"
                    "Xdimension = 1e300\nYdimension = 1\nEastings = 0\nNorthings = 0\nDatasetHeader End\n"},
          {"c", std::string(16, '\0')}},
         {"c.ers", "levels.txt", "o.cnt"}, ""},
        {"isoline", {"isoline/levels.txt"},
         {{"d.gxf", "#POINTS\n3\n#ROWS\n3\n#PTSEPARATION\n1e300\n#RWSEPARATION\n1\n#XORIGIN\n0\n#YORIGIN\n0\n"
                    "#GRID\n1 2 3\n4 5 6\n7 8 9\n"}},
         {"d.gxf", "levels.txt", "o.cnt"}, ""},
        {"obsadjust", {}, {}, {"none.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs"}, {}, {"local.obs", "x", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs"}, {}, {"local.obs", "-", "1e39", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {}, {{"empty.obs", ""}}, {"empty.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {}, {{"blank.obs", "\n" + local}}, {"blank.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {}, {{"two.obs", "1 2\n"}}, {"two.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs", regional}, {},
         {"local.obs", "-", "regional_grav.obs", "r.obs", "0,01", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs", regional}, {}, {"local.obs", "-", "regional_grav.obs", "r.obs"}, "x\n"},
        {"obsadjust", {"obsadjust/local.obs", regional}, {}, {"local.obs", "-", "regional_grav.obs", "r.obs", "5"}, ""},
        // A magnetic file read as a gravity file: its first line is no count.
        {"obsadjust", {"obsadjust/mag.obs"},
         {{"mag_grav.obs", testutil::read_file(apptest::sample("obsadjust/mag.obs"))}},
         {"mag.obs", "-", "mag_grav.obs", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs"}, {{"short_grav.obs", sample_with_line(regional, 1, "29")}},
         {"local.obs", "-", "short_grav.obs", "r.obs", "5", "0.01"}, ""},
        // The second station 0.5 m off in x and 0.6 m in y.
        {"obsadjust", {"obsadjust/local.obs"},
         {{"off_grav.obs", sample_with_line(regional, 3, "    1100.5    2000.6     352.0      1.9000")}},
         {"local.obs", "-", "off_grav.obs", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {},
         {{"bad.obs", sample_with_line("obsadjust/local.obs", 3, "    1100.0    2x     352.0      2.1724    0.0200")}},
         {"bad.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {}, {{"few.obs", sample_lines("obsadjust/local.obs", 1, 5)}},
         {"few.obs", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {}, {}, {"/proc/self/mem", "+", "100", "r.obs", "5", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs"}, {}, {"local.obs", "+", "100", "r.obs", "1e38", "0.01"}, ""},
        {"obsadjust", {"obsadjust/local.obs", regional}, {},
         {"local.obs", "-", "regional_grav.obs", "r.obs", "5", "0.01"}, ""},
        {"polymask", {"polymask/inside.inp"}, {}, {"inside.inp"}, ""},
        {"polymask", {"polymask/inside.inp"}, {}, {"inside.inp", " "}, ""},
        {"polymask", {}, {}, {"none.inp", "o.dat"}, ""},
        {"polymask", {}, {{"p.inp", sample_with_line(params, 1, "none.dat")}}, {"p.inp", "o.dat"}, ""},
        {"polymask", {"polymask/points.dat"}, {{"p.inp", sample_with_line(params, 5, "none.pol")}},
         {"p.inp", "o.dat"}, ""},
        {"polymask", {"polymask/points.dat", "polymask/area.pol"},
         {{"p.inp", sample_with_line(params, 2, "x,2,1,2,3")}},
         {"p.inp", "o.dat"}, ""},
        {"polymask", {params, "polymask/points.dat"},
         {{"area.pol", sample_with_line("polymask/area.pol", 4, "152.35, x")}},
         {"inside.inp", "o.dat"}, ""},
        {"polymask", {params, "polymask/points.dat"}, {{"area.pol", sample_lines("polymask/area.pol", 1, 4)}},
         {"inside.inp", "o.dat"}, ""},
        // A data file that exists but cannot be opened.
        {"polymask", {"polymask/area.pol"}, {{"p.inp", sample_with_line(params, 1, "sock")}}, {"p.inp", "o.dat"}, "",
         {"sock"}},
        {"polymask", {"polymask/area.pol"}, {{"p.inp", sample_with_line(params, 1, "/proc/self/mem")}},
         {"p.inp", "o.dat"}, ""},
        // Counted inputs holding values after the last their counts call for.
        {"meshslice", {"mesh/hill.msh"}, {{"dup.con", dup_con}}, {"hill.msh", "dup.con", "a.grd"}, ""},
        {"meshslice", {"mesh/hill.con"}, {{"x.msh", extra_msh}}, {"x.msh", "hill.con", "a.grd"}, ""},
        {"meshslice", {"mesh/hill.msh", "mesh/hill.con"}, {{"x.topo", extra_topo}},
         {"hill.msh", "hill.con", "a.grd", "x.topo"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con"}, {{"dup.chg", dup_chg}},
         {"hill.msh", "hill.con", "dup.chg", "o"}, ""},
        {"meshexport", {"mesh/hill.con", "mesh/hill.chg"}, {{"x.msh", extra_msh}},
         {"x.msh", "hill.con", "hill.chg", "o"}, ""},
        {"meshexport", {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"}, {{"x.topo", extra_topo}},
         {"hill.msh", "hill.con", "hill.chg", "o", "x.topo"}, ""},
        {"meshtrans", {"mesh/hill.msh"}, {{"dup.con", dup_con}}, {"hill.msh", "dup.con", "o.con"}, ""},
        {"meshtrans", {"mesh/hill.con"}, {{"x.msh", extra_msh}}, {"x.msh", "hill.con", "o.con"}, ""},
        {"meshtrans", {"mesh/hill.msh", "mesh/hill.con"}, {{"x.topo", extra_topo}},
         {"hill.msh", "hill.con", "o.con", "x.topo"}, ""},
        {"obsadjust", {}, {{"dup.obs", sample_lines("obsadjust/mag.obs", 1, 17) + sample_lines("obsadjust/mag.obs", 17, 99)}},
         {"dup.obs", "+", "100", "d.obs", "2", "0"}, ""},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs"},
         {{"del15.pre", sample_lines("survey/ipmod.pre", 1, 14) + sample_lines("survey/ipmod.pre", 16, 999)}},
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "del15.pre"}, ""},
        {"obsmerge", {"survey/dcobs.obs", "survey/dcmod.pre", "survey/ipobs.obs"},
         {{"dup238.pre", sample_lines("survey/ipmod.pre", 1, 238) + sample_lines("survey/ipmod.pre", 238, 999)}},
         {"m.dat", "dcobs.obs", "dcmod.pre", "ipobs.obs", "dup238.pre"}, ""},
    };
}

// Makes a Unix socket of that name in the folder: a name that exists and
// that nobody, root included, can open as a file.
void make_socket(const testutil::TempDir& dir, const std::string& name) {
    // Bound by its name relative to the folder, in a child that goes there:
    // the folder's full path may be longer than a socket's address holds.
    const int rc = testutil::in_child([&] {
        if (::chdir(dir.path().c_str()) != 0) return 1;
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        if (sock < 0 || name.size() >= sizeof addr.sun_path) return 2;
        name.copy(addr.sun_path, name.size());
        return ::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 3;
    });
    ASSERT_EQ(rc, 0) << "cannot make the socket " << dir.file(name);
}

// The runs that show the messages of an outcome a healthy run cannot give:
// the program's entry run in this process, in a fresh folder with the
// sample files, with the gridder call replaced by one that gives it (the
// real gridder but for that outcome). What it prints on standard output,
// where these messages go, is its output.
struct GridderMessageCase {
    std::string program;
    std::vector<std::string> samples;
    std::vector<std::string> args;  // the program's name first
    MincGridder gridder;
};

std::vector<GridderMessageCase> gridder_message_cases() {
    const std::vector<std::string> survey = {"survey/dcobs.obs", "survey/dcmod.pre"};
    const std::vector<std::string> mesh = {"mesh/hill.msh", "mesh/hill.con", "mesh/hill.chg"};
    std::vector<GridderMessageCase> cases;
    for (const MincGridder& g :
         {apptest::grids_not_blanked_from(1), apptest::first_log_not_made(), apptest::first_grid_not_made()}) {
        cases.push_back({"obsmerge", survey, {"obsmerge", "m.dat", "dcobs.obs", "dcmod.pre"}, g});
        cases.push_back({"meshslice", mesh, {"meshslice", "hill.msh", "hill.con", "con.grd"}, g});
        cases.push_back({"meshexport", mesh, {"meshexport", "hill.msh", "hill.con", "hill.chg", "o"}, g});
        cases.push_back({"ipdgrids", {"ipd/line1.ipd"}, {"ipdgrids", "line1"}, g});
        cases.push_back({"ipmslice", {"ipm/line1.ipm"}, {"ipmslice", "line1.ipm"}, g});
    }
    return cases;
}

// The program's entry, for the runs in this process.
int (*program_entry(const std::string& program))(int, char**) {
    if (program == "obsmerge") return obsmerge::run;
    if (program == "meshslice") return meshslice::run;
    if (program == "meshexport") return meshexport::run;
    if (program == "ipdgrids") return ipdgrids::run;
    if (program == "ipmslice") return ipmslice::run;
    ADD_FAILURE() << "no entry for " << program;
    return nullptr;
}

// One message of a page's list: `- "message" (status N, standard output|error)`,
// the bullet's lines joined by one blank; the message runs from the first
// quote to the quote before " (status", so that it may hold quotes itself.
struct ListedMessage {
    std::string text, bullet;
    int status = -1;
    bool on_err = false;
};

std::vector<ListedMessage> listed_messages(const std::string& page, int* markers) {
    std::vector<std::string> bullets;
    bool in_list = false;
    *markers = 0;
    for (const std::string& line : apptest::split_lines(page)) {
        if (line == "<!-- messages -->") {
            ++*markers;
            in_list = true;
            continue;
        }
        if (!in_list) continue;
        if (line.rfind("- ", 0) == 0) {
            bullets.push_back(line.substr(2));
        } else if (line.rfind("  ", 0) == 0 && !bullets.empty()) {
            bullets.back() += " " + line.substr(line.find_first_not_of(' '));
        } else {
            in_list = false;
        }
    }
    std::vector<ListedMessage> out;
    for (const std::string& b : bullets) {
        ListedMessage m;
        m.bullet = b;
        const std::size_t end = b.find("\" (status ");
        if (b.rfind("\"", 0) == 0 && end != std::string::npos) {
            m.text = b.substr(1, end - 1);
            const std::string rest = b.substr(end + 10);
            m.status = std::atoi(rest.c_str());
            const std::size_t comma = rest.find(", standard ");
            if (comma != std::string::npos && rest.compare(comma + 11, 6, "error)") == 0) m.on_err = true;
            else if (comma == std::string::npos || rest.compare(comma + 11, 7, "output)") != 0) m.status = -1;
        }
        out.push_back(m);
    }
    return out;
}

// Each program page lists its messages after "<!-- messages -->"; each
// one is printed by one of the program's runs above, on the stream and with
// the status the page gives, and each of those runs prints one of them.
TEST_P(ProgramPage, ListsMessagesItsProgramPrints) {
    const std::string& p = GetParam();
    int markers = 0;
    const std::vector<ListedMessage> listed = listed_messages(testutil::read_file(page_path(p)), &markers);
    ASSERT_GT(markers, 0) << "docs/" << p << ".md has no <!-- messages --> list: every program page lists its "
                             "messages";
    EXPECT_EQ(markers, 1) << "one <!-- messages --> list a page";
    ASSERT_FALSE(listed.empty()) << "no list after <!-- messages -->";
    std::vector<std::vector<std::string>> args;  // of each run
    std::vector<apptest::RunResult> runs;
    for (const MessageCase& c : message_cases()) {
        if (c.program != p) continue;
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        for (const auto& [name, content] : c.files) testutil::write_file(dir.file(name), content);
        for (const std::string& name : c.sockets) ASSERT_NO_FATAL_FAILURE(make_socket(dir, name));
        runs.push_back(apptest::run(apptest::program_path(p), dir, c.args, c.input));
        args.push_back(c.args);
    }
    for (const GridderMessageCase& c : gridder_message_cases()) {
        if (c.program != p) continue;
        testutil::TempDir dir;
        apptest::copy_samples(dir, c.samples);
        plat::RunScope scope;
        const seams::GridderForTesting harness(scope, c.gridder);
        const apptest::EntryOutcome o = apptest::run_entry_in(dir.path(), program_entry(p), c.args);
        runs.push_back({o.status, o.out, ""});
        args.push_back(std::vector<std::string>(c.args.begin() + 1, c.args.end()));
    }
    std::vector<bool> shown(runs.size(), false);
    for (const ListedMessage& m : listed) {
        SCOPED_TRACE(m.bullet);
        ASSERT_GE(m.status, 0) << "not - \"message\" (status N, standard output|standard error)";
        bool printed = false;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::string& stream = m.on_err ? runs[k].err : runs[k].out;
            if (runs[k].status == m.status && without_trailing_blanks(stream).find(m.text) != std::string::npos) {
                printed = true;
                shown[k] = true;
            }
        }
        EXPECT_TRUE(printed) << "no run prints \"" << m.text << "\" there with that status";
    }
    for (std::size_t k = 0; k < runs.size(); ++k)
        EXPECT_TRUE(shown[k]) << "the run with arguments " << joined(words([&] {
            std::string a;
            for (const std::string& w : args[k]) a += w + " ";
            return a;
        }())) << " prints no listed message: status " << runs[k].status << "\n" << runs[k].out << runs[k].err;
}

INSTANTIATE_TEST_SUITE_P(Docs, ProgramPage, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- the pages' cases ----

namespace {

// One command of a case: its text as the shell gets it (a continued line
// joined to the next by its backslash and a line end), its line in the page,
// and the lines its output must hold, in that order.
struct CaseCommand {
    std::string text;
    int line = 0;
    std::vector<std::string> expected;
};

// A "<!-- case -->" block: its marker's line in the page, its commands, and
// what is wrong with it as written ("" when nothing is). The commands run one
// after another in one shell (sh), in a fresh folder holding a copy of
// samples/, every program of the build on PATH by its name, in the C locale,
// standard input empty unless a command redirects or pipes it. The lines
// after a command, up to the next, are lines its output (both streams
// together) must hold in that order, other lines between them allowed,
// blanks at their ends aside. A command must end with status 0 unless the
// next command is `echo $?`, whose first line then gives the status. A
// marker without its block, a block without a command, a line before the
// first command and an `echo $?` without a status are faults of the page.
struct PageCase {
    int line = 0;
    std::vector<CaseCommand> commands;
    std::string problem;
};

const std::string kCaseMarker = "<!-- case -->";
const std::string kEchoStatus = "echo $?";

std::vector<PageCase> page_cases(const std::string& page) {
    const std::vector<std::string> lines = apptest::split_lines(page);
    std::vector<PageCase> cases;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed_end(lines[i]) != kCaseMarker) continue;
        PageCase c;
        c.line = static_cast<int>(i) + 1;
        std::size_t j = i + 1;
        if (j >= lines.size() || trimmed_end(lines[j]) != "```console") {
            c.problem = "the marker is not followed by a ```console block";
            cases.push_back(c);
            continue;
        }
        bool continued = false;
        for (++j; j < lines.size() && lines[j].rfind("```", 0) != 0; ++j) {
            const std::string line = trimmed_end(lines[j]);
            const int at = static_cast<int>(j) + 1;
            const auto wrong = [&](const std::string& what) {
                if (c.problem.empty()) c.problem = "line " + std::to_string(at) + ": " + what;
            };
            if (continued) {
                if (line.rfind("> ", 0) != 0) wrong("a command ends in a backslash and the next line does not begin \"> \"");
                else c.commands.back().text += "\n" + line.substr(2);
            } else if (line.rfind("$ ", 0) == 0) {
                c.commands.push_back({line.substr(2), at, {}});
            } else if (c.commands.empty()) {
                wrong("a line before the first command (\"$ \")");
            } else {
                c.commands.back().expected.push_back(line);
                continue;
            }
            continued = !c.commands.empty() && !c.commands.back().text.empty() && c.commands.back().text.back() == '\\';
        }
        if (j >= lines.size()) c.problem = "the block is not closed";
        else if (continued) c.problem = "the last command ends in a backslash";
        else if (c.commands.empty()) c.problem = "the block holds no command (a line beginning \"$ \")";
        for (const CaseCommand& cmd : c.commands)
            if (c.problem.empty() && cmd.text == kEchoStatus &&
                (cmd.expected.empty() || cmd.expected[0].empty() ||
                 cmd.expected[0].find_first_not_of("0123456789") != std::string::npos))
                c.problem = "line " + std::to_string(cmd.line) + ": `echo $?` is not followed by a status";
        cases.push_back(c);
        i = j;
    }
    return cases;
}

// One run of a case's commands, as a user would type them: one after another
// in one shell, in `work` (a folder holding a copy of samples/), every
// program of the build on PATH, standard input empty. Each command's output
// (both streams) and status go to files of their own in `top`, named after
// the run (`pass`): the shell's streams are turned to them between two
// commands, so that each command stands in the script as typed (a
// redirected group around it would not do: some shells drop the redirection
// of a subshell inside one). The run ends within testutil's time limit for a
// child; a command still running then is the one without a status. Returns
// "" when every command gives what the case shows, else what differed.
std::string run_case_once(const PageCase& c, const testutil::TempDir& top, const fs::path& work, int pass) {
    std::string path;
    for (const std::string& p : kPrograms) path += fs::path(apptest::program_path(p)).parent_path().string() + ":";
    const std::string run = std::to_string(pass) + ".";
    const auto at = [&](const std::string& what, std::size_t k) {
        return top.file(run + what + std::to_string(k));
    };
    std::string script = "PATH=" + apptest::shell_quote(path) + "\"$PATH\"; LC_ALL=C; export PATH LC_ALL\n"
                         "cd " + apptest::shell_quote(work.string()) + " || exit 1\n"
                         "ips_case_return() { return \"$1\"; }\n"
                         "ips_case_status=0\n";
    for (std::size_t k = 0; k < c.commands.size(); ++k)
        script += "exec > " + apptest::shell_quote(at("out", k)) +
                  " 2>&1 < /dev/null; ips_case_return \"$ips_case_status\"\n" + c.commands[k].text +
                  "\nips_case_status=$?; echo \"$ips_case_status\" > " + apptest::shell_quote(at("status", k)) + "\n";
    testutil::write_file(top.file(run + "case.sh"), script);
    const std::string shell_log = top.file(run + "shell.log");
    testutil::run_shell("sh " + apptest::shell_quote(top.file(run + "case.sh")) + " > " +
                        apptest::shell_quote(shell_log) + " 2>&1 < /dev/null");

    for (std::size_t k = 0; k < c.commands.size(); ++k) {
        const CaseCommand& cmd = c.commands[k];
        const std::string shown = "$ " + cmd.text + "\n  (line " + std::to_string(cmd.line) + ")\n";
        std::string status = testutil::read_file(at("status", k));
        const std::string out = testutil::read_file(at("out", k));
        if (!status.empty() && status.back() == '\n') status.pop_back();
        if (status.empty())
            return shown + "did not end, or the shell ended before it:\n" + testutil::read_file(shell_log) + out;
        std::string wrong;
        const bool status_given = k + 1 < c.commands.size() && c.commands[k + 1].text == kEchoStatus;
        const std::string want = status_given ? c.commands[k + 1].expected[0] : "0";
        if (status != want) wrong += "ended with status " + status + ", the page gives " + want + "\n";
        const std::vector<std::string> got = apptest::split_lines(out);
        std::size_t from = 0;
        for (const std::string& line : cmd.expected) {
            std::size_t n = from;
            while (n < got.size() && trimmed_end(got[n]) != line) ++n;
            if (n == got.size()) {
                wrong += "prints no line\n" + line + "\n" + (from > 0 ? "after the lines before it\n" : "");
                break;
            }
            from = n + 1;
        }
        if (!wrong.empty()) return shown + wrong + "its output:\n" + out;
    }
    return "";
}

// The sample files the copy in `work` no longer holds as the checkout does:
// each one gone (moved or removed), or with another content or mode, named
// as a reader's copy of samples/ names it, one a line; "" when there is none.
std::string samples_changed(const fs::path& work) {
    const fs::path from = source_root() + "/samples";
    std::string changed;
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), from);
        const fs::path copy = work / "samples" / rel;
        const std::string name = "samples/" + rel.generic_string();
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(copy, ec)))
            changed += name + " is gone (moved or removed)\n";
        else if (testutil::read_file(copy.string()) != testutil::read_file(e.path().string()))
            changed += name + " holds another content\n";
        else if (fs::status(copy).permissions() != e.status().permissions())
            changed += name + " has another mode\n";
    }
    return changed;
}

// Runs a case as a reader of the pages does, in a folder holding a copy of
// samples/: twice in the same folder (a transcript runs the same way a
// second time, its own earlier outputs there), and after each run every
// sample file of the copy is as the checkout holds it (a transcript leaves
// no sample file changed, moved or removed). Returns "" when the case holds,
// else what differed and on which run.
std::string run_case(const PageCase& c) {
    testutil::TempDir top;
    const fs::path work = top.path() / "case";
    fs::create_directory(work);
    fs::copy(source_root() + "/samples", work / "samples", fs::copy_options::recursive);
    for (int pass = 1; pass <= 2; ++pass) {
        const std::string run = pass == 1 ? "its first run" : "its second run, in the same folder as the first";
        const std::string differed = run_case_once(c, top, work, pass);
        if (!differed.empty()) return "on " + run + ":\n" + differed;
        const std::string changed = samples_changed(work);
        if (!changed.empty())
            return "after " + run + ", a sample file is not as the checkout holds it (a case leaves every sample "
                   "file as it was):\n" + changed;
    }
    return "";
}

// The page-case runner: what the cases of a page (`text`, named `page` in
// what it says) fail to show, each case that differs or is written wrong in
// a paragraph of its own, or "" when every case holds. A page without a case
// fails: each user page shows at least one thing a small input gives.
std::string page_case_failures(const std::string& page, const std::string& text) {
    const std::vector<PageCase> cases = page_cases(text);
    if (cases.empty()) return page + " holds no <!-- case --> block: a user page shows at least one case\n";
    std::string failed;
    for (const PageCase& c : cases) {
        const std::string where = page + ", the case at line " + std::to_string(c.line) +
                                  (c.commands.empty() ? "" : " (`" + c.commands[0].text + "`)");
        if (!c.problem.empty()) {
            failed += where + ": " + c.problem + "\n\n";
            continue;
        }
        const std::string differed = run_case(c);
        if (!differed.empty()) failed += where + ":\n" + differed + "\n";
    }
    return failed;
}

}  // namespace

// The runner on pages of its own: each row but the first is a page it must
// refuse, for the reason given (and naming the command that differed, where
// one did), so that a check taken out of the runner fails its row even when
// another check still refuses the page.
TEST(DocsCaseRunner, RefusesEachFaultOfAPageAndPassesOneThatHolds) {
    struct Row {
        const char* what;
        std::string page;
        std::string command;  // "$ ..." as the refusal names it, or "" for a fault of the page as written
        std::string reason;   // "" for a page that must pass
    };
    const std::vector<Row> rows = {
        {"a page whose case holds",
         "Two copies of a file are the same, and a status is given after the command:\n\n"
         "<!-- case -->\n```console\n"
         "$ printf 'one\\ntwo\\nthree  \\n' > a.txt\n"
         "$ cp a.txt b.txt\n"
         "$ cmp a.txt b.txt\n"
         "$ cat a.txt\n"
         "one\n"
         "three\n"
         "$ sh -c 'echo to standard error >&2; exit 3'\n"
         "to standard error\n"
         "$ echo $?\n"
         "3\n"
         "$ echo one \\\n"
         "> two\n"
         "one two\n"
         "```\n",
         "", ""},
        {"a wrong status",
         "<!-- case -->\n```console\n$ sh -c 'exit 3'\n$ echo $?\n1\n```\n",
         "$ sh -c 'exit 3'", "ended with status 3, the page gives 1"},
        {"a failing command without `echo $?` after it",
         "<!-- case -->\n```console\n$ false\n$ echo after\nafter\n```\n",
         "$ false", "ended with status 1, the page gives 0"},
        {"a cmp of two different files",
         "<!-- case -->\n```console\n$ echo one > a.txt\n$ echo two > b.txt\n$ cmp a.txt b.txt\n```\n",
         "$ cmp a.txt b.txt", "ended with status 1, the page gives 0"},
        {"a missing line",
         "<!-- case -->\n```console\n$ echo one\ntwo\n```\n",
         "$ echo one", "prints no line\ntwo\n"},
        {"lines out of order",
         "<!-- case -->\n```console\n$ printf 'one\\ntwo\\n'\ntwo\none\n```\n",
         "$ printf 'one\\ntwo\\n'", "prints no line\none\nafter the lines before it\n"},
        {"a marker without its block",
         "<!-- case -->\nThe block went missing.\n\n```console\n$ true\n```\n",
         "", "the marker is not followed by a ```console block"},
        {"a block not closed",
         "<!-- case -->\n```console\n$ true\n",
         "", "the block is not closed"},
        {"`echo $?` without a number",
         "<!-- case -->\n```console\n$ false\n$ echo $?\nfailed\n```\n",
         "", "line 4: `echo $?` is not followed by a status"},
        {"a page without a case",
         "# A page\n\nNothing on it is run.\n",
         "", "self.md holds no <!-- case --> block"},
        {"an expected line that is only the start of an output line",
         "<!-- case -->\n```console\n$ echo one two\none\n```\n",
         "$ echo one two", "prints no line\none\n"},
        {"a block without a command",
         "<!-- case -->\n```console\n```\n",
         "", "the block holds no command"},
        {"text before the block's first command",
         "<!-- case -->\n```console\nFirst make a file:\n$ true\n```\n",
         "", "line 3: a line before the first command"},
        {"a case that fails when run a second time in the same folder",
         "<!-- case -->\n```console\n$ mkdir d\n$ ls\nd\n```\n",
         "$ mkdir d", "on its second run, in the same folder as the first:\n$ mkdir d\n"},
        {"a case that moves a sample file",
         "<!-- case -->\n```console\n$ cd samples/ipd\n$ mv line1.ipd other.ipd\n```\n",
         "", "after its first run, a sample file is not as the checkout holds it (a case leaves every sample file "
             "as it was):\nsamples/ipd/line1.ipd is gone (moved or removed)\n"},
        {"a case that changes a sample file",
         "<!-- case -->\n```console\n$ echo 1 >> samples/ipd/line1.ipd\n```\n",
         "", "samples/ipd/line1.ipd holds another content\n"},
        {"a case that changes a sample file's mode",
         "<!-- case -->\n```console\n$ chmod a+x samples/ipd/line1.ipd\n```\n",
         "", "samples/ipd/line1.ipd has another mode\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string failed = page_case_failures("self.md", row.page);
        if (row.reason.empty()) {
            EXPECT_EQ(failed, "");
            continue;
        }
        EXPECT_NE(failed.find(row.reason), std::string::npos) << failed;
        if (!row.command.empty()) {
            EXPECT_NE(failed.find(row.command + "\n  (line "), std::string::npos) << failed;
        }
    }
}

class PageCases : public ::testing::TestWithParam<std::string> {};

// Every "<!-- case -->" block of the user page is a transcript that holds when
// run, and the page holds at least one.
TEST_P(PageCases, GiveWhatThePageShows) {
    const std::string& page = GetParam();
    const std::string failed = page_case_failures(page, testutil::read_file(source_root() + "/" + page));
    EXPECT_TRUE(failed.empty()) << failed;
}

INSTANTIATE_TEST_SUITE_P(Docs, PageCases, ::testing::ValuesIn(user_pages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });
