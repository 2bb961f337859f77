// Values derived from the merged configuration table: pseudosection position
// (plot point, dizazo spacing, level, depth), geometric factor and apparent
// resistivities, and the comparisons of observed with modelled data.
#pragma once

#include <string>
#include <vector>

#include "survey/ipconfig.hpp"

// GEOMETRIC_FACTOR: 1/AM - 1/AN - 1/BM + 1/BN with A, B the current
// electrodes C1, C2 and M, N the potential electrodes P1, P2, distances in
// the plane. A pole source (C2X below -99990.0, or C1 and C2 closer than 0.01
// in |dx| + |dy|) has no B terms. No factor 2 pi. Returns 0.0 when an
// electrode pair that enters the sum coincides (no finite factor exists).
double GEOMETRIC_FACTOR(float P1X, float P1Y, float P2X, float P2Y, float C1X, float C1Y, float C2X,
                        float C2Y);

namespace survey {

// Settings of the derivation.
struct DeriveOptions {
    bool zonge = true;     // plot point: mean of the four electrodes (off: midpoint of inner pair)
    bool edwards = false;  // grid depth with Edwards depth scaling
};

struct Derived {
    float PLTPT = 0, DIZAZO = 0, NLEVEL = 0, DEPTH = 0;
    float RESO = 0, RESM = 0, RERR = 0, RESD = 0, RESP = 0, RESZ = 0;
    float PHZO = 0, PHZM = 0, PERR = 0, PHZD = 0, PHZP = 0, PHZZ = 0;
    float SCL = 0;         // geometric factor, -99999.0 when not computable
    float GDEPTH = 0;      // depth used for gridding
    float RDLOG[2] = {0, 0};  // log10 of the observed and modelled apparent resistivity
};

// The dizazo size: the smallest positive distance between the inner
// electrodes over the table, at most 1000.0.
float dizazo_size(const std::vector<IpRecord>& table);

// Geometric factor from the x positions (2 pi taken as 6.283185): a dipole
// source with a dipole or pole receiver, or a pole source at c2. -99999.0
// when electrodes coincide so that no finite factor exists.
float geometric_factor_x(float c1, float c2, float p1, float p2);

// Plot point at the midpoint of the inner electrode pair: with the source
// left of the receiver (c1 < p1) the larger current and the smaller
// potential electrode, otherwise the smaller current and the larger
// potential electrode.
float inner_midpoint(float c1, float c2, float p1, float p2);

// Edwards depth of level n with dizazo spacing a: (n x 0.2619 + 0.167) x a.
float edwards_depth(float n, float a);

// All derived values of one record.
Derived derive(const IpRecord& rec, float POLESIZE, const DeriveOptions& opt);

// Value columns of the IP data file and its header line, by input count and
// mode.
std::string ipdata_header(int ninp, DataMode mode);
std::vector<float> ipdata_values(const Derived& d, int ninp, DataMode mode);

// Channels of the gridder's point file (after x and y), with the grid code
// and transform of each channel.
struct GridChannel {
    const char* code;   // appended to the base name: "ors", "mrs", ...
    int transform;      // 1 values as they are, 2 natural logarithm
    bool difference_cell;  // gridded with the larger difference cell size
    int table;          // 0 none, 1 equalised, 2 flat -10..10, 3 flat -4..4
};
std::vector<GridChannel> grid_channels(int ninp, DataMode mode);
std::vector<float> point_values(const Derived& d, int ninp, DataMode mode);

}  // namespace survey
