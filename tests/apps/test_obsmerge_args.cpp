// obsmerge's command line: the backward option scan, the help text and the
// base name of the outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obsmerge/lib/args.hpp"

using survey::DataMode;
using Args = std::vector<std::string>;

// Each case scans a full command line. The cases expect the input count to start at the number of
// arguments after the output name and drop by one for each option met. -M, -T and -R reset it to
// four, and it ends between zero and four: a b -ip -e -g gives 5 - 3 = 2.
TEST(ObsMergeArgs, OptionScan) {
    struct Case {
        const char* what;
        Args args;
        int ninp;
        Args inputs;  // the first ninp names after the scan
        DataMode mode;
        // Expected flags; zonge is true unless -G is given.
        bool edwards, zonge, maxdiff, txdiff, rxdiff;
    };
    // Options match only when all upper or all lower case, and only on their leading letters:
    // -EXTRA counts as -E and -Geo as -G, but -Dc, -Z and -BOT are input names. The scan runs from
    // the last argument back, so the earliest mode option is applied last and wins. An -E before
    // -M still lowers the count -M set: a b c -E d -M 1 2 gives 3.
    const std::vector<Case> cases = {
        {"one input, no options", {"out", "a.obs"}, 1, {"a.obs"}, DataMode::Res, false, true, false, false, false},
        {"two inputs then -IP and -E", {"out", "a", "b", "-IP", "-E"}, 2, {"a", "b"}, DataMode::IP, true, true, false,
         false, false},
        {"lower-case options", {"out", "a", "b", "-ip", "-e", "-g"}, 2, {"a", "b"}, DataMode::IP, true, false, false,
         false, false},
        {"-BOTH", {"out", "a", "b", "-BOTH"}, 2, {"a", "b"}, DataMode::Both, false, true, false, false, false},
        {"options anywhere", {"out", "-G", "a", "-both", "b"}, 2, {"a", "b"}, DataMode::Both, false, false, false,
         false, false},
        {"mixed case is an input name", {"out", "a", "-Dc"}, 2, {"a", "-Dc"}, DataMode::Res, false, true, false, false,
         false},
        {"-Z is an input name", {"out", "a", "-Z"}, 2, {"a", "-Z"}, DataMode::Res, false, true, false, false, false},
        {"shortened -BOTH is an input name", {"out", "a", "-BOT"}, 2, {"a", "-BOT"}, DataMode::Res, false, true, false,
         false, false},
        {"letters after the compared ones are ignored", {"out", "a", "-EXTRA", "-DCX", "-Geo"}, 1, {"a"},
         DataMode::Res, true, false, false, false, false},
        {"earliest mode option wins (scanned last)", {"out", "a", "b", "-IP", "-DC"}, 2, {"a", "b"}, DataMode::IP,
         false, true, false, false, false},
        {"-M sets four inputs", {"out", "a", "b", "c", "d", "-M", "100", "200"}, 4, {"a", "b", "c", "d"},
         DataMode::Res, false, true, true, false, false},
        {"-m works the same", {"out", "a", "b", "c", "d", "-m", "100", "200"}, 4, {"a", "b", "c", "d"}, DataMode::Res,
         false, true, true, false, false},
        {"-E before -M lowers the count again", {"out", "a", "b", "c", "-E", "d", "-M", "1", "2"}, 3, {"a", "b", "c"},
         DataMode::Res, true, true, true, false, false},
        {"-T and -R set four inputs", {"out", "a", "b", "c", "d", "-M", "0", "0", "-T", "3,5", "-R"}, 4,
         {"a", "b", "c", "d"}, DataMode::Res, false, true, true, true, true},
        {"-R alone sets the count to 4", {"out", "a", "-R"}, 4, {"a", "-R"}, DataMode::Res, false, true, false, false,
         true},
        {"names beyond the fourth are not used", {"out", "a", "b", "c", "d", "e", "f"}, 4, {"a", "b", "c", "d"},
         DataMode::Res, false, true, false, false, false},
        {"option after the twelfth argument still counts", {"out", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                            "k", "l", "-E"},
         4, {"a", "b", "c", "d"}, DataMode::Res, true, true, false, false, false},
        {"count never below zero", {"out", "-E", "-E", "-E", "-E", "-E", "-M", "1", "2"}, 0, {}, DataMode::Res, true,
         true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obsmerge::ObsMergeSettings s;
        const obsmerge::ArgScan r = obsmerge::scan_obsmerge_args(c.args, s);
        // A scan of two or more arguments must succeed, start no dialogue and set NOPROMPT, with
        // the first argument kept as the output name.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_FALSE(r.dialogue);
        EXPECT_TRUE(s.NOPROMPT);
        EXPECT_EQ(s.OUTFIL, c.args[0]);
        EXPECT_EQ(s.NINP, c.ninp);
        // Asserted first so the loop below never indexes past the end of DATFIL.
        ASSERT_GE(s.DATFIL.size(), c.inputs.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i) EXPECT_EQ(s.DATFIL[i], c.inputs[i]);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.EDWARDS, c.edwards);
        EXPECT_EQ(s.ISZONGE, c.zonge);
        EXPECT_EQ(s.DOMAXDIFF, c.maxdiff);
        EXPECT_EQ(s.DOTXDIFF, c.txdiff);
        EXPECT_EQ(s.DORXDIFF, c.rxdiff);
    }
}

// -M takes the next two arguments as X and Y origins in any float notation, a leading minus
// included: -2E3 is read as -2000, not as an option. -T takes a comma-separated list of integers.
TEST(ObsMergeArgs, ValuesAfterMAndT) {
    obsmerge::ObsMergeSettings s;
    ASSERT_TRUE(obsmerge::scan_obsmerge_args({"out", "a", "b", "c", "d", "-M", "100.5", "-2E3", "-T", "3,5,12"}, s).ok);
    EXPECT_FLOAT_EQ(s.XORIGIN, 100.5f);
    EXPECT_FLOAT_EQ(s.YORIGIN, -2000.0f);
    EXPECT_EQ(s.NTXUSE, (std::vector<int>{3, 5, 12}));
}

TEST(ObsMergeArgs, UnreadableValuesAfterMAndT) {
    // Each line breaks a value after -M or -T: a non-number, a missing second value, no value at
    // all, a bad list member, or the non-integer 2.5.
    const std::vector<Args> cases = {
        {"out", "a", "b", "c", "d", "-M", "x", "2"},
        {"out", "a", "b", "c", "d", "-M", "1"},
        {"out", "a", "-M"},
        {"out", "a", "-T", "3,x"},
        {"out", "a", "-T"},
        {"out", "a", "-T", "2.5"},
    };
    for (const Args& a : cases) {
        obsmerge::ObsMergeSettings s;
        const obsmerge::ArgScan r = obsmerge::scan_obsmerge_args(a, s);
        // The last argument identifies the failing case.
        EXPECT_FALSE(r.ok) << a.back();
        EXPECT_FALSE(r.error.empty());
    }
}

// With fewer than two arguments nothing is applied, not even a lone -E: the dialogue starts with
// prompting on and no inputs.
TEST(ObsMergeArgs, FewerThanTwoArgumentsStartTheDialogue) {
    for (const Args& a : {Args{}, Args{"out.dat"}, Args{"-E"}}) {
        obsmerge::ObsMergeSettings s;
        const obsmerge::ArgScan r = obsmerge::scan_obsmerge_args(a, s);
        EXPECT_TRUE(r.dialogue);
        EXPECT_FALSE(s.NOPROMPT);
        EXPECT_EQ(s.NINP, 0);
        EXPECT_FALSE(s.EDWARDS);
    }
}

// The help lines must match word for word, trailing spaces included; the end-to-end dialogue test
// also expects the first line at the very start of stdout.
TEST(ObsMergeArgs, HelpTextExactly) {
    const std::string expected =
        " This program reads multiple UBC IP obs files and\n"
        " creates a merged Geosoft IP data file with the \n"
        " merged data and derived error values. The program\n"
        " also generates Geosoft pseudosection grids.\n"
        " \n"
        "  Command line usage : \n"
        "   ObsMerge outfile in1.obs {in2.obs in3.obs in4.obs} {-DC|IP|BOTH} {-E} {-G|Z} {-M Xor Yor} {-T n} {-R}\n"
        "\n"
        " If there are less than 4 input files, no derived error values are calculated\n"
        " If there are 4 input files, the derived error and z scores are calculated\n"
        " and files 1 and 2 are assumed to contain potential data\n"
        "  If the -DC flag is present for one or two files, then data is interpreted as resistivity\n"
        "  If the -IP flag is present for one or two files, then data is interpreted as IP\n"
        "  If the -BOTH flag is present for two files, then the first is res and the second is IP\n"
        "  If the -E flag is present, depths are converted using Edwards depth scaling\n"
        "  If the -G flag is present, plot points are calculated using the\n"
        "          Geosoft convention. Otherwise the Zonge convention is used.\n"
        "  If the -M flag is present, the maximum difference is appended to the output file\n"
        "  If the -T flag is present, only data for the selected Tx are appended to the output file\n"
        "  If the -R flag is present, the maximum responses are calculated for the receivers\n";
    std::string got;
    // The lines come without line ends, so one is added after each to build the compared text.
    for (const std::string& l : obsmerge::obsmerge_help_lines()) got += l + "\n";
    EXPECT_EQ(got, expected);
}

TEST(ObsMergeArgs, BaseName) {
    struct Case {
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        {"run.old.dat", "run"},       {"out", "out"},
        {"out.dat   ", "out"},        {"out   ", "out"},
        {"dir.v1/run.old.dat", "dir.v1/run"}, {"dir.v1\\run.dat", "dir.v1\\run"},
        {"a.b/c", "a.b/c"},           {"./res.dat", "./res"},
        {".hidden", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(obsmerge::obsmerge_base_name(c.name), c.base) << c.name;
}
