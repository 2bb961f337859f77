// Every program's -h, --help and --version: status 0, the usage text or the
// suite's version on standard output, nothing on standard error, no dialogue
// and no file left in the current folder, wherever the option stands among
// the arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "apps/program_run.hpp"
#include "built_programs.hpp"
#include "platform/usage.hpp"
#include "testutil.hpp"

namespace {

struct Program {
    const char* name;
    const char* form;    // the command-line form its usage shows
    const char* detail;  // a line of the usage past that form: the arguments or what is written
};

const Program PROGRAMS[] = {
    {"obsmerge", "ObsMerge outfile in1.obs {in2.obs in3.obs in4.obs}", "If the -M flag is present"},
    {"meshslice", "meshslice mshfil modfil outgrid", "-P takes three counts, left, right and bottom"},
    {"meshexport", "meshexport mesh con chg output", "hill_res.grd hill_ip.grd hill_con.grd"},
    {"ipmslice", "IpmSlice infile.ipm [-Ssprd -Lxmin -Rxmax {-Zzmin | -Cdist}]", "sprd - gridding search radius"},
    {"ipdgrids", "ipdgrids datfil {-E} {-G}", "line1.out    IP data file of the readings"},
    {"isoline", "isoline gridfil levfil outfil", "outfil   - binary contour file written"},
    {"obsadjust", "obsadjust local sign regional dataout %err offset", "dataout  - observation file written"},
    {"meshtrans", "meshtrans mshfil confil outfil {topofil}", "outfil   - model file written"},
    {"ipmtrans", "ipmtrans resfil ipfil outfil", "outfil   - model file written"},
    {"polymask", "polymask input.inp output.dat", "The polygon file contains"},
    {"dizazo", "| dizazo", "output data file"},
};

// Arguments around the option: alone, after names the program would
// otherwise take as files, and before one.
const std::vector<std::vector<std::string>> PLACES = {
    {},
    {"line1"},
    {"out.dat", "in1.obs", "in2.obs"},
};

// Answers a dialogue would take, were one started by mistake.
const std::string ANSWERS = "a.txt\nb.txt\nc.txt\n0\n0\n100\n500\n2\n";

// The table has a row for every program of the build.
TEST(StandardOptions, EveryProgramOfTheBuildHasARow) {
    std::vector<std::string> tabled;
    for (const Program& p : PROGRAMS) tabled.push_back(p.name);
    EXPECT_EQ(apptest::sorted(tabled), apptest::sorted(apptest::BUILT_PROGRAMS));
}

TEST(StandardOptions, VersionIsMajorMinorPatch) {
    EXPECT_TRUE(std::regex_match(std::string(plat::suite_version()), std::regex(R"(\d+\.\d+\.\d+)")))
        << plat::suite_version();
}

TEST(StandardOptions, RecognisedArguments) {
    for (const char* a : {"-h", "--help", "--version"}) EXPECT_TRUE(plat::is_standard_option(a)) << a;
    for (const char* a : {"", "-", "-H", "-help", "--Help", "--versions", "-v", "?", "h"})
        EXPECT_FALSE(plat::is_standard_option(a)) << a;
}

TEST(StandardOptions, EveryProgramPrintsUsageAndVersion) {
    for (const Program& p : PROGRAMS) {
        const std::string program = apptest::program_path(p.name);
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        const std::string version = std::string(p.name) + " " + std::string(plat::suite_version()) + "\n";
        std::string usage;
        for (const auto& place : PLACES) {
            for (const char* option : {"-h", "--help", "--version"}) {
                // The option after the other arguments, then before them.
                for (bool first : {false, true}) {
                    std::vector<std::string> args = place;
                    args.insert(first ? args.begin() : args.end(), option);
                    SCOPED_TRACE(std::string(p.name) + " " + testing::PrintToString(args));
                    testutil::TempDir dir;
                    const apptest::RunResult r = apptest::run(program, dir, args, ANSWERS);
                    EXPECT_EQ(r.status, 0);
                    EXPECT_EQ(r.err, "");
                    EXPECT_EQ(apptest::names_in(dir), std::vector<std::string>{});
                    if (std::string(option) == "--version") {
                        EXPECT_EQ(r.out, version);
                        continue;
                    }
                    EXPECT_NE(r.out.find(p.form), std::string::npos) << r.out;
                    EXPECT_NE(r.out.find(p.detail), std::string::npos) << r.out;
                    if (usage.empty()) usage = r.out;
                    EXPECT_EQ(r.out, usage) << "the usage differs with the arguments";
                }
            }
        }
    }
}

// Help wins when both are asked for.
TEST(StandardOptions, HelpBeforeVersion) {
    testutil::TempDir dir;
    const apptest::RunResult r = apptest::run(apptest::program_path("isoline"), dir, {"--version", "-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("isoline gridfil levfil outfil"), std::string::npos) << r.out;
}

}  // namespace
