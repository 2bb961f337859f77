// obsmerge's maximum-difference mode end to end: a small four-file survey
// worked by hand, the per-run result file appended to, the per-receiver file
// updated, the source filter, and the refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/obsmerge_run.hpp"
#include "testutil.hpp"

namespace {

using obsmerge_test::lines;
using obsmerge_test::run;
using obsmerge_test::RunResult;

// One datum per line: c1 c2 p1 p2 value [sd]. Sources (0,10), (10,20) and
// (20,30) are numbered 1, 2, 3 in order of appearance. Configuration
// (0,10,30,40) has no modelled IP value.
//
//   configuration   potentials obs/mod   |diff|   IP obs/mod    |diff|
//   0 10 20 30      0.05 / 0.02          0.03     10.5 / 8.5    2
//   0 10 30 40      0.5 / 0.2            (>0.1)   5.5 / -       -
//   10 20 30 40     0.01 / 0.08          0.07     3.5 / 9.5     6
//   20 30 40 50     -0.04 / 0.04         0.08     1.25 / 1.75   0.5
// The files go into the folder, or into its subfolder 'sub' when given.
void write_survey(const testutil::TempDir& dir, const std::string& first_ip_model = "8.5",
                  const std::string& sub = "") {
    const std::string at = sub.empty() ? "" : sub + "/";
    if (!sub.empty()) std::filesystem::create_directories(dir.file(sub));
    testutil::write_file(dir.file(at + "res.obs"), "observed potentials\n"
                                              "0 10 20 30 0.05 0.001\n0 10 30 40 0.5 0.01\n"
                                              "10 20 30 40 0.01 0.001\n20 30 40 50 -0.04 0.001\n");
    testutil::write_file(dir.file(at + "res.pre"), "modelled potentials\n"
                                              "0 10 20 30 0.02\n0 10 30 40 0.2\n"
                                              "10 20 30 40 0.08\n20 30 40 50 0.04\n");
    testutil::write_file(dir.file(at + "ip.obs"), "observed IP\n"
                                             "0 10 20 30 10.5 1\n0 10 30 40 5.5 1\n"
                                             "10 20 30 40 3.5 1\n20 30 40 50 1.25 1\n");
    testutil::write_file(dir.file(at + "ip.pre"), "modelled IP\n"
                                             "0 10 20 30 " + first_ip_model + "\n"
                                             "10 20 30 40 9.5\n20 30 40 50 1.75\n");
}

const std::vector<std::string> FOUR = {"res.obs", "res.pre", "ip.obs", "ip.pre"};

std::vector<std::string> args(const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> a = {out};
    a.insert(a.end(), FOUR.begin(), FOUR.end());
    a.insert(a.end(), options.begin(), options.end());
    return a;
}

std::string pad(const std::string& s, std::size_t w) { return std::string(w - s.size(), ' ') + s; }

// A per-run line: (2F10.1,2(1X,E14.4)).
std::string run_line(const char* x, const char* y, const char* v, const char* ip) {
    return pad(x, 10) + pad(y, 10) + pad(v, 15) + pad(ip, 15);
}

// A per-receiver row: (4F10.1,2F10.0,8(1X,E14.5)).
std::string rx_row(std::vector<const char*> f) {
    std::string s;
    for (std::size_t k = 0; k < f.size(); ++k) s += pad(f[k], k < 6 ? 10 : 15);
    return s;
}

const std::string HEADER = "         X         Y           Vmax          IPmax";
const std::string RX_HEADER =
    "       p1x       p1y       p2x       p2y    pltptx    pltpty           Vmax            XVP            YVP"
    "          IPmax            XIP            YIP";
const char* const M_TEXT = "-0.99999E+05";

// Start obsmerge in the folder without waiting for it (its console output
// goes nowhere); the process number is returned.
pid_t start(const testutil::TempDir& dir, const std::vector<std::string>& a) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv = {const_cast<char*>(obsmerge_test::PROGRAM.c_str())};
    for (const std::string& s : a) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    ::execv(obsmerge_test::PROGRAM.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

TEST(ObsMergeMaxDiff, FirstRunWritesHeaderNextRunsAppend) {
    testutil::TempDir dir;
    write_survey(dir);
    const RunResult r1 = run(dir, args("max.txt", {"-M", "100", "200"}));
    ASSERT_EQ(r1.status, 0) << r1.out << r1.err;
    EXPECT_NE(r1.out.find("  dizazo size :    10.00000    \n"), std::string::npos) << r1.out;
    EXPECT_EQ(r1.out.find("mod res"), std::string::npos);
    EXPECT_EQ(testutil::read_file(dir.file("max.txt")),
              HEADER + "\n" + run_line("100.0", "200.0", "0.8000E-01", "0.6000E+01") + "\n");
    const RunResult r2 = run(dir, args("max.txt", {"-m", "-150.5", "250"}));
    ASSERT_EQ(r2.status, 0) << r2.out << r2.err;
    const auto l = lines(testutil::read_file(dir.file("max.txt")));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2], run_line("-150.5", "250.0", "0.8000E-01", "0.6000E+01"));
    // No data file, grids or point file in this mode.
    EXPECT_FALSE(testutil::read_file(dir.file("maxors.grd")).size() > 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmpdat0000.tmp")));
}

TEST(ObsMergeMaxDiff, AppendsAfterALastLineWithoutLineEnd) {
    testutil::TempDir dir;
    write_survey(dir);
    const std::string earlier = HEADER + "\n" + run_line("1.0", "2.0", "0.1000E+00", "0.1000E+01");
    testutil::write_file(dir.file("max.txt"), earlier);
    ASSERT_EQ(run(dir, args("max.txt", {"-M", "100", "200"})).status, 0);
    EXPECT_EQ(testutil::read_file(dir.file("max.txt")),
              earlier + "\n" + run_line("100.0", "200.0", "0.8000E-01", "0.6000E+01") + "\n");
}

TEST(ObsMergeMaxDiff, ExistingFileIsAppendedToAsItStands) {
    // Only a file that did not exist gets the header; whatever an existing
    // file holds stays in front of the new line.
    const std::string line = run_line("100.0", "200.0", "0.8000E-01", "0.6000E+01");
    const std::string rx_file = RX_HEADER + "\n";
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"text that is no result file", "some notes\n"},
        {"per-receiver file", rx_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir);
        testutil::write_file(dir.file("r.txt"), c.content);
        const RunResult r = run(dir, args("r.txt", {"-M", "100", "200"}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(testutil::read_file(dir.file("r.txt")), c.content + line + "\n");
    }
}

TEST(ObsMergeMaxDiff, SourceFilter) {
    struct Case {
        const char* what;
        const char* list;
        const char* v;
        const char* ip;
    };
    const Case cases[] = {
        {"source 1", "1", "0.3000E-01", "0.2000E+01"},
        {"sources 1 and 3", "1,3", "0.8000E-01", "0.2000E+01"},
        {"source 2", "2", "0.7000E-01", "0.6000E+01"},
        {"no listed source in the survey", "9", "0.0000E+00", "0.0000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir);
        const RunResult r = run(dir, args("max.txt", {"-M", "1", "2", "-T", c.list}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(lines(testutil::read_file(dir.file("max.txt"))),
                  (std::vector<std::string>{HEADER, run_line("1.0", "2.0", c.v, c.ip)}));
    }
}

TEST(ObsMergeMaxDiff, PerReceiverFileKeepsTheLargestAndItsOrigin) {
    testutil::TempDir dir;
    write_survey(dir);
    const RunResult r1 = run(dir, args("rx.txt", {"-M", "100", "200", "-R"}));
    ASSERT_EQ(r1.status, 0) << r1.out << r1.err;
    const std::vector<std::string> first = {
        RX_HEADER,
        rx_row({"20.0", "0.0", "30.0", "0.0", "25.", "0.", "0.30000E-01", "0.10000E+03", "0.20000E+03",
                "0.20000E+01", "0.10000E+03", "0.20000E+03"}),
        rx_row({"30.0", "0.0", "40.0", "0.0", "35.", "0.", "0.70000E-01", "0.10000E+03", "0.20000E+03",
                "0.60000E+01", "0.10000E+03", "0.20000E+03"}),
        rx_row({"30.0", "0.0", "40.0", "0.0", "35.", "0.", M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT}),
        rx_row({"40.0", "0.0", "50.0", "0.0", "45.", "0.", "0.80000E-01", "0.10000E+03", "0.20000E+03",
                "0.50000E+00", "0.10000E+03", "0.20000E+03"}),
    };
    EXPECT_EQ(lines(testutil::read_file(dir.file("rx.txt"))), first);

    // Same inputs elsewhere: nothing larger, nothing changes.
    ASSERT_EQ(run(dir, args("rx.txt", {"-M", "300", "400", "-R"})).status, 0);
    EXPECT_EQ(lines(testutil::read_file(dir.file("rx.txt"))), first);

    // A model whose first IP value departs by 6: receiver 1 takes the new
    // IP maximum and this run's origin; the rest stays.
    write_survey(dir, "4.5");
    ASSERT_EQ(run(dir, args("rx.txt", {"-M", "300", "400", "-R"})).status, 0);
    std::vector<std::string> second = first;
    second[1] = rx_row({"20.0", "0.0", "30.0", "0.0", "25.", "0.", "0.30000E-01", "0.10000E+03", "0.20000E+03",
                        "0.60000E+01", "0.30000E+03", "0.40000E+03"});
    EXPECT_EQ(lines(testutil::read_file(dir.file("rx.txt"))), second);
}

TEST(ObsMergeMaxDiff, PerReceiverRowsMatchedByPositionAndNeverDropped) {
    testutil::TempDir dir;
    write_survey(dir);
    // Rows out of order, and a receiver that this survey does not have.
    const std::string other = rx_row({"500.0", "0.0", "510.0", "0.0", "505.", "0.", "0.90000E-01", "0.10000E+01",
                                      "0.20000E+01", "0.10000E+01", "0.10000E+01", "0.20000E+01"});
    const std::string r4 = rx_row({"40.0", "0.0", "50.0", "0.0", "45.", "0.", "0.90000E-01", "0.70000E+01",
                                   "0.80000E+01", M_TEXT, M_TEXT, M_TEXT});
    const std::string r1 = rx_row({"20.0", "0.0", "30.0", "0.0", "25.", "0.", "0.10000E-01", "0.50000E+01",
                                   "0.60000E+01", "0.90000E+01", "0.50000E+01", "0.60000E+01"});
    testutil::write_file(dir.file("rx.txt"), RX_HEADER + "\n" + r4 + "\n" + other + "\n" + r1 + "\n");
    // Only source 1 takes part: receivers 1 and 2 (this run's highest is 2).
    const RunResult r = run(dir, args("rx.txt", {"-M", "100", "200", "-T", "1", "-R"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> want = {
        RX_HEADER,
        // 0.03 beats the stored 0.01; the stored IP 9 beats 2.
        rx_row({"20.0", "0.0", "30.0", "0.0", "25.", "0.", "0.30000E-01", "0.10000E+03", "0.20000E+03",
                "0.90000E+01", "0.50000E+01", "0.60000E+01"}),
        rx_row({"30.0", "0.0", "40.0", "0.0", "35.", "0.", M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT}),
        rx_row({"30.0", "0.0", "40.0", "0.0", "35.", "0.", M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT, M_TEXT}),
        // Receiver 4 took no part in this run but keeps its stored maxima.
        r4,
        other,
    };
    EXPECT_EQ(lines(testutil::read_file(dir.file("rx.txt"))), want);
}

TEST(ObsMergeMaxDiff, RefusalsLeaveTheFileAsItWas) {
    const std::string run_file = HEADER + "\n" + run_line("1.0", "2.0", "0.8000E-01", "0.6000E+01") + "\n";
    const std::string rx_file = RX_HEADER + "\n";
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> options;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"per-run file given -R", run_file, {"-M", "1", "2", "-R"}, " not a receiver result file (-R) : r.txt\n"},
        {"text file with -R", "some notes\n", {"-M", "1", "2", "-R"}, " not a receiver result file (-R) : r.txt\n"},
        {"damaged row", rx_file + "20 0 30 0 25 0 0.1 x 1 2 3 4\n", {"-M", "1", "2", "-R"},
         " error decoding line 2 of result file : r.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir);
        testutil::write_file(dir.file("r.txt"), c.content);
        const RunResult r = run(dir, args("r.txt", c.options));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(testutil::read_file(dir.file("r.txt")), c.content);
    }
}

TEST(ObsMergeMaxDiff, MissingOrUnreadableValuesEndWithStatusOne) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* names;
    };
    const std::vector<Case> cases = {
        {"-M without values", {"-M"}, "-M"},
        {"-M with one value", {"-M", "5"}, "-M"},
        {"-M value not a number", {"-M", "x", "1"}, "-M"},
        {"-T without a list", {"-M", "1", "2", "-T"}, "-T"},
        {"-T list of words", {"-M", "1", "2", "-T", "a,b"}, "-T"},
        {"-T list with a real", {"-M", "1", "2", "-T", "1.5"}, "-T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        write_survey(dir);
        const RunResult r = run(dir, args("max.txt", c.options));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_TRUE(testutil::read_file(dir.file("max.txt")).empty());
    }
}

TEST(ObsMergeMaxDiff, RunsSideBySideLoseNoLine) {
    // Runs started together in one folder, each with a position of its own,
    // add to one result file: every line arrives once, after one header.
    testutil::TempDir dir;
    write_survey(dir);
    constexpr int RUNS = 8, ROUNDS = 6;
    std::multiset<std::string> want;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<pid_t> pids;
        for (int k = 0; k < RUNS; ++k) {
            const std::string x = std::to_string(round * RUNS + k + 1);
            want.insert(run_line((x + ".0").c_str(), "200.0", "0.8000E-01", "0.6000E+01"));
            pids.push_back(start(dir, args("max.txt", {"-M", x, "200"})));
        }
        const auto deadline = std::chrono::steady_clock::now() + testutil::kChildLimit;
        for (pid_t pid : pids) {
            const testutil::ChildEnd end = testutil::wait_child_until(pid, deadline);
            EXPECT_EQ(end.exit_status(), 0) << end.status;
        }
    }
    std::vector<std::string> got = lines(testutil::read_file(dir.file("max.txt")));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), HEADER);
    EXPECT_EQ(got.size(), want.size() + 1) << "a header and one line per run";
    EXPECT_EQ(std::multiset<std::string>(got.begin() + 1, got.end()), want);
    // Nothing but the inputs and the result is left in the folder.
    EXPECT_EQ(apptest::names_in(dir),
              (std::vector<std::string>{"ip.obs", "ip.pre", "max.txt", "res.obs", "res.pre"}));
}

TEST(ObsMergeMaxDiff, DeviceOrPipeAtResultNameIsWrittenInPlaceNeverRead) {
    // What a run writes into a new result file (-R) or adds to an existing
    // one (-M: the line alone).
    std::string rx_text, line_text;
    {
        testutil::TempDir dir;
        write_survey(dir);
        ASSERT_EQ(run(dir, args("rx.txt", {"-M", "100", "200", "-R"})).status, 0);
        rx_text = testutil::read_file(dir.file("rx.txt"));
        line_text = run_line("100.0", "200.0", "0.8000E-01", "0.6000E+01") + "\n";
    }
    // A run that would hang or read without end is stopped by the guard
    // (status 124) and fails the case. The address sanitizer reserves more
    // address space than any limit would leave it: the time limit alone.
#if defined(__SANITIZE_ADDRESS__)
    const std::string guard = "timeout 5";
#else
    const std::string guard = "ulimit -v 2000000; timeout 5";
#endif
    for (const char* mode : {"-M", "-R"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> options = {"-M", "100", "200"};
        if (std::string(mode) == "-R") options.push_back("-R");
        {
            SCOPED_TRACE("/dev/zero");
            testutil::TempDir dir;
            write_survey(dir);
            const RunResult r = apptest::run(obsmerge_test::PROGRAM, dir, args("/dev/zero", options), "", guard);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        }
        {
            SCOPED_TRACE("FIFO");
            testutil::TempDir dir;
            write_survey(dir);
            const std::string fifo = dir.file("r.fifo");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            testutil::FifoReader reader(fifo);
            const RunResult r = apptest::run(obsmerge_test::PROGRAM, dir, args("r.fifo", options), "", guard);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(reader.finish(), std::string(mode) == "-R" ? rx_text : line_text);
            struct stat st {};
            ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
    }
}

// A run waiting for the reader of a pipe at its result name holds up no
// other run writing a result file of the same folder: a pipe is never read,
// so the run gives up the folder's lock before it opens it.
TEST(ObsMergeMaxDiff, ARunWaitingOnAPipeHoldsUpNoOtherRun) {
    testutil::TempDir dir;
    write_survey(dir);
    const std::string fifo = dir.file("r.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // In the background, waiting for a reader (for a minute at the most;
    // the reader below lets it go).
    std::string waiting = "cd " + apptest::shell_quote(dir.path().string()) + " && timeout 60 " +
                          apptest::shell_quote(obsmerge_test::PROGRAM);
    for (const std::string& a : args("r.fifo", {"-M", "100", "200"})) waiting += " " + apptest::shell_quote(a);
    ASSERT_EQ(testutil::run_shell(waiting + " </dev/null >/dev/null 2>&1 &").exit_status(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const RunResult r = apptest::run(obsmerge_test::PROGRAM, dir, args("other.txt", {"-M", "100", "200"}), "",
                                     "timeout 5");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(apptest::lines(testutil::read_file(dir.file("other.txt"))).size(), 2u);
    // The reader lets the waiting run end, its line written to the pipe.
    testutil::FifoReader reader(fifo);
    EXPECT_EQ(reader.finish(), run_line("100.0", "200.0", "0.8000E-01", "0.6000E+01") + "\n");
}

TEST(ObsMergeMaxDiff, PerReceiverRunsSideBySideKeepEveryRow) {
    // Runs started together update one per-receiver file, each from the
    // survey moved along the line to receivers of its own: every run's rows
    // are kept, whichever order the runs read and replaced the file in.
    testutil::TempDir dir;
    constexpr int RUNS = 8, ROUNDS = 5;
    std::multiset<int> want;  // the first electrode of every row
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<pid_t> pids;
        for (int k = 0; k < RUNS; ++k) {
            const int shift = 1000 * (round * RUNS + k + 1);
            const std::string sub = "s" + std::to_string(shift);
            write_survey(dir, "8.5", sub);
            std::vector<std::string> a = {"rx.txt"};
            for (const char* f : {"res.obs", "res.pre", "ip.obs", "ip.pre"}) {
                const std::string name = sub + "/" + f;
                a.push_back(name);
                const std::vector<std::string> in = lines(testutil::read_file(dir.file(name)));
                std::string out = in.at(0) + "\n";
                for (std::size_t n = 1; n < in.size(); ++n) {
                    std::istringstream fields(in[n]);
                    std::string tok;
                    for (int c = 0; fields >> tok; ++c)
                        out += (c < 4 ? std::to_string(std::stoi(tok) + shift) : tok) + " ";
                    out += "\n";
                }
                testutil::write_file(dir.file(name), out);
            }
            for (int p1 : {20, 30, 30, 40}) want.insert(shift + p1);
            for (const std::string& o : {std::string("-M"), std::to_string(shift), std::string("0"), std::string("-R")})
                a.push_back(o);
            pids.push_back(start(dir, a));
        }
        const auto deadline = std::chrono::steady_clock::now() + testutil::kChildLimit;
        for (pid_t pid : pids) {
            const testutil::ChildEnd end = testutil::wait_child_until(pid, deadline);
            EXPECT_EQ(end.exit_status(), 0) << end.status;
        }
    }
    const std::vector<std::string> got = lines(testutil::read_file(dir.file("rx.txt")));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), RX_HEADER);
    EXPECT_EQ(got.size(), want.size() + 1) << "a header and every run's rows";
    std::multiset<int> first;
    for (std::size_t n = 1; n < got.size(); ++n) first.insert(static_cast<int>(std::stod(got[n].substr(0, 10))));
    EXPECT_EQ(first, want);
}
