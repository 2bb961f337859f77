// Derived quantities against closed forms worked out here: geometric factors
// of the common arrays, plot points, levels, depths, apparent resistivities
// and the comparisons of observed with modelled data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "survey/obsderive.hpp"

namespace {

// -99999 marks absent input fields and is also the expected output for anything that cannot be
// computed.
constexpr float MISSING = -99999.0f;
// acos(-1) gives pi in double precision.
const double PI = std::acos(-1.0);

// Only the four electrode positions are set, and fields 9 to 20 are marked missing. derive
// therefore sees no observed, modelled or error value unless a test sets one.
IpRecord record(float c1, float c2, float p1, float p2) {
    IpRecord r;
    r(ipf::C1) = c1;
    r(ipf::C2) = c2;
    r(ipf::P1) = p1;
    r(ipf::P2) = p2;
    for (int f = 9; f <= 20; ++f) r(f) = MISSING;
    return r;
}

// The tolerance scales with the expected value, so an expected 0 must match exactly. An expected
// MISSING allows about 0.2 at the default rel.
void expect_rel(double got, double expected, double rel = 2e-6) {
    EXPECT_NEAR(got, expected, std::fabs(expected) * rel) << "expected " << expected;
}

}  // namespace

// Worked example for dipole-dipole with a = 10, n = 1: 1/20 - 1/30 - 1/10 + 1/20 = -1/30, and 2 pi
// / (1/30) = 60 pi = pi 10 1 2 3. For pole-dipole with a = 5, n = 2: 1/10 - 1/15 = 1/30, and 2 pi
// 30 = 2 pi 5 2 3.
TEST(GeometricFactor, ClosedFormsOfCommonArrays) {
    struct Case {
        const char* what;
        float c1, c2, p1, p2;
        double expected;  // 2 pi / |1/AM - 1/AN - 1/BM + 1/BN| worked out by hand
    };
    std::vector<Case> cases;
    for (double a : {5.0, 10.0, 25.0}) {
        for (int n = 1; n <= 6; ++n) {
            // Dipole-dipole: pi a n (n+1) (n+2).
            cases.push_back({"dipole-dipole", 0.0f, float(a), float((n + 1) * a), float((n + 2) * a),
                             PI * a * n * (n + 1) * (n + 2)});
            // Source right of the receiver: the same factor.
            cases.push_back({"dipole-dipole mirrored", float((n + 1) * a), float((n + 2) * a), 0.0f, float(a),
                             PI * a * n * (n + 1) * (n + 2)});
            // Pole-dipole (pole source at c1 = c2): 2 pi a n (n+1).
            cases.push_back({"pole-dipole", 100.0f, 100.0f, float(100 + n * a), float(100 + (n + 1) * a),
                             2.0 * PI * a * n * (n + 1)});
        }
    }
    // Pole-pole: 2 pi AM.
    cases.push_back({"pole-pole", 0.0f, 0.0f, 50.0f, 50.0f, 2.0 * PI * 50.0});
    // AM = |5 - 80| = 75, so distances are absolute and the pole may lie right of the receiver.
    cases.push_back({"pole-pole mirrored", 80.0f, 80.0f, 5.0f, 5.0f, 2.0 * PI * 75.0});
    // Dipole source, pole receiver: 2 pi / |1/AM - 1/BM| with both current
    // electrodes: 2 pi / |1/75 - 1/50| = 2 pi 150.
    cases.push_back({"dipole source with pole receiver", 0.0f, 25.0f, 75.0f, 75.0f, 2.0 * PI * 150.0});
    // Unequal dipoles: 1/40 - 1/60 - 1/30 + 1/50 = -1/200.
    cases.push_back({"general four electrodes", 0.0f, 10.0f, 40.0f, 60.0f, 2.0 * PI * 200.0});
    // The loop adds six cases per spacing under the same three names, so the trace gives the name
    // and the case's values show in the failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_rel(survey::geometric_factor_x(c.c1, c.c2, c.p1, c.p2), c.expected);
    }
}

// Each case makes the factor's denominator zero or a distance zero. In the midway case, 1/5 - 1/5
// = 0.
TEST(GeometricFactor, NotComputableGivesMissing) {
    struct Case {
        const char* what;
        float c1, c2, p1, p2;
    };
    const Case cases[] = {
        {"potential electrode on a current electrode", 0, 10, 10, 20},
        {"pole receiver on the pole source", 0, 0, 0, 0},
        {"pole receiver on a current electrode", 0, 25, 25, 25},
        {"pole receiver midway between the current electrodes", 0, 10, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(survey::geometric_factor_x(c.c1, c.c2, c.p1, c.p2), MISSING);
        IpRecord r = record(c.c1, c.c2, c.p1, c.p2);
        r(ipf::RES_OBS) = 0.01f;
        r(ipf::RES_MOD) = 0.02f;
        // With the factor missing, RESO, RESM and the observed log are missing too. RESD = 0.01 -
        // 0.02 is still formed from the raw values.
        const survey::Derived d = survey::derive(r, 10.0f, {});
        EXPECT_EQ(d.RESO, MISSING);
        EXPECT_EQ(d.RESM, MISSING);
        EXPECT_EQ(d.RDLOG[0], MISSING);
        // The comparisons use the values as read.
        EXPECT_FLOAT_EQ(d.RESD, -0.01f);
    }
}

// GEOMETRIC_FACTOR takes the potential electrodes first and returns the bare sum of reciprocal
// plane distances, without 2 pi. The source counts as a pole when c2x is at or below the remote
// marker (-99995 and -99999 count, -99989 does not) or when c2 lies within a few thousandths of
// c1.
TEST(GeometricFactor, PlaneDistancesWithYCoordinates) {
    struct Case {
        const char* what;
        float p1x, p1y, p2x, p2y, c1x, c1y, c2x, c2y;
        bool pole;
    };
    const Case cases[] = {
        {"offset line", 30, 5, 40, -5, 0, 2, 10, -3, false},
        {"collinear", 30, 0, 40, 0, 0, 0, 10, 0, false},
        {"pole source by remote marker", 30, 1, 40, 2, 0, 0, -99995, 0, true},
        {"pole source by coincidence", 30, 1, 40, 2, 7, 3, 7.004f, 3.004f, true},
        {"missing marker itself counts as a remote pole", 30, 1, 40, 2, 0, 0, -99999, 0, true},
        {"just above the remote threshold is a dipole", 30, 1, 40, 2, 0, 0, -99989, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = [](double x1, double y1, double x2, double y2) { return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)); };
        double g = 1.0 / d(c.c1x, c.c1y, c.p1x, c.p1y) - 1.0 / d(c.c1x, c.c1y, c.p2x, c.p2y);
        // Only a dipole source adds the terms of the second current electrode.
        if (!c.pole) g += -1.0 / d(c.c2x, c.c2y, c.p1x, c.p1y) + 1.0 / d(c.c2x, c.c2y, c.p2x, c.p2y);
        // A remote electrode 100 km away moves the factor by about 1e-7
        // relative: the tolerance must lie well below that for the pole
        // rows to tell a pole from a dipole.
        expect_rel(GEOMETRIC_FACTOR(c.p1x, c.p1y, c.p2x, c.p2y, c.c1x, c.c1y, c.c2x, c.c2y), g, 1e-12);
    }
    // P1 lying on C1 gives exactly 0.0 rather than an infinite term.
    EXPECT_EQ(GEOMETRIC_FACTOR(10, 0, 20, 0, 10, 0, 30, 0), 0.0);
}

// Per the cases, z's PLTPT is the mean of the four electrodes and g's is the inner midpoint.
// DIZAZO is |p2 - p1|, or polesize when that is below 0.1. NLEVEL is the signed inner gap over
// DIZAZO. Depth is (NLEVEL + 1) * DIZAZO / 2. For example, 0, 10, 40, 60 gives 27.5, 25, 20, 30 /
// 20 = 1.5, and 25.
TEST(Derive, PositionLevelAndDepth) {
    struct Case {
        const char* what;
        float c1, c2, p1, p2, polesize;
        float zonge_pltpt, geosoft_pltpt, spacing, level, depth, edwards_depth;
    };
    const Case cases[] = {
        // (n 0.2619 + 0.167) * spacing for the Edwards depths.
        {"dipole-dipole n=2", 0, 10, 30, 40, 10, 20, 20, 10, 2, 15, (2 * 0.2619f + 0.167f) * 10},
        {"source right of the receiver", 30, 40, 0, 10, 10, 20, 20, 10, 2, 15, (2 * 0.2619f + 0.167f) * 10},
        {"unequal dipoles", 0, 10, 40, 60, 10, 27.5f, 25, 20, 1.5f, 25, (1.5f * 0.2619f + 0.167f) * 20},
        {"pole receiver takes the dizazo size", 0, 25, 75, 75, 5, 43.75f, 50, 5, 10, 27.5f,
         (10 * 0.2619f + 0.167f) * 5},
        {"pole-dipole", 0, 0, 20, 30, 10, 12.5f, 10, 10, 2, 15, (2 * 0.2619f + 0.167f) * 10},
        {"receiver spacing below 0.1 counts as a pole", 0, 10, 40, 40.05f, 7, 22.5125f, 25, 7, 30.0f / 7.0f,
         (30.0f / 7.0f + 1) * 3.5f, (30.0f / 7.0f * 0.2619f + 0.167f) * 7},
        {"overlapping dipoles give a negative level", 0, 40, 10, 20, 10, 17.5f, 25, 10, -3, -10,
         (-3 * 0.2619f + 0.167f) * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IpRecord r = record(c.c1, c.c2, c.p1, c.p2);
        // The first options flag alone leaves GDEPTH equal to the plain depth. The second flag
        // switches GDEPTH to the Edwards depth.
        const survey::Derived z = survey::derive(r, c.polesize, {true, false});
        const survey::Derived g = survey::derive(r, c.polesize, {false, true});
        EXPECT_FLOAT_EQ(z.PLTPT, c.zonge_pltpt);
        EXPECT_FLOAT_EQ(g.PLTPT, c.geosoft_pltpt);
        EXPECT_FLOAT_EQ(z.DIZAZO, c.spacing);
        EXPECT_FLOAT_EQ(z.NLEVEL, c.level);
        EXPECT_FLOAT_EQ(z.DEPTH, c.depth);
        EXPECT_FLOAT_EQ(z.GDEPTH, c.depth);
        EXPECT_NEAR(g.GDEPTH, c.edwards_depth, 1e-5 * std::fabs(c.edwards_depth) + 1e-6);
        // The data file always carries the plain pseudo-depth.
        EXPECT_FLOAT_EQ(g.DEPTH, c.depth);
    }
}

TEST(Derive, EdwardsDepthOfTheWorkedExample) {
    // With both flags set, the Edwards depth is used: (2 * 0.2619 + 0.167) * 10 = 6.908.
    const survey::Derived d = survey::derive(record(0, 10, 30, 40), 10, {true, true});
    EXPECT_NEAR(d.GDEPTH, 6.908f, 1e-5f);
}

// Per the cases, the difference is obs - mod, the percentage is 100 (obs - mod) / obs, and the Z
// score is (mod - obs) / err. For example, 0.002 / 0.01 gives 20 and -0.002 / 0.001 gives -2. A
// missing operand, a zero or missing error, or a tiny observed value leaves the dependent result
// missing.
TEST(Derive, ApparentResistivityAndComparisons) {
    struct Case {
        const char* what;
        float obs, mod, err;
        float d, pct, z;  // from the values as read
    };
    const Case cases[] = {
        {"both present", 0.01f, 0.008f, 0.001f, 0.002f, 20.0f, -2.0f},
        {"model larger", 0.004f, 0.005f, 0.0005f, -0.001f, -25.0f, 2.0f},
        {"observed only", 0.01f, MISSING, 0.001f, MISSING, MISSING, MISSING},
        {"model only", MISSING, 0.02f, MISSING, MISSING, MISSING, MISSING},
        {"zero error leaves no Z score", 0.01f, 0.008f, 0.0f, 0.002f, 20.0f, MISSING},
        {"missing error leaves no Z score", 0.01f, 0.008f, MISSING, 0.002f, 20.0f, MISSING},
        {"tiny observed value leaves no percentage", 1e-9f, 0.5f, 0.1f, 1e-9f - 0.5f, MISSING,
         static_cast<float>((0.5 - 1e-9) / 0.1)},
    };
    // K = pi a n (n+1) (n+2) with a = 10 and n = 2, which is 240 pi, about 753.98, the factor of
    // record(0, 10, 30, 40).
    const float K = static_cast<float>(PI * 10 * 2 * 3 * 4);  // dipole-dipole a = 10, n = 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs once through the resistivity fields and once through the IP fields, with
        // the same expected comparisons.
        for (bool ip : {false, true}) {
            IpRecord r = record(0, 10, 30, 40);
            r(ip ? ipf::IP_OBS : ipf::RES_OBS) = c.obs;
            r(ip ? ipf::IP_MOD : ipf::RES_MOD) = c.mod;
            r(ip ? ipf::IP_ERR : ipf::RES_ERR) = c.err;
            const survey::Derived v = survey::derive(r, 10, {});
            const float d = ip ? v.PHZD : v.RESD, p = ip ? v.PHZP : v.RESP, z = ip ? v.PHZZ : v.RESZ;
            EXPECT_NEAR(d, c.d, 1e-6f * std::fabs(c.d));
            EXPECT_NEAR(p, c.pct, 1e-5f * std::fabs(c.pct));
            EXPECT_NEAR(z, c.z, 1e-5f * std::fabs(c.z));
            if (ip) {
                // IP values are not converted.
                EXPECT_EQ(v.PHZO, c.obs);
                EXPECT_EQ(v.PHZM, c.mod);
                // RES_OBS stays missing from record(), so RESO does too.
                EXPECT_EQ(v.RESO, MISSING);
            } else {
                // Apparent resistivity is |value| times K, and a missing value stays missing.
                const float ro = c.obs == MISSING ? MISSING : std::fabs(c.obs) * K;
                const float rm = c.mod == MISSING ? MISSING : std::fabs(c.mod) * K;
                expect_rel(v.RESO, ro);
                expect_rel(v.RESM, rm);
                // RDLOG[0] and RDLOG[1] are log10 of the observed and modelled apparent
                // resistivities.
                expect_rel(v.RDLOG[0], c.obs == MISSING ? MISSING : std::log10(double(ro)), 1e-6);
                expect_rel(v.RDLOG[1], c.mod == MISSING ? MISSING : std::log10(double(rm)), 1e-6);
            }
        }
    }
}

TEST(Derive, WorkedExampleApparentResistivity) {
    IpRecord r = record(0, 10, 30, 40);
    r(ipf::RES_OBS) = 0.01f;
    const survey::Derived d = survey::derive(r, 10, {});
    // SCL is the geometric factor K, and RESO = 0.01 * 753.98 = 7.54.
    EXPECT_NEAR(d.SCL, 753.98f, 0.01f);
    EXPECT_NEAR(d.RESO, 7.54f, 0.001f);
    // A negative potential gives a positive apparent resistivity.
    r(ipf::RES_OBS) = -0.01f;
    EXPECT_NEAR(survey::derive(r, 10, {}).RESO, 7.54f, 0.001f);
}

// The inner electrodes are max(c1, c2) with min(p1, p2) when the source is left, and min with max
// when it is right. For {50, 40, 20, 30}: (40 + 30) / 2 = 35. edwards_depth(1, 10) = (0.2619 +
// 0.167) * 10 = 4.289.
TEST(Derive, InnerMidpointAndEdwardsDepthAsFunctions) {
    const struct {
        float c1, c2, p1, p2, want;
    } mid[] = {
        {0, 10, 20, 30, 15},    // source left: larger current, smaller potential
        {10, 0, 30, 20, 15},    // electrode order within a pair does not matter
        {50, 40, 20, 30, 35},   // source right: smaller current, larger potential
        {-5, -15, 5, 15, 0},
    };
    for (const auto& m : mid) EXPECT_EQ(survey::inner_midpoint(m.c1, m.c2, m.p1, m.p2), m.want) << m.c1;
    EXPECT_NEAR(survey::edwards_depth(1.0f, 10.0f), 4.289f, 1e-6);
    EXPECT_NEAR(survey::edwards_depth(3.0f, 25.0f), (3 * 0.2619 + 0.167) * 25.0, 1e-5);
}

// The result is the smallest positive distance between inner electrodes over all records, and 1000
// when every gap is larger. A zero gap (touching electrodes) is skipped. An overlap counts by |10
// - 40| = 30.
TEST(DizazoSize, SmallestInnerGap) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 4>> configs;  // c1, c2, p1, p2
        float expected;
    };
    const std::vector<Case> cases = {
        {"smallest gap", {{0, 10, 30, 40}, {0, 10, 20, 30}, {0, 10, 50, 60}}, 10},
        {"gap on the other side", {{50, 60, 0, 10}, {50, 60, 30, 45}}, 5},
        {"all gaps beyond 1000", {{0, 10, 2000, 2010}, {0, 10, 1500, 1510}}, 1000},
        {"touching electrodes do not count", {{0, 10, 10, 20}, {0, 10, 40, 50}}, 30},
        {"overlap counts by its distance", {{0, 40, 10, 20}}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IpRecord> t;
        for (const auto& e : c.configs) t.push_back(record(e[0], e[1], e[2], e[3]));
        EXPECT_FLOAT_EQ(survey::dizazo_size(t), c.expected);
    }
}

TEST(Channels, ValuesAndGridsByInputsAndMode) {
    using survey::DataMode;
    // Each field gets a distinct number, 1 to 12, so every output position shows which field it
    // came from.
    survey::Derived d;
    d.RESO = 1, d.RESM = 2, d.RESP = 3, d.RESZ = 4, d.PHZO = 5, d.PHZM = 6, d.PHZP = 7, d.PHZZ = 8;
    d.RESD = 9, d.PHZD = 10, d.RDLOG[0] = 11, d.RDLOG[1] = 12;
    struct Case {
        int ninp;
        DataMode mode;
        std::vector<float> row, points;
        std::vector<std::string> grids;
    };
    // Per the cases, the data row never holds the logs (11 and 12). The resistivity point values
    // add the observed log (11), and the modelled log (12) only where the modelled resistivity (2)
    // is present. In each case there are as many grid codes as point values.
    const std::vector<Case> cases = {
        {4, DataMode::Res, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12},
         {"ors", "mrs", "ers", "zrs", "oip", "mip", "eip", "zip", "ologrs", "mlogrs"}},
        {3, DataMode::IP, {1, 2, 3, 4}, {1, 2, 3, 4, 11, 12}, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {2, DataMode::Res, {1, 2, 3, 4}, {1, 2, 3, 4, 11, 12}, {"ors", "mrs", "ers", "zrs", "ologrs", "mlogrs"}},
        {2, DataMode::IP, {5, 6, 7, 8}, {5, 6, 7, 8}, {"oip", "mip", "eip", "zip"}},
        {2, DataMode::Both, {1, 5}, {1, 5, 11}, {"ors", "oip", "ologrs"}},
        {1, DataMode::Res, {1}, {1, 11}, {"ors", "ologrs"}},
        {1, DataMode::IP, {5}, {5}, {"oip"}},
    };
    for (const Case& c : cases) {
        // The mode is shown by its integer value.
        SCOPED_TRACE(std::to_string(c.ninp) + " inputs, mode " + std::to_string(static_cast<int>(c.mode)));
        EXPECT_EQ(survey::ipdata_values(d, c.ninp, c.mode), c.row);
        EXPECT_EQ(survey::point_values(d, c.ninp, c.mode), c.points);
        const auto g = survey::grid_channels(c.ninp, c.mode);
        ASSERT_EQ(g.size(), c.grids.size());
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].code, c.grids[i]);
    }
}
