// Maximum-difference mode: the scan over a small survey worked by hand, the
// result-file lines, and the per-receiver file read back and merged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "survey/ipconfig.hpp"
#include "obsmerge/lib/maxdiff.hpp"
#include "testutil.hpp"

namespace {

// M marks a missing reading. A pair with M on either side gives no difference, and per-receiver
// fields where no difference was found stay at M.
constexpr float M = -99999.0f;

// One configuration of the survey: its source number, the x positions of c1, c2, p1 and p2
// (make_table gives every y as 0), then the observed and modelled potentials and IP values.
struct ObsModReading {
    int source;
    float c1, c2, p1, p2;
    float res_obs, res_mod, ip_obs, ip_mod;
};

// Four configurations, three sources; configuration 3 shares its receiver
// dizazo (30, 40) with configuration 2.
//   1: potentials 0.05 / 0.02 -> 0.03; IP 10 / 8 -> 2
//   2: potentials 0.5 / 0.2 (not below 0.1); modelled IP missing
//   3: potentials 0.01 / 0.08 -> 0.07; IP 3 / 9 -> 6
//   4: potentials -0.04 / 0.04 -> 0.08; IP 1 / 1.5 -> 0.5
const std::vector<ObsModReading> OBS_MOD_SURVEY = {
    {1, 0, 10, 20, 30, 0.05f, 0.02f, 10.0f, 8.0f},
    {1, 0, 10, 30, 40, 0.5f, 0.2f, 5.0f, M},
    {2, 10, 20, 30, 40, 0.01f, 0.08f, 3.0f, 9.0f},
    {3, 20, 30, 40, 50, -0.04f, 0.04f, 1.0f, 1.5f},
};

// The two vectors SAVE_IP fills, handed together to scan_max_diff and the other obsmerge calls.
struct Table {
    std::vector<IpRecord> t;
    std::vector<int> tx;
};

// Each reading goes through SAVE_IP with all y coordinates 0. Its four values are then written
// into the record at pos - 1, the position SAVE_IP reports for that configuration. The count n
// carries over from one reading to the next.
Table make_table(const std::vector<ObsModReading>& rs) {
    Table tb;
    int n = 0;
    for (const ObsModReading& r : rs) {
        int pos = 0;
        SAVE_IP(r.c1, 0, r.c2, 0, r.p1, 0, r.p2, 0, n, tb.t, r.source, tb.tx, pos);
        IpRecord& rec = tb.t[static_cast<std::size_t>(pos - 1)];
        rec(ipf::RES_OBS) = r.res_obs;
        rec(ipf::RES_MOD) = r.res_mod;
        rec(ipf::IP_OBS) = r.ip_obs;
        rec(ipf::IP_MOD) = r.ip_mod;
    }
    return tb;
}

// Single-precision absolute difference, the same float arithmetic the scan uses, so
// EXPECT_FLOAT_EQ compares like with like.
float d(float a, float b) { return std::fabs(a - b); }

}  // namespace

// Worked from the survey table. For all configurations, the resistivity maximum is configuration
// 4's 0.08 (configuration 2 fails the 0.1 test) and the IP maximum is configuration 3's 6
// (configuration 2's modelled IP is missing). Source 1 alone leaves configurations 1 and 2, so
// 0.03 and 2. Sources 1 and 3 give 0.08 from configuration 4 and 2, since 2 beats 0.5.
TEST(MaxDiffScan, LargestDifferencesWithAndWithoutSourceList) {
    struct Case {
        const char* what;
        bool by_source;
        std::vector<int> sources;
        float res, ip;
    };
    const std::vector<Case> cases = {
        {"every configuration", false, {}, d(-0.04f, 0.04f), d(3.0f, 9.0f)},
        {"source 1 only", true, {1}, d(0.05f, 0.02f), d(10.0f, 8.0f)},
        {"sources 1 and 3", true, {1, 3}, d(-0.04f, 0.04f), d(10.0f, 8.0f)},
        {"source 2 only", true, {2}, d(0.01f, 0.08f), d(3.0f, 9.0f)},
        {"no listed source present", true, {9}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table tb = make_table(OBS_MOD_SURVEY);
        obsmerge::MaxDiffOptions opt;
        opt.DOTXDIFF = c.by_source;
        opt.NTXUSE = c.sources;
        const obsmerge::MaxDiffResult r = obsmerge::scan_max_diff(tb.t, tb.tx, opt);
        EXPECT_FLOAT_EQ(r.RESMAXDIFF, c.res);
        EXPECT_FLOAT_EQ(r.PHZMAXDIFF, c.ip);
        // Without DORXDIFF the scan counts no receivers and leaves every per-receiver field at M.
        EXPECT_EQ(r.NDMAX, 0);
        for (const IpRecord& rec : tb.t) EXPECT_EQ(rec(ipf::RES_MAXDIFF), M);
    }
}

// Both potentials must lie strictly within ±0.1. Both 0.1 and -0.1 are refused, as is M on either
// side, while -0.09 against 0.09 passes with a difference of 0.18. IP is missing throughout, so
// its maximum stays 0.
TEST(MaxDiffScan, PotentialsMustBothLieBelowOneTenth) {
    struct Case {
        float obs, mod, want;
    };
    const Case cases[] = {
        {0.05f, 0.02f, d(0.05f, 0.02f)}, {0.5f, 0.2f, 0.0f},   {0.05f, 0.2f, 0.0f},
        {0.1f, 0.05f, 0.0f},             {-0.1f, 0.05f, 0.0f}, {0.05f, M, 0.0f},
        {M, 0.05f, 0.0f},                {-0.09f, 0.09f, d(-0.09f, 0.09f)},
    };
    for (const Case& c : cases) {
        // The second record is all missing and adds nothing to either maximum.
        Table tb = make_table({{1, 0, 10, 20, 30, c.obs, c.mod, M, M}, {1, 0, 10, 30, 40, M, M, M, M}});
        // Default options: no source list and no per-receiver bookkeeping.
        const obsmerge::MaxDiffResult r = obsmerge::scan_max_diff(tb.t, tb.tx, {});
        EXPECT_FLOAT_EQ(r.RESMAXDIFF, c.want) << c.obs << " / " << c.mod;
        EXPECT_FLOAT_EQ(r.PHZMAXDIFF, 0.0f);
    }
}

// With DORXDIFF each receiver record keeps its largest resistivity and IP differences, together
// with the run origin (XORIGIN, YORIGIN) that found them. NDMAX comes back as 4, and RESMAXDIFF as
// 0.
TEST(MaxDiffScan, PerReceiverMaximaAndOrigins) {
    Table tb = make_table(OBS_MOD_SURVEY);
    obsmerge::MaxDiffOptions opt;
    opt.DORXDIFF = true;
    opt.XORIGIN = 100.0f;
    opt.YORIGIN = -50.0f;
    const obsmerge::MaxDiffResult r = obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_EQ(r.NDMAX, 4);
    EXPECT_FLOAT_EQ(r.RESMAXDIFF, 0.0f);
    struct Want {
        float res, rx, ry, ip, ix, iy;
    };
    const Want want[] = {
        {d(0.05f, 0.02f), 100, -50, 2.0f, 100, -50},
        {d(0.01f, 0.08f), 100, -50, 6.0f, 100, -50},  // from configuration 3
        {M, M, M, M, M, M},
        {d(-0.04f, 0.04f), 100, -50, 0.5f, 100, -50},
    };
    // Record 2 collects configuration 3's 0.07 and 6, since they share a receiver. Record 3 keeps
    // M.
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        const IpRecord& rec = tb.t[k];
        EXPECT_FLOAT_EQ(rec(ipf::RES_MAXDIFF), want[k].res);
        EXPECT_FLOAT_EQ(rec(ipf::RES_MAXX), want[k].rx);
        EXPECT_FLOAT_EQ(rec(ipf::RES_MAXY), want[k].ry);
        EXPECT_FLOAT_EQ(rec(ipf::IP_MAXDIFF), want[k].ip);
        EXPECT_FLOAT_EQ(rec(ipf::IP_MAXX), want[k].ix);
        EXPECT_FLOAT_EQ(rec(ipf::IP_MAXY), want[k].iy);
    }

    // A second run elsewhere with larger IP departures at receiver 1 only.
    tb.t[0](ipf::IP_MOD) = 4.0f;
    // With IP_MOD now 4, receiver 1's IP difference is |10 - 4| = 6, which beats the stored 2, so
    // its IP origin moves to 300. Its resistivity difference of 0.03 is not larger, so RES_MAXX
    // stays 100, and receiver 2 is untouched.
    opt.XORIGIN = 300.0f;
    opt.YORIGIN = -80.0f;
    obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::IP_MAXDIFF), 6.0f);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::IP_MAXX), 300.0f);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::RES_MAXX), 100.0f);  // resistivity maximum unchanged
    EXPECT_FLOAT_EQ(tb.t[1](ipf::IP_MAXX), 100.0f);
}

// With the list {1}, only configurations 1 and 2 count and NDMAX is 2. Configuration 2's
// potentials exceed 0.1 and its modelled IP is missing, so record 1 stays M.
TEST(MaxDiffScan, SourceListLimitsTheReceivers) {
    Table tb = make_table(OBS_MOD_SURVEY);
    obsmerge::MaxDiffOptions opt;
    opt.DORXDIFF = true;
    opt.DOTXDIFF = true;
    opt.NTXUSE = {1};
    const obsmerge::MaxDiffResult r = obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_EQ(r.NDMAX, 2);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::RES_MAXDIFF), d(0.05f, 0.02f));
    EXPECT_EQ(tb.t[1](ipf::RES_MAXDIFF), M);
    EXPECT_EQ(tb.t[1](ipf::IP_MAXDIFF), M);
}

// receiver_position returns the 1-based record whose P1, P1Y, P2 and P2Y match when the deviations
// sum to less than one, or 0 when none does. For example 0.4 + 0.3 + 0.2 = 0.9 finds record 2,
// while 0.5 + 0.5 = 1.0 finds nothing. Current-electrode positions (0, 10) match no receiver.
TEST(MaxDiffScan, ReceiverPositionWithinOneInTheSum) {
    const Table tb = make_table(OBS_MOD_SURVEY);
    struct Case {
        float p1, p1y, p2, p2y;
        int K;
    };
    const Case cases[] = {
        {20, 0, 30, 0, 1},     {30, 0, 40, 0, 2},     {30.4f, 0.3f, 40.2f, 0, 2},
        {30.5f, 0.5f, 40, 0, 0}, {40, 0, 50, 0, 4},   {0, 0, 10, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(obsmerge::receiver_position(tb.t, c.p1, c.p1y, c.p2, c.p2y), c.K) << c.p1 << " " << c.p2;
}

// A result line has two positions to one decimal and two differences in E format, so -12.26 prints
// as -12.3. A receiver row is twelve fields filling exactly 150 characters, with M printed as
// -0.99999E+05.
TEST(MaxDiffLines, Layouts) {
    EXPECT_EQ(obsmerge::MAXDIFF_HEADER.size(), 50u);
    EXPECT_EQ(obsmerge::RECEIVER_HEADER.size(), 150u);
    EXPECT_EQ(obsmerge::maxdiff_line(100.0f, 200.0f, 0.03f, 2.0f),
              "     100.0     200.0     0.3000E-01     0.2000E+01");
    EXPECT_EQ(obsmerge::maxdiff_line(-12.26f, 0.0f, 0.0f, 0.0f),
              "     -12.3       0.0     0.0000E+00     0.0000E+00");
    IpRecord r;
    r(ipf::P1) = 20;
    r(ipf::P1Y) = 0;
    r(ipf::P2) = 30;
    r(ipf::P2Y) = 5;
    r(ipf::RES_MAXDIFF) = 0.03f;
    r(ipf::RES_MAXX) = 100;
    r(ipf::RES_MAXY) = -50;
    r(ipf::IP_MAXDIFF) = M;
    r(ipf::IP_MAXX) = M;
    r(ipf::IP_MAXY) = M;
    const std::string row = obsmerge::receiver_row(r);
    EXPECT_EQ(row,
              "      20.0       0.0      30.0       5.0       25.        2.    0.30000E-01    0.10000E+03   "
              "-0.50000E+02   -0.99999E+05   -0.99999E+05   -0.99999E+05");
    EXPECT_EQ(row.size(), 150u);
}

// Only the receiver header followed by rows of exactly twelve numbers is accepted. Blank lines and
// CR LF endings are allowed, and an empty or header-only file gives zero rows. Any refusal yields
// one non-empty message line, not flagged as a runtime error.
TEST(ReceiverFile, ReadRefusesWhatIsNotAResultFile) {
    const std::string row = "      20.0       0.0      30.0       0.0       25.        0.    0.30000E-01    "
                            "0.10000E+03   -0.50000E+02   -0.99999E+05   -0.99999E+05   -0.99999E+05";
    struct Case {
        const char* what;
        std::string content;
        bool ok;
        std::size_t rows;
    };
    const std::vector<Case> cases = {
        {"header and one row", obsmerge::RECEIVER_HEADER + "\n" + row + "\n", true, 1},
        {"CR LF line ends and a blank line", obsmerge::RECEIVER_HEADER + "\r\n\r\n" + row + "\r\n", true, 1},
        {"header only", obsmerge::RECEIVER_HEADER + "\n", true, 0},
        {"empty file", "", true, 0},
        {"per-run result file", obsmerge::MAXDIFF_HEADER + "\n     100.0     200.0     0.3000E-01     0.2000E+01\n",
         false, 0},
        {"an IP data file", "        c1        c2        p1        p2     pltpt\n 1 2 3 4 5\n", false, 0},
        {"row of eleven numbers", obsmerge::RECEIVER_HEADER + "\n" + row.substr(0, 135) + "\n", false, 0},
        {"row with a word", obsmerge::RECEIVER_HEADER + "\n" + row + " x\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::write_file(dir.file("r.txt"), c.content);
        std::vector<obsmerge::ReceiverRow> rows;
        const plat::Failed st = obsmerge::read_receiver_file(dir.file("r.txt"), rows);
        // A plat::Failed tests false when the read succeeded, so !st is true on success.
        EXPECT_EQ(!st, c.ok) << (st ? st->lines.back() : "");
        if (c.ok) {
            EXPECT_EQ(rows.size(), c.rows);
        } else {
            ASSERT_EQ(st->lines.size(), 1u);
            EXPECT_FALSE(st->is_runtime_error);
            EXPECT_FALSE(st->lines.front().empty());
        }
    }
    // A successful read keeps the twelve numbers in column order.
    testutil::TempDir dir;
    std::vector<obsmerge::ReceiverRow> rows;
    testutil::write_file(dir.file("r.txt"), obsmerge::RECEIVER_HEADER + "\n" + row + "\n");
    ASSERT_FALSE(obsmerge::read_receiver_file(dir.file("r.txt"), rows));
    const std::array<float, 12> want{20, 0, 30, 0, 25, 0, 0.03f, 100, -50, M, M, M};
    EXPECT_EQ(rows[0].v, want);
}

// Each stored row is matched to a survey receiver by its electrode positions. Each maximum then
// keeps the larger value together with that row's own origin, so a duplicate row folds into the
// same receiver. A row with no matching receiver is returned in kept for writing back, never
// dropped.
TEST(ReceiverFile, RowsMergeByElectrodePositionsAndNoneIsDropped) {
    Table tb = make_table(OBS_MOD_SURVEY);
    auto row = [](float p1, float p2, float vmax, float xv, float ipmax, float xi) {
        obsmerge::ReceiverRow r;
        r.v = {p1, 0, p2, 0, (p1 + p2) / 2, 0, vmax, xv, 1, ipmax, xi, 2};
        r.text = "row " + std::to_string(p1);
        return r;
    };
    // Out of order, a duplicate receiver, and a receiver the survey lacks.
    const std::vector<obsmerge::ReceiverRow> rows = {
        row(40, 50, 0.2f, 7, M, M),      // receiver 4
        row(20, 30, 0.01f, 5, 9.0f, 5),  // receiver 1
        row(20, 30, 0.02f, 6, 1.0f, 6),  // receiver 1 again: larger resistivity, smaller IP
        row(500, 510, 1.0f, 8, 1.0f, 8), // not in this survey
    };
    int NDMAX = 0;
    const auto kept = obsmerge::merge_receiver_rows(tb.t, rows, NDMAX);
    EXPECT_EQ(NDMAX, 4);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, rows[3].text);
    // Receiver 1 takes 0.02 at x 6 from the second row and IP 9 at x 5 from the first: each field
    // is chosen on its own.
    EXPECT_FLOAT_EQ(tb.t[0](ipf::RES_MAXDIFF), 0.02f);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::RES_MAXX), 6.0f);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::IP_MAXDIFF), 9.0f);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::IP_MAXX), 5.0f);
    EXPECT_FLOAT_EQ(tb.t[3](ipf::RES_MAXDIFF), 0.2f);
    EXPECT_EQ(tb.t[3](ipf::IP_MAXDIFF), M);

    // This run's own differences then compete with the stored ones.
    obsmerge::MaxDiffOptions opt;
    opt.DORXDIFF = true;
    opt.XORIGIN = 1;
    obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_FLOAT_EQ(tb.t[0](ipf::RES_MAXDIFF), d(0.05f, 0.02f));  // 0.03 beats 0.02
    EXPECT_FLOAT_EQ(tb.t[0](ipf::IP_MAXDIFF), 9.0f);              // 2 does not beat 9
    EXPECT_FLOAT_EQ(tb.t[3](ipf::RES_MAXDIFF), 0.2f);             // 0.08 does not beat 0.2

    // The output is the header, one row for each of the NDMAX survey receivers, then the unmatched
    // rows' text: 1 + 4 + 1 = 6 lines.
    const auto lines = obsmerge::receiver_file_lines(tb.t, NDMAX, kept);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], obsmerge::RECEIVER_HEADER);
    EXPECT_EQ(lines[1], obsmerge::receiver_row(tb.t[0]));
    EXPECT_EQ(lines[5], rows[3].text);
}

// A difference recomputed from the same readings must not displace the value read back from the
// file, even though its float lies just above the printed 0.03. Both origins therefore stay at
// 100.
TEST(MaxDiffScan, SameDifferenceReadBackKeepsItsOrigin) {
    // 0.05 - 0.02 in single precision lies above the 0.03 that the file
    // keeps: found again in a later run it must not count as larger.
    ASSERT_GT(d(0.05f, 0.02f), 0.03f);
    Table tb = make_table(OBS_MOD_SURVEY);
    std::vector<obsmerge::ReceiverRow> rows(1);
    rows[0].v = {20, 0, 30, 0, 25, 0, 0.03f, 100, 200, 2.0f, 100, 200};
    int NDMAX = 0;
    obsmerge::merge_receiver_rows(tb.t, rows, NDMAX);
    obsmerge::MaxDiffOptions opt;
    opt.DORXDIFF = true;
    opt.XORIGIN = 300;
    opt.YORIGIN = 400;
    obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_EQ(tb.t[0](ipf::RES_MAXDIFF), 0.03f);
    EXPECT_EQ(tb.t[0](ipf::RES_MAXX), 100.0f);
    EXPECT_EQ(tb.t[0](ipf::IP_MAXX), 100.0f);
    // A difference larger in the fifth digit does replace it.
    tb.t[0](ipf::RES_MOD) = 0.01999f;
    // With RES_MOD at 0.01999, the difference 0.05 - 0.01999 = 0.03001 is larger at the fifth
    // digit, so the resistivity origin moves to 300.
    obsmerge::scan_max_diff(tb.t, tb.tx, opt);
    EXPECT_EQ(tb.t[0](ipf::RES_MAXX), 300.0f);
}
