/*
 * Supports ipmslice's gridding of an inversion model: the slice options, the 129-character XYZ
 * lines after errors are made relative, the grid channels and the ranges printed before each grid.
 * The clip band is a ring of corners along the station tops and back below them. decide_profile
 * picks a second pass along easting, northing or line distance, which the band, baseline and
 * coordinate lines then follow.
 */
#include "ipmslice/lib/modelsection.hpp"

#include <cmath>

#include "polygon/polygon.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"
#include "grid/geosoft.hpp"

namespace ipmslice {

using survey::ipm_log_resistivity;

bool parse_slice_options(const std::vector<std::string>& args, SliceOptions& opt, std::string& bad) {
    for (const std::string& a : args) {
        // Short arguments, arguments without a leading dash and letters other than the five known
        // ones are skipped; a later option overrides an earlier one.
        if (a.size() < 2 || a[0] != '-') continue;
        const char k = a[1];
        if (k != 'S' && k != 'L' && k != 'R' && k != 'Z' && k != 'C') continue;
        // What follows the letter is one number and nothing else.
        float v = 0.0f;
        if (!textio::read_one_number(std::string_view(a).substr(2), v)) {
            bad = a;
            return false;
        }
        switch (k) {
        case 'S': opt.radius = v; break;
        case 'L': opt.left = v; break;
        case 'R': opt.right = v; break;
        case 'Z':
            opt.depth = v;
            opt.clip = false;
            break;
        case 'C':
            // -C takes the distance as positive, so -C-20 and -C20 both clip 20 below the tops; -Z
            // keeps its sign.
            opt.depth = std::fabs(v);
            opt.clip = true;
            break;
        }
    }
    return true;
}

std::string xyz_header() {
    std::string h;
    const auto title = [&](const char* t, std::size_t width) {
        const std::string s(t);
        // Titles are right-aligned: 3 × 16 + 11 + 5 × 14 = 129 characters, the width of xyz_row's
        // layout.
        h += std::string(width - s.size(), ' ') + s;
    };
    for (const char* t : {"Stn", "GridE", "GridN"}) title(t, 16);
    title("Elev", 11);
    for (const char* t : {"InvRes", "LogRes", "InvIP", "ResErr", "IPErr"}) title(t, 14);
    return h;
}

void normalise_errors(IpmRow& r) {
    float e = r(12);
    if (e < 0.0f) e = 0.0f;
    if (e > 100.0f) e = 100.0f;
    r(12) = e / 100.0f;

    float q = r(14);
    if (q < 0.0f) q = 0.0f;
    if (q > r(13)) q = r(13);
    // With column 13 at 2 and column 14 at 3, column 14 is clamped to 2 and becomes 1.0; a column
    // 13 of 0 gives 1.0 outright.
    r(14) = r(13) > 0.0f ? q / r(13) : 1.0f;
}

std::string xyz_row(const IpmRow& r) {
    static const textio::Layout layout("(3(1X,F15.1),1X,F10.2,5(1X,E13.6))");
    return layout.format({r(1), r(2), r(3), r(4), r(11), r(16), r(13), r(12), r(14)}).lines.at(0);
}

std::array<float, SLICE_CHANNELS> slice_channels(const IpmRow& r) {
    // The logarithm in column 16 is kept only for positive resistivity; elsewhere the logarithm
    // channel holds the blank.
    const float logres = r(11) > 0.0f ? r(16) : geosoft::BLANK;
    return {r(11), logres, r(13), r(12), r(14)};
}

std::array<float, 2> slice_printed_range(const IpmSurvey& s, int k) {
    switch (k) {
    case 0: return {s.vmin[0], s.vmax[0]};
    case 1: return {ipm_log_resistivity(s.vmin[0]), ipm_log_resistivity(s.vmax[0])};
    case 2: return {s.vmin[2], s.vmax[2]};
    case 3: return {s.vmin[1], s.vmax[1]};
    default: return {s.vmin[3], s.vmax[3]};
    }
}

namespace {

bool make_table(ClipBand& band) {
    int n = static_cast<int>(band.x.size());
    // The table is sized from the corner count; nedge takes n after CNVPOL has filled the table,
    // and the band is usable only when it is above zero.
    band.poly.assign(polytab_size(n), 0.0);
    CNVPOL(n, band.poly, band.x, band.z, 0.0f);
    band.nedge = n;
    return n > 0;
}

}  // namespace

bool build_clip_band(const std::vector<IpmStation>& st, float dist, ClipBand& band) {
    const std::size_t n = st.size();
    band.x.assign(2 * n, 0.0f);
    band.z.assign(2 * n, 0.0f);
    // With three stations, corners 0 to 2 run along the tops and corners 3 to 5 return from the
    // last station to the first at top minus dist, closing the ring.
    for (std::size_t i = 0; i < n; ++i) {
        band.x[i] = st[i].stn;
        band.z[i] = st[i].top;
        band.x[2 * n - 1 - i] = st[i].stn;
        band.z[2 * n - 1 - i] = st[i].top - dist;
    }
    return make_table(band);
}

bool rebuild_clip_band(const std::vector<float>& xs, ClipBand& band) {
    const std::size_t n = band.x.size() / 2;
    // Station i's top corner and its lowered mirror take the same new x; depths stay as built, and
    // corners beyond xs keep their old x.
    for (std::size_t i = 0; i < n && i < xs.size(); ++i) band.x[i] = band.x[2 * n - 1 - i] = xs[i];
    return make_table(band);
}

namespace {

float hypotf32(float a, float b) { return std::sqrt(a * a + b * b); }

// Root of the sum of squared differences of two columns over every row but
// the first.
float column_departure(const std::vector<IpmRow>& rows, int col) {
    float sum = 0.0f;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Each row's coordinate is compared with column 1; a total under 5 means the stations
        // already follow that map coordinate.
        const float d = rows[k](col) - rows[k](1);
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace

Profile decide_profile(std::vector<IpmRow>& rows) {
    Profile p;
    if (rows.empty()) return p;
    const IpmRow& first = rows.front();
    const IpmRow& last = rows.back();
    p.dE = last(2) - first(2);
    p.dN = last(3) - first(3);
    p.L = hypotf32(p.dE, p.dN);
    if (p.L < 1.0f) return p;
    p.uE = p.dE / p.L;
    p.uN = p.dN / p.L;
    p.azimuth = std::atan2(p.uE, p.uN) * 180.0f / 3.1415925f;
    // When the stations already follow easting or northing, the first pass covers the line and the
    // mode stays None.
    if (column_departure(rows, 2) < 5.0f || column_departure(rows, 3) < 5.0f) return p;

    // dE 100 and dN 3 give uN about 0.03, so this east-west line takes easting as x.
    if (std::fabs(p.uN) < 0.05f) {
        p.mode = ProfileMode::E;
        p.xcol = 2;
        p.prefix = "E";
    } else if (std::fabs(p.uE) < 0.05f) {
        p.mode = ProfileMode::N;
        p.xcol = 3;
        p.prefix = "N";
    } else {
        p.mode = ProfileMode::P;
        p.xcol = 15;
        p.prefix = "P";
        rows[0](15) = 0.0f;
        for (std::size_t k = 1; k < rows.size(); ++k)
            rows[k](15) = rows[k - 1](15) + hypotf32(rows[k](2) - rows[k - 1](2), rows[k](3) - rows[k - 1](3));
    }
    return p;
}

std::vector<float> station_profile_x(const std::vector<IpmStation>& st, ProfileMode mode) {
    std::vector<float> xs(st.size(), 0.0f);
    for (std::size_t i = 0; i < st.size(); ++i) {
        switch (mode) {
        case ProfileMode::E: xs[i] = st[i].east; break;
        case ProfileMode::N: xs[i] = st[i].north; break;
        case ProfileMode::P:
            xs[i] = i == 0 ? 0.0f : xs[i - 1] + hypotf32(st[i].east - st[i - 1].east, st[i].north - st[i - 1].north);
            break;
        case ProfileMode::None: xs[i] = st[i].stn; break;
        }
    }
    return xs;
}

std::vector<std::string> crd_lines(const Profile& p, const std::vector<IpmRow>& rows) {
    const IpmRow& first = rows.front();
    const IpmRow& last = rows.back();
    const float s = p.L / std::fabs(last(1) - first(1));
    return {textio::format("(3F10.1)", {p.azimuth, 0.0f, 1.0f}).lines.at(0),
            textio::format("(5F14.4)", {0.0f, s, first(2), p.L, last(2)}).lines.at(0),
            textio::format("(5F14.4)", {0.0f, s, first(3), 0.0f, last(3)}).lines.at(0)};
}

std::vector<std::string> baseline_lines(const Profile& p, const std::vector<IpmRow>& rows) {
    static const textio::Layout layout("(5F14.4)");
    std::vector<std::string> out{"Station,X,Y,Z"};
    float last = -99999.0f;
    for (const IpmRow& r : rows) {
        const float x = r(p.xcol);
        // Each row is compared with the last row written, not the previous row, and the -99999
        // start lets the first row through.
        if (std::fabs(x - last) > 1.0f) {
            out.push_back(layout.format({x, r(2), r(3), r(4)}).lines.at(0));
            last = x;
        }
    }
    return out;
}

}  // namespace ipmslice
