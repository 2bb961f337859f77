// ipmtrans end to end: log mode and merge mode on small models and data
// files, the names, the dialogue, the refusals and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/entry_run.hpp"
#include "apps/program_run.hpp"
#include "ipdgrids/lib/run.hpp"
#include "ipmslice/lib/run.hpp"
#include "ipmtrans/lib/run.hpp"
#include "platform/file.hpp"
#include "testing/seams.hpp"
#include "testutil.hpp"

namespace {

using apptest::RunResult;

RunResult run_ipmtrans(const testutil::TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "") {
    return apptest::run(apptest::program_path("ipmtrans"), dir, args, input);
}

using apptest::has_line;

bool exists(const testutil::TempDir& dir, const std::string& name) { return std::filesystem::exists(dir.file(name)); }

// A model line of 14 values; resistivity and chargeability given.
std::string mline(int stn, double z, double res, double ip) {
    char b[200];
    std::snprintf(b, sizeof b, "%d 1000 5000 %g 1 2 3 4 5 6 %g 7.5 %g 0.25", stn, z, res, ip);
    return b;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

}  // namespace

TEST(IpmTrans, LogModeHeadersAndShift) {
    testutil::TempDir dir;
    std::vector<std::string> lines;
    for (int k = 1; k <= 20; ++k) lines.push_back(k == 3 ? "" : "! header " + std::to_string(k) + "   ");
    lines.push_back(mline(0, 100, 0.5, 10));
    lines.push_back("Stn late header");
    lines.push_back(mline(0, 80, 2000, 11));
    testutil::write_file(dir.file("res.ipm"), join(lines));
    const RunResult r = run_ipmtrans(dir, {"res", "out.ipm"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string expect;
    for (int k = 1; k <= 16; ++k)
        if (k != 3) expect += "! header " + std::to_string(k) + "\n";
    // The 16 kept header lines are the first 16 (the blank one counted,
    // not written); the line that stands between the data lines is skipped.
    std::string want = expect;
    want += "       0.0    1000.0    5000.0    100.00  1.0  2.0      3.00  4.0      5.00  6.0      0.70      7.50"
            "     10.00      0.25\n"
            "       0.0    1000.0    5000.0     80.00  1.0  2.0      3.00  4.0      5.00  6.0      4.30      7.50"
            "     11.00      0.25\n";
    EXPECT_EQ(testutil::read_file(dir.file("out.ipm")), want);
    EXPECT_FALSE(exists(dir, "out.ipd"));
}

TEST(IpmTrans, LogOfNonPositiveResistivityIsARunTimeError) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("res.ipm"), join({"Stn", mline(0, 100, 5, 10), mline(0, 90, 0, 10)}));
    const RunResult r = run_ipmtrans(dir, {"res.ipm", "out.ipm"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, 1);
    EXPECT_NE(r.err.find("res.ipm, line 3: the logarithm of a resistivity that is not above 0 is not defined"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(dir, "out.ipm"));
}

TEST(IpmTrans, MergeModeWithDataFiles) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("line1.ipm"), join({"! res", mline(0, 100, 50, 1), mline(50, 90, 60, 2)}));
    testutil::write_file(dir.file("line1ip.ipm"), join({"! ip", "Stn", mline(0, 100, 9, 15), mline(50, 90, 9, 25)}));
    testutil::write_file(dir.file("line1.ipd"),
                         "! data   \n\n  plt  depth\n"
                         "10 -5 0 10 20 30 100 9999 5 1 110 6\n"
                         "20 -10 10 20 30 40 200 3 5 1 210 6\n");
    testutil::write_file(dir.file("line1ip.ipd"),
                         "! ip data\n"
                         "10 -5 0 10 20 30 101 4 7.5 1.5 111 8.25\n"
                         "\"between\n"
                         "20 -10 10 20 30 40 201 4 9.5 9999 211 9.25\n");
    const RunResult r = run_ipmtrans(dir, {"line1.ipm", "line1ip", "out.ipm"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testutil::read_file(dir.file("out.ipm")),
              "! res\n"
              "       0.0    1000.0    5000.0    100.00  1.0  2.0      3.00  4.0      5.00  6.0     50.00      7.50"
              "     15.00      0.25\n"
              "      50.0    1000.0    5000.0     90.00  1.0  2.0      3.00  4.0      5.00  6.0     60.00      7.50"
              "     25.00      0.25\n");
    EXPECT_EQ(testutil::read_file(dir.file("out.ipd")),
              "! data\n\n  plt  depth\n"
              "      10.0     -5.00       0.0      10.0      20.0      30.0    100.00   9999.00      7.50      1.50"
              "    110.00      8.25\n"
              "      20.0    -10.00      10.0      20.0      30.0      40.0    200.00      3.00      9.50   9999.00"
              "    210.00      9.25\n");
}

// A model line in the 14-value layout or in the 12-value layout (closed by a
// word, so that a 14-value read fails on it).
std::string layout_line(bool twelve, double z, double c9, double c10, double res, double ip, double c14) {
    char b[200];
    if (twelve)
        std::snprintf(b, sizeof b, "0 1000 5000 %g 3 4 %g %g %g 7.5 %g %g end", z, c9, c10, res, ip, c14);
    else
        std::snprintf(b, sizeof b, "0 1000 5000 %g 1 2 3 4 %g %g %g 7.5 %g %g", z, c9, c10, res, ip, c14);
    return b;
}

TEST(IpmTrans, MergeOfModelsInEitherLayout) {
    // Each model is read in the layout its own first data line shows, so the
    // four chargeability columns land in their places whatever the pairing.
    const std::string head = "       0.0    1000.0    5000.0    100.00";
    const std::string tail = "      3.00  4.0     55.00  0.5     50.00      7.50     15.00      0.75";
    for (const bool res12 : {false, true})
        for (const bool chg12 : {false, true}) {
            testutil::TempDir dir;
            testutil::write_file(dir.file("res.ipm"), join({layout_line(res12, 100, 5, 6, 50, 1, 0.25)}));
            testutil::write_file(dir.file("ip.ipm"), join({layout_line(chg12, 100, 55, 0.5, 9, 15, 0.75)}));
            testutil::write_file(dir.file("res.ipd"), "1 2 3 4 5 6 7 8 9 10 11 12\n");
            testutil::write_file(dir.file("ip.ipd"), "1 2 3 4 5 6 7 8 9 10 11 12\n");
            const RunResult r = run_ipmtrans(dir, {"res.ipm", "ip.ipm", "out.ipm"});
            const std::string what = std::string(res12 ? "12" : "14") + "-value res, " + (chg12 ? "12" : "14") + "-value ip";
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
            EXPECT_EQ(testutil::read_file(dir.file("out.ipm")), head + (res12 ? "  0.0  0.0" : "  1.0  2.0") + tail + "\n")
                << what;
        }
}

TEST(IpmTrans, RefusalsAndMessages) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> messages;
        std::vector<std::string> absent;  // outputs that must not exist
    };
    const std::string m2 = join({mline(0, 100, 50, 1), mline(0, 90, 60, 2)});
    const std::string m3 = join({mline(0, 100, 50, 1), mline(0, 90, 60, 2), mline(0, 80, 70, 3)});
    const std::string d2 = "1 2 3 4 5 6 7 8 9 10 11 12\n1 2 3 4 5 6 7 8 9 10 11 12\n";
    const std::string d1 = "1 2 3 4 5 6 7 8 9 10 11 12\n";
    const Case cases[] = {
        {"missing resistivity model", {}, {"res.ipm", "out.ipm"}, "",
         {"  The specified input res ipm file does not exist"}, {"out.ipm"}},
        {"missing chargeability model", {{"res.ipm", m2}}, {"res.ipm", "ip", "out.ipm"}, "",
         {"  The specified input IP ipm file does not exist"}, {"out.ipm"}},
        {"blank model name", {}, {" ", "out.ipm"}, "", {"  No input ipm data file has been specified"}, {"out.ipm"}},
        // The data files beside the models are missing inputs like them.
        {"missing resistivity data file", {{"res.ipm", m2}, {"ip.ipm", m2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "", {"  The input res ipd data file does not exist : res.ipd"},
         {"out.ipm", "out.ipd"}},
        {"missing chargeability data file", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "", {"  The input IP ipd data file does not exist : ip.ipd"},
         {"out.ipm", "out.ipd"}},
        {"models of different lengths", {{"res.ipm", m2}, {"ip.ipm", m3}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "",
         {"  the two models have different numbers of data lines", "  res.ipm: 2, ip.ipm: 3"}, {"out.ipm", "out.ipd"}},
        {"data files of different lengths", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}, {"ip.ipd", d1}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "",
         {"  the two data files have different numbers of data lines", "  res.ipd: 2, ip.ipd: 1"},
         {"out.ipm", "out.ipd"}},
        {"data line that is not numbers", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}, {"ip.ipd", d1 + "1 2 x\n"}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "", {"  error reading ipd data files"}, {"out.ipm", "out.ipd"}},
        {"short data line", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d1 + "1 2 3\n"}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "",
         {"  error reading ipd data files", "  res.ipd, line 2: fewer than twelve numbers on a data line"},
         {"out.ipm", "out.ipd"}},
        {"model line of the other layout",
         {{"res.ipm", m2}, {"ip.ipm", m2 + "0 1 2 3 7 8 9 10 11 12 13 14 x\n"}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "",
         {"  error reading mesh definition file",
          "  line 3 of ip.ipm does not fit the 14-value layout of the first data line"},
         {"out.ipm"}},
        {"output over the resistivity model", {{"res.ipm", m2}}, {"res.ipm", "res.ipm"}, "",
         {" the output file must differ from the input files : "}, {}},
        {"output data file over an input", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "res.IPM"}, "",
         {" the output file must differ from the input files : "}, {"res.IPM"}},
        {"output model over the resistivity data file", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "res.ipd"}, "", {" the output file must differ from the input files : "}, {"res.ipd.ipd"}},
        {"output model over the chargeability data file", {{"res.ipm", m2}, {"ip.ipm", m2}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "ip.ipd"}, "", {" the output file must differ from the input files : "}, {"ip.ipd.ipd"}},
        // A model of headers only is refused as ipmslice refuses it, in
        // both modes, and nothing is written.
        {"log mode, model without data lines", {{"res.ipm", "! header\n\nStn  z  res\n"}}, {"res.ipm", "out.ipm"}, "",
         {"  error reading mesh definition file", "  no data lines in res.ipm"}, {"out.ipm"}},
        {"merge mode, empty chargeability model", {{"res.ipm", m2}, {"ip.ipm", ""}, {"res.ipd", d2}, {"ip.ipd", d2}},
         {"res.ipm", "ip.ipm", "out.ipm"}, "", {"  error reading mesh definition file", "  no data lines in ip.ipm"},
         {"out.ipm", "out.ipd"}},
        {"blank first answer", {}, {}, "\n", {" enter the name of Zonge input res model file (*.ipm):   no file name supplied "},
         {}},
        {"blank second answer", {}, {"only-one"}, "res\n\n", {"  no file name supplied "}, {}},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        for (const auto& [name, text] : c.files) testutil::write_file(dir.file(name), text);
        const RunResult r = run_ipmtrans(dir, c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        for (const auto& m : c.messages)
            EXPECT_TRUE(has_line(r, m) || r.out.find(m) != std::string::npos) << c.what << ": " << m << "\n" << r.out;
        for (const auto& a : c.absent) EXPECT_FALSE(exists(dir, a)) << c.what << ": " << a;
        // A refused run leaves every input as it was.
        for (const auto& [name, text] : c.files) EXPECT_EQ(testutil::read_file(dir.file(name)), text) << c.what << ": " << name;
    }
}

TEST(IpmTrans, DialogueAndNames) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("my line.ipm"), join({mline(0, 100, 0.5, 10), mline(0, 80, 2000, 11)}));
    // A blank third answer: log mode, the second answer names the output.
    RunResult r = run_ipmtrans(dir, {}, "my line\nlog out.ipm\n\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" enter the name of Zonge input res model file (*.ipm):  enter the name of Zonge output log "
                         "res file or the input IP model file (*.ipm):  enter the name of Zonge (optional) output "
                         "model file (*.ipm): "),
              std::string::npos);
    EXPECT_EQ(testutil::read_file(dir.file("log out.ipm")).substr(80, 10), "      0.70");

    // Merge mode in the dialogue; names with blanks keep them.
    testutil::write_file(dir.file("my ip.ipm"), join({mline(0, 100, 9, 15), mline(0, 80, 9, 25)}));
    testutil::write_file(dir.file("my line.ipd"), "1 2 3 4 5 6 7 8 9 10 11 12\n");
    testutil::write_file(dir.file("my ip.ipd"), "1 2 3 4 5 6 7 8 9 10 11 12\n");
    r = run_ipmtrans(dir, {"x", "y", "z", "w"}, "my line.ipm\nmy ip\nmerged model\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists(dir, "merged model"));
    EXPECT_TRUE(exists(dir, "merged model.ipd"));
}

TEST(IpmTrans, TheMergedModelAndDataFileNeverLeadToOneFile) {
    // The data file's name is made from the model's ("out.ipd" gives
    // "out.ipd.ipd", never itself); a link at one of the two names to the
    // other still leads them to one file, and the run is refused.
    const std::string m2 = join({mline(0, 100, 50, 1), mline(0, 90, 60, 2)});
    const std::string d2 = "1 2 3 4 5 6 7 8 9 10 11 12\n1 2 3 4 5 6 7 8 9 10 11 12\n";
    testutil::TempDir dir;
    for (const char* name : {"res.ipm", "ip.ipm"}) testutil::write_file(dir.file(name), m2);
    for (const char* name : {"res.ipd", "ip.ipd"}) testutil::write_file(dir.file(name), d2);
    testutil::write_file(dir.file("out.ipm"), "an earlier model\n");
    std::filesystem::create_symlink("out.ipm", dir.file("out.ipd"));
    const auto before = apptest::folder_contents(dir);
    const RunResult r = run_ipmtrans(dir, {"res.ipm", "ip.ipm", "out.ipm"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(apptest::ends_with(r.out, " the output files must differ from each other : out.ipd\n")) << r.out;
    EXPECT_EQ(apptest::folder_contents(dir), before);
}

// A model whose data line is cut short is a run-time error wherever it
// stands, the model of log mode or either model of a merge: the reader's
// line on standard error, status 2, and nothing written (an earlier file at
// the output's name stays as it was).
TEST(IpmTrans, AShortModelLineIsARunTimeErrorInEveryMode) {
    const std::string whole = join({mline(0, 100, 50, 1), mline(0, 90, 60, 2), mline(0, 80, 70, 3)});
    const std::string cut = join({mline(0, 100, 50, 1), "0 1000 5000 90 1 2 3", mline(0, 80, 70, 3)});
    const std::string data = join({"1 2 3 4 5 6 7 8 9 10 11 12", "1 2 3 4 5 6 7 8 9 10 11 12",
                                   "1 2 3 4 5 6 7 8 9 10 11 12"});
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"log mode", {"short.ipm", "out.ipm"}},
        {"merge, the resistivity model", {"short.ipm", "good.ipm", "out.ipm"}},
        {"merge, the chargeability model", {"good.ipm", "short.ipm", "out.ipm"}},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        for (const auto& [name, text] : {std::pair<std::string, std::string>{"short.ipm", cut}, {"good.ipm", whole},
                                         {"short.ipd", data}, {"good.ipd", data}, {"out.ipm", "earlier\n"}})
            testutil::write_file(dir.file(name), text);
        const auto before = apptest::folder_contents(dir);
        const RunResult r = run_ipmtrans(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "ipmtrans: line 2 of short.ipm holds fewer values than the 14-value layout needs\n")
            << c.what;
        EXPECT_EQ(apptest::folder_contents(dir), before) << c.what;
    }
}

// A read of a model or data file that fails (an I/O error made by strace at
// the file's first read, and at its last, where its end would be found) is
// said as a failed read: the program's message, then the diagnostic naming
// the file and where the read failed, status 2, never a line that cannot be
// decoded nor one past the file's end. Nothing is made but ipmslice's run
// log, which holds the message.
TEST(IpmTrans, AFailedReadOfAModelOrDataFileIsSaidAsOneInBothPrograms) {
    if (const std::string why = apptest::strace_not_here(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* failing;  // the file whose read fails
        const char* message;
        const char* log;  // the run log the failure writes, or nullptr
    } cases[] = {
        {"ipmslice", {"line1.ipm"}, "line1.ipm", "  error reading mesh definition file", "line1.log"},
        {"ipmtrans", {"line1.ipm", "out.ipm"}, "line1.ipm", "  error reading mesh definition file", nullptr},
        {"ipmtrans", {"line1", "line1ip", "out"}, "line1.ipm", "  error reading mesh definition file", nullptr},
        {"ipmtrans", {"line1", "line1ip", "out"}, "line1ip.ipm", "  error reading mesh definition file", nullptr},
        {"ipmtrans", {"line1", "line1ip", "out"}, "line1.ipd", "  error reading ipd data files", nullptr},
        {"ipmtrans", {"line1", "line1ip", "out"}, "line1ip.ipd", "  error reading ipd data files", nullptr},
    };
    const std::vector<std::string> samples = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.back() + ", " + c.failing);
        const std::string program = apptest::program_path(c.program);
        const std::string text = testutil::read_file(apptest::sample(std::string("ipm/") + c.failing));
        const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        // The reads of the file in a whole run: the last finds its end.
        long reads = 0;
        {
            testutil::TempDir dir, traces;
            apptest::copy_samples(dir, samples);
            const std::string trace = traces.file("trace");
            const RunResult r = apptest::run(program, dir, c.args, "",
                                             "timeout 120 /usr/bin/strace -qqq -f -o " + apptest::shell_quote(trace) +
                                                 " -P " + apptest::shell_quote(dir.file(c.failing)) + " -e trace=read");
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            for (const std::string& l : apptest::split_lines(testutil::read_file(trace)))
                reads += apptest::contains(l, "read(") ? 1 : 0;
            ASSERT_GE(reads, 2);
        }
        const std::pair<long, std::string> places[] = {
            {1, std::string(c.program) + ": " + c.failing + ": read error at line 1"},
            {reads, std::string(c.program) + ": " + c.failing + ": read error after line " + std::to_string(lines)},
        };
        for (const auto& [when, said] : places) {
            SCOPED_TRACE("read " + std::to_string(when) + " of " + std::to_string(reads));
            testutil::TempDir dir;
            apptest::copy_samples(dir, samples);
            const RunResult r = apptest::run(program, dir, c.args, "",
                                             "timeout 120 /usr/bin/strace -qqq -f -o /dev/null -P " +
                                                 apptest::shell_quote(dir.file(c.failing)) +
                                                 " -e trace=read -e inject=read:error=EIO:when=" + std::to_string(when));
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_TRUE(apptest::ends_with(r.out, std::string(c.message) + "\n")) << r.out;
            EXPECT_TRUE(apptest::contains(r.err, said + "\n")) << r.err;
            std::vector<std::string> left = {"line1.ipd", "line1.ipm", "line1ip.ipd", "line1ip.ipm"};
            if (c.log) {
                EXPECT_EQ(testutil::read_file(dir.file(c.log)), std::string(c.message) + "\n");
                left.push_back(c.log);
            }
            EXPECT_EQ(apptest::names_in(dir), apptest::sorted(left));
        }
    }
}

namespace {

// The read of an input that the I/O fault hook fails in this process: of
// the file named g_failing_read.file (its last part), the first, or the one
// made where the file's end is to be found.
struct FailingRead {
    std::string file;
    bool at_end = false;
    int made = 0;  // reads of the file the hook was asked about
};
FailingRead g_failing_read;

bool input_read_fails(plat::IoCall call, int fd) {
    if (call != plat::IoCall::Read || testutil::descriptor_file_name(fd) != g_failing_read.file) return false;
    ++g_failing_read.made;
    if (!g_failing_read.at_end) return g_failing_read.made == 1;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && ::lseek(fd, 0, SEEK_CUR) == st.st_size;
}

}  // namespace

// The same failed reads made in this process by the I/O fault hook, so that
// they run under the sanitizers too (which trace no run), and for ipdgrids,
// the IPD reader's other caller: a read of a model or data file that fails
// at its first read, or at the one that would find its end, is said as a
// failed read, never as a line that cannot be decoded nor as the file's
// end. ipmslice and ipmtrans give their message and the diagnostic naming
// the file and where the read failed (status 2; ipmslice's run log holds the
// message); ipdgrids says the line it could not read (status 1), and
// leaves no run log. Nothing else is made.
TEST(IpmTrans, AFailedReadOfAModelOrDataFileIsSaidAsOneInThisProcess) {
    struct Case {
        const char* program;
        int (*entry)(int, char**);
        std::vector<std::string> args;
        const char* failing;  // the file whose read fails
        int status;
        const char* message;  // the console's last line
        bool diagnostic;      // the failed read said on standard error
        const char* log;      // the run log the failure writes, or nullptr
    };
    const std::string model = "  error reading mesh definition file", data = "  error reading ipd data files";
    const Case cases[] = {
        {"ipmslice", ipmslice::run, {"ipmslice", "line1.ipm"}, "line1.ipm", 2, model.c_str(), true, "line1.log"},
        {"ipmtrans", ipmtrans::run, {"ipmtrans", "line1.ipm", "out.ipm"}, "line1.ipm", 2, model.c_str(), true, nullptr},
        {"ipmtrans", ipmtrans::run, {"ipmtrans", "line1", "line1ip", "out"}, "line1.ipm", 2, model.c_str(), true,
         nullptr},
        {"ipmtrans", ipmtrans::run, {"ipmtrans", "line1", "line1ip", "out"}, "line1ip.ipm", 2, model.c_str(), true,
         nullptr},
        {"ipmtrans", ipmtrans::run, {"ipmtrans", "line1", "line1ip", "out"}, "line1.ipd", 2, data.c_str(), true,
         nullptr},
        {"ipmtrans", ipmtrans::run, {"ipmtrans", "line1", "line1ip", "out"}, "line1ip.ipd", 2, data.c_str(), true,
         nullptr},
        {"ipdgrids", ipdgrids::run, {"ipdgrids", "line1.ipd"}, "line1.ipd", 1, nullptr, false, nullptr},
    };
    const std::vector<std::string> samples = {"ipm/line1.ipm", "ipm/line1ip.ipm", "ipm/line1.ipd", "ipm/line1ip.ipd"};
    for (const Case& c : cases) {
        const std::string text = testutil::read_file(apptest::sample(std::string("ipm/") + c.failing));
        const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        for (const bool at_end : {false, true}) {
            SCOPED_TRACE(std::string(c.program) + " " + c.args.back() + ", " + c.failing +
                         (at_end ? ", the read at its end" : ", its first read"));
            testutil::TempDir dir;
            apptest::copy_samples(dir, samples);
            g_failing_read = FailingRead{c.failing, at_end};
            std::ostringstream err;
            std::streambuf* err0 = std::cerr.rdbuf(err.rdbuf());
            const apptest::EntryOutcome o = [&] {
                const seams::IoFaultForTesting fault(input_read_fails);
                return apptest::run_entry_in(dir.path(), c.entry, c.args);
            }();
            std::cerr.rdbuf(err0);
            EXPECT_GE(g_failing_read.made, at_end ? 2 : 1);
            EXPECT_EQ(o.status, c.status) << o.out << err.str();
            const std::string where = at_end ? "after line " + std::to_string(lines) : std::string("at line 1");
            std::vector<std::string> left = {"line1.ipd", "line1.ipm", "line1ip.ipd", "line1ip.ipm"};
            if (c.diagnostic) {
                EXPECT_TRUE(apptest::ends_with(o.out, std::string(c.message) + "\n")) << o.out;
                EXPECT_EQ(err.str(), std::string(c.program) + ": " + c.failing + ": read error " + where + "\n");
            } else {
                // The line after the last read is the one that could not be.
                const long line = at_end ? lines + 1 : 1;
                EXPECT_TRUE(apptest::ends_with(o.out, " error reading data file : " + std::string(c.failing) +
                                                          ", line " + std::to_string(line) +
                                                          ": the file cannot be read\n"))
                    << o.out;
                EXPECT_EQ(err.str(), "");
            }
            if (c.log) {
                EXPECT_EQ(testutil::read_file(dir.file(c.log)), std::string(c.message) + "\n");
                left.push_back(c.log);
            }
            EXPECT_EQ(apptest::names_in(dir), apptest::sorted(left)) << o.out;
        }
    }
}
