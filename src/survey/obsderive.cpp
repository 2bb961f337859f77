/*
 * Turns one merged configuration record into pseudosection position, geometric factor, apparent
 * resistivities and observed-versus-modelled comparisons, then picks which of these go to the data
 * file and to the gridder's point file. Every computed result passes through stored, so a value
 * that is not finite or overflows a float becomes -99999.0. derive fills the position fields, runs
 * compare for resistivity and phase, scales the resistivity pair by the geometric factor and only
 * then takes logarithms, so RDLOG reads the scaled values. point_values must list its values in
 * grid_channels' order, because the grid jobs number channels from that list.
 */
#include "survey/obsderive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// apparent tests the factor against this constant by exact equality, which holds because
// factor_from and stored return this very value.
constexpr float MISSING = -99999.0f;
constexpr double TWO_PI = 6.283185;

// A result stored in single precision; a value that is not finite there
// becomes the missing marker.
float stored(double v) {
    // The magnitude test catches doubles that are finite but would turn into infinity when
    // narrowed, such as 1e39.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return MISSING;
    return static_cast<float>(v);
}

struct Inner {
    double c;  // inner current electrode
    double p;  // inner potential electrode
};

// The source lies left of the receiver when c1 < p1.
Inner inner_electrodes(float c1, float c2, float p1, float p2) {
    // Example: c1 = 0, c2 = -10, p1 = 20, p2 = 30 gives c = 0 and p = 20, the facing electrodes of
    // the two pairs.
    if (c1 < p1) return {std::max<double>(c1, c2), std::min<double>(p1, p2)};
    return {std::min<double>(c1, c2), std::max<double>(p1, p2)};
}

// 2 pi / |s| for a sum s of reciprocal distances; every distance must be
// non-zero and the sum must not vanish.
float factor_from(std::initializer_list<double> distances, std::initializer_list<int> signs) {
    double s = 0.0;
    // Each distance takes the sign at the same position; signs must be at least as long as
    // distances, since this iterator is advanced unchecked.
    auto sg = signs.begin();
    for (double d : distances) {
        if (d == 0.0) return MISSING;
        s += *sg++ / d;
    }
    if (s == 0.0) return MISSING;
    // Example: distances 10, 20, 20, 10 with signs 1, -1, -1, 1 give s = 0.1 and a factor of
    // 62.83185.
    return stored(TWO_PI / std::fabs(s));
}

}  // namespace

double GEOMETRIC_FACTOR(float P1X, float P1Y, float P2X, float P2Y, float C1X, float C1Y, float C2X,
                        float C2Y) {
    auto dist = [](double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); };
    const double am = dist(C1X, C1Y, P1X, P1Y);
    const double an = dist(C1X, C1Y, P2X, P2Y);
    // Unlike geometric_factor_x, coincident electrodes give 0.0 here rather than the missing
    // marker.
    if (am == 0.0 || an == 0.0) return 0.0;
    double g = 1.0 / am - 1.0 / an;
    const bool pole = C2X < -99990.0f ||
                      std::fabs(static_cast<double>(C1X) - C2X) + std::fabs(static_cast<double>(C1Y) - C2Y) < 0.01;
    if (!pole) {
        const double bm = dist(C2X, C2Y, P1X, P1Y);
        const double bn = dist(C2X, C2Y, P2X, P2Y);
        if (bm == 0.0 || bn == 0.0) return 0.0;
        g += -1.0 / bm + 1.0 / bn;
    }
    return g;
}

namespace survey {

float dizazo_size(const std::vector<IpRecord>& table) {
    // The start value caps the result, and coincident inner electrodes are skipped, so an empty
    // table or one with only zero gaps returns 1000.
    float size = 1000.0f;
    for (const IpRecord& r : table) {
        const Inner in = inner_electrodes(r(ipf::C1), r(ipf::C2), r(ipf::P1), r(ipf::P2));
        const float d = static_cast<float>(std::fabs(in.p - in.c));
        if (d > 0.0f && d < size) size = d;
    }
    return size;
}

float geometric_factor_x(float c1, float c2, float p1, float p2) {
    const double C1 = c1, C2 = c2, P1 = p1, P2 = p2;
    // A pair whose two x positions are equal counts as a pole.
    const bool dipole_source = std::fabs(C2 - C1) > 0.0;
    const bool dipole_receiver = std::fabs(P2 - P1) > 0.0;
    if (dipole_source && dipole_receiver)
        return factor_from({std::fabs(P1 - C1), std::fabs(P2 - C1), std::fabs(P1 - C2), std::fabs(P2 - C2)},
                           {1, -1, -1, 1});
    if (dipole_receiver)  // pole source at c2
        return factor_from({std::fabs(P2 - C2), std::fabs(P1 - C2)}, {1, -1});
    if (dipole_source)  // pole receiver: both current electrodes count
        return factor_from({std::fabs(P2 - C1), std::fabs(P2 - C2)}, {1, -1});
    // Both pairs collapsed: a pole-pole array, e.g. c1 = c2 = 0 and p1 = p2 = 10 give 62.83185.
    return factor_from({std::fabs(P2 - C2)}, {1});
}

namespace {

// Observed datum O, modelled datum M and observed error E of one quantity:
// record fields OBSF, OBSF + 1 and OBSF + 2. From them, as read: the
// difference D, the percentage difference P and the Z score Z, each
// -99999.0 when it cannot be formed.
void compare(const IpRecord& rec, int OBSF, float& O, float& M, float& E, float& D, float& P, float& Z) {
    O = rec(OBSF);
    M = rec(OBSF + 1);
    E = rec(OBSF + 2);
    // Each result starts missing and is set only when its divisor allows, so a non-positive error
    // leaves Z missing while D and P can still be set.
    D = P = Z = MISSING;
    if (present(O) && present(M)) {
        const double o = O, m = M;
        D = stored(o - m);
        if (E > 0.0f) Z = stored((m - o) / E);
        // Example: o = 100, m = 90 gives D = 10 and P = 10; with E = 5, Z = (90 - 100) / 5 = -2,
        // opposite in sign to D.
        if (std::fabs(o) > 1.0e-8) P = stored((o - m) / o * 100.0);
    }
}

float apparent(float datum, float scl) {
    // A missing datum passes through as it was; otherwise the magnitude is taken, so the result is
    // never negative.
    if (!present(datum)) return datum;
    if (scl == MISSING) return MISSING;
    return stored(std::fabs(static_cast<double>(datum) * scl));
}

// Zero, negative values and the missing marker itself have no real logarithm.
float log10_or_missing(float v) { return v > 0.0f ? stored(std::log10(static_cast<double>(v))) : MISSING; }

}  // namespace

float inner_midpoint(float c1, float c2, float p1, float p2) {
    const Inner in = inner_electrodes(c1, c2, p1, p2);
    return stored((in.c + in.p) / 2.0);
}

// Example: n = 1, a = 10 gives (0.2619 + 0.167) x 10 = 4.289.
float edwards_depth(float n, float a) { return stored((static_cast<double>(n) * 0.2619 + 0.167) * a); }

Derived derive(const IpRecord& rec, float POLESIZE, const DeriveOptions& opt) {
    Derived d;
    const float c1 = rec(ipf::C1), c2 = rec(ipf::C2), p1 = rec(ipf::P1), p2 = rec(ipf::P2);
    const Inner in = inner_electrodes(c1, c2, p1, p2);

    d.PLTPT = opt.zonge ? stored((static_cast<double>(c1) + c2 + p1 + p2) / 4.0) : inner_midpoint(c1, c2, p1, p2);
    d.DIZAZO = static_cast<float>(std::fabs(static_cast<double>(p2) - p1));
    // Potential electrodes within 0.1 of each other form a pole receiver, which takes the caller's
    // POLESIZE as its spacing.
    if (d.DIZAZO < 0.1f) d.DIZAZO = POLESIZE;
    // Example: c1 = 0, c2 = -10, p1 = 20, p2 = 30 gives DIZAZO 10, inner gap 20, NLEVEL 2 and
    // DEPTH 15. A zero POLESIZE makes the quotient non-finite, which stored turns into the missing
    // marker.
    d.NLEVEL = stored(c1 < p1 ? (in.p - in.c) / d.DIZAZO : (in.c - in.p) / d.DIZAZO);
    d.DEPTH = stored((static_cast<double>(d.NLEVEL) + 1.0) * d.DIZAZO / 2.0);

    compare(rec, ipf::RES_OBS, d.RESO, d.RESM, d.RERR, d.RESD, d.RESP, d.RESZ);
    compare(rec, ipf::IP_OBS, d.PHZO, d.PHZM, d.PERR, d.PHZD, d.PHZP, d.PHZZ);

    d.SCL = geometric_factor_x(c1, c2, p1, p2);
    // RESO and RESM are overwritten only after compare has used them, so RESD, RESP and RESZ
    // describe the unscaled data.
    d.RESO = apparent(d.RESO, d.SCL);
    d.RESM = apparent(d.RESM, d.SCL);

    d.GDEPTH = opt.edwards ? edwards_depth(d.NLEVEL, d.DIZAZO) : d.DEPTH;
    d.RDLOG[0] = log10_or_missing(d.RESO);
    d.RDLOG[1] = log10_or_missing(d.RESM);
    return d;
}

std::string ipdata_header(int ninp, DataMode mode) {
    static const std::string lead = "        c1        c2        p1        p2     pltpt     depth     n";
    static const std::string rho4 = "       rho(obs)     rho(model)     rho(%diff)         rho(Z)";
    static const std::string phz4 = "       phz(obs)     phz(model)     phz(%diff)         phz(Z)";
    if (ninp >= 4) return lead + rho4 + phz4 + "       rho(err)       phz(err)";
    // Three inputs give the rows of the two-input resistivity variant; the
    // header names those columns.
    if (ninp == 3) return lead + rho4;
    if (ninp == 2) {
        switch (mode) {
        case DataMode::Res: return lead + rho4;
        case DataMode::IP: return lead + phz4;
        case DataMode::Both:
            return "        c1        c2        p1        p2     pltpt     depth   n           rho           phz";
        }
    }
    // With fewer than two inputs a single column is named by the mode.
    return lead + (mode == DataMode::Res ? "       rho" : "       phz");
}

std::vector<float> ipdata_values(const Derived& d, int ninp, DataMode mode) {
    // The branches follow ipdata_header's, input count first and then mode.
    if (ninp >= 4)
        return {d.RESO, d.RESM, d.RESP, d.RESZ, d.PHZO, d.PHZM, d.PHZP, d.PHZZ, d.RESD, d.PHZD};
    if (ninp == 3) return {d.RESO, d.RESM, d.RESP, d.RESZ};
    if (ninp == 2) {
        switch (mode) {
        case DataMode::Res: return {d.RESO, d.RESM, d.RESP, d.RESZ};
        case DataMode::IP: return {d.PHZO, d.PHZM, d.PHZP, d.PHZZ};
        case DataMode::Both: return {d.RESO, d.PHZO};
        }
    }
    switch (mode) {
    case DataMode::Res: return {d.RESO};
    case DataMode::IP: return {d.PHZO};
    case DataMode::Both: break;
    }
    // Both mode with fewer than two inputs yields no values.
    return {};
}

namespace {

// Fields are code, transform, difference_cell and table: ors and mrs are gridded as natural
// logarithms, the error and Z channels with the difference cell and flat tables, the observed and
// modelled channels with equalised tables, and the log channels with none.
constexpr GridChannel ORS{"ors", 2, false, 1}, MRS{"mrs", 2, false, 1}, ERS{"ers", 1, true, 2},
    ZRS{"zrs", 1, true, 3}, OIP{"oip", 1, false, 1}, MIP{"mip", 1, false, 1}, EIP{"eip", 1, true, 2},
    ZIP{"zip", 1, true, 3}, OLOGRS{"ologrs", 1, false, 0}, MLOGRS{"mlogrs", 1, false, 0};

}  // namespace

std::vector<GridChannel> grid_channels(int ninp, DataMode mode) {
    if (ninp >= 4) return {ORS, MRS, ERS, ZRS, OIP, MIP, EIP, ZIP, OLOGRS, MLOGRS};
    if (ninp == 3 || (ninp == 2 && mode == DataMode::Res)) return {ORS, MRS, ERS, ZRS, OLOGRS, MLOGRS};
    if (ninp == 2 && mode == DataMode::IP) return {OIP, MIP, EIP, ZIP};
    if (ninp == 2) return {ORS, OIP, OLOGRS};
    if (ninp == 1 && mode == DataMode::Res) return {ORS, OLOGRS};
    if (ninp == 1 && mode == DataMode::IP) return {OIP};
    // Any other combination, such as one input in Both mode or no inputs, has no channels.
    return {};
}

std::vector<float> point_values(const Derived& d, int ninp, DataMode mode) {
    if (ninp >= 4)
        return {d.RESO, d.RESM, d.RESP, d.RESZ, d.PHZO, d.PHZM, d.PHZP, d.PHZZ, d.RDLOG[0], d.RDLOG[1]};
    if (ninp == 3 || (ninp == 2 && mode == DataMode::Res))
        return {d.RESO, d.RESM, d.RESP, d.RESZ, d.RDLOG[0], d.RDLOG[1]};
    if (ninp == 2 && mode == DataMode::IP) return {d.PHZO, d.PHZM, d.PHZP, d.PHZZ};
    if (ninp == 2) return {d.RESO, d.PHZO, d.RDLOG[0]};
    if (ninp == 1 && mode == DataMode::Res) return {d.RESO, d.RDLOG[0]};
    if (ninp == 1 && mode == DataMode::IP) return {d.PHZO};
    return {};
}

}  // namespace survey
