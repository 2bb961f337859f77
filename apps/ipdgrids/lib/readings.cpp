/*
 * Derives each IPD reading's receiver dipole, plot point, depth, level, absolute errors,
 * percentage differences and Z scores, then lays them out as IP data file columns and point-file
 * channels in the order of IPDATA_HEADER and the grid codes. frame and grids take the smallest
 * dipole once all readings are in. grids is also called with an empty frame, before anything is
 * read, to list the output names.
 */
#include "ipdgrids/lib/readings.hpp"

#include <cmath>

#include "survey/obsderive.hpp"

namespace ipdgrids {

using namespace survey::ipdc;

namespace {

constexpr float MISSING = survey::IPD_MISSING_VALUE;

// Percentage difference of model from observation: 100 (m - o) / o, for an
// observation that is neither near zero nor the missing value.
float percent_difference(float o, float m) {
    // The second test rejects the missing value: an observation of -99999 gives a sum near zero
    // and so no percentage.
    if (std::fabs(o) > 0.01f && std::fabs(o + 99999.0f) > 0.1f) return 100.0f * (m - o) / o;
    return MISSING;
}

// Z score (m - o) / e for an error above 0.0001.
float z_score(float o, float m, float e) { return e > 0.0001f ? (m - o) / e : MISSING; }

}  // namespace

Derived derive(const survey::IpdReading& r, const Options& opt) {
    Derived d;
    d.DIZAZO = std::fabs(r(P2) - r(P1));
    d.PLTPT = opt.file_plot_point ? r(PLTPT) : survey::inner_midpoint(r(C1), r(C2), r(P1), r(P2));
    d.DEPTH = std::fabs(r(DEPTH));
    // With depth 25 and dipole 10 the level is 25 / 5 - 1 = 4.
    d.RNLEVEL = d.DEPTH / (d.DIZAZO / 2.0f) - 1.0f;

    // The file's error is a percentage of the observed resistivity: 5 on an observation of 200
    // gives an error of 10.
    d.RES_ERR = r(RES_ERR) * r(RES_OBS) / 100.0f;
    // A missing reading's error (0 times -99999) is a plain zero.
    if (d.RES_ERR == 0.0f) d.RES_ERR = 0.0f;
    d.RES_Z = z_score(r(RES_OBS), r(RES_MOD), d.RES_ERR);
    d.RES_PCT = percent_difference(r(RES_OBS), r(RES_MOD));

    d.IP_ERR = r(IP_ERR);
    d.IP_Z = z_score(r(IP_OBS), r(IP_MOD), r(IP_ERR));
    d.IP_PCT = percent_difference(r(IP_OBS), r(IP_MOD));

    // Depths are gridded negative so that deeper readings plot lower.
    d.GDEPTH = opt.edwards ? -survey::edwards_depth(d.RNLEVEL, d.DIZAZO) : -d.DEPTH;
    return d;
}

const std::string IPDATA_HEADER =
    "        c1        c2        p1        p2     pltpt     depth     n      rho(obs)    rho(model)    rho(%diff)"
    "        rho(Z)      phz(obs)    phz(model)    phz(%diff)        phz(Z)      rho(Err)      phz(Err)";

std::array<float, 10> row_values(const survey::IpdReading& r, const Derived& d) {
    return {r(RES_OBS), r(RES_MOD), d.RES_PCT, d.RES_Z, r(IP_OBS), r(IP_MOD), d.IP_PCT, d.IP_Z, d.RES_ERR, d.IP_ERR};
}

std::array<float, 8> point_channels(const survey::IpdReading& r, const Derived& d) {
    return {r(RES_OBS), r(RES_MOD), d.RES_PCT, d.RES_Z, r(IP_OBS), r(IP_MOD), d.IP_PCT, d.IP_Z};
}

// A dipole of 10 gives cells of 1 in both directions and a search radius of 10.
survey::GridFrame frame(const survey::FrameExtents& e, float dipole) {
    const float cell = dipole / 10.0f;
    return survey::frame_over(e, cell, cell, dipole);
}

std::vector<Grid> grids(const std::string& stem, const survey::GridFrame& f, float dipole, bool edwards) {
    using survey::TableKind;
    struct Row {
        const char* code;
        bool difference_cell;
        const char* message;
        TableKind table;
        float low, high;
    };
    static const Row rows[CHANNELS] = {
        {"ors", false, " gridding observed resistivity ", TableKind::None, 0, 0},
        {"mrs", false, " gridding modelled resistivity ", TableKind::None, 0, 0},
        {"ers", true, " gridding %difference for resistivity ", TableKind::FlatDifference, -20.0f, 20.0f},
        {"zrs", true, " gridding Z score for resistivity ", TableKind::FlatZScore, -4.0f, 4.0f},
        {"oip", false, " gridding observed chargeability ", TableKind::None, 0, 0},
        {"mip", false, " gridding modelled chargeability ", TableKind::None, 0, 0},
        {"eip", true, " gridding %difference for chargeability ", TableKind::FlatDifference, -20.0f, 20.0f},
        {"zip", true, " gridding Z score for chargeability ", TableKind::FlatZScore, -4.0f, 4.0f},
    };
    std::vector<Grid> out;
    for (int k = 0; k < CHANNELS; ++k) {
        const Row& row = rows[k];
        survey::GridJob j;
        j.code = row.code;
        j.grid_name = stem + row.code + ".grd";
        j.table_name = stem + row.code + ".hst";
        // Channels are numbered from 1 in the point file, so grid k takes channel k + 1.
        j.IZCHAN = k + 1;
        // Resistivities are gridded as natural logarithms.
        j.IGLOG = k < 2 ? 2 : 1;
        j.XMIN = f.XMIN;
        j.YMIN = f.YMIN;
        j.RADIUS = f.RADIUS;
        // With a dipole of 10, difference and Z-score grids space columns 2.5 apart, and Edwards
        // depths halve that to 1.25 for rows.
        j.DX = row.difference_cell ? dipole / 4.0f : f.DELX;
        j.DY = edwards ? j.DX / 2.0f : j.DX;
        // Node counts come from the frame's extents at this grid's own spacing, so they differ
        // between the two kinds of grid.
        j.NC = survey::node_count(f.XMIN, f.XMAX, j.DX);
        j.NR = survey::node_count(f.YMIN, f.YMAX, j.DY);
        j.table = row.table;
        j.flat_low = row.low;
        j.flat_high = row.high;
        j.edition = MincEdition::ipdgrids();
        out.push_back({j, row.message});
    }
    return out;
}

}  // namespace ipdgrids
