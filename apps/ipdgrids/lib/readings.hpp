// ipdgrids' values: what one reading of an IPD file gives for the IP data
// file and the point file, the grid frame and the eight grids.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "survey/ipdfile.hpp"
#include "survey/pseudoframe.hpp"
#include "survey/pseudogrid.hpp"

namespace ipdgrids {

struct Options {
    bool edwards = false;     // -E: grid at Edwards depths, rows at half the column spacing
    bool file_plot_point = true;  // off with -G: plot point from the electrodes
};

// Values derived from one reading whose missing readings are already
// blanked (-99999.0 marks a value that is missing or cannot be formed).
struct Derived {
    float DIZAZO = 0;   // receiver dipole |P2 - P1|
    float PLTPT = 0;    // plot point x
    float DEPTH = 0;    // |plot depth|
    float RNLEVEL = 0;  // level n = depth / (dipole / 2) - 1
    float RES_ERR = 0, RES_Z = 0, RES_PCT = 0;
    float IP_ERR = 0, IP_Z = 0, IP_PCT = 0;
    float GDEPTH = 0;   // gridded depth: -depth, or minus the Edwards depth
};

// The reading's values; the dipole must not be zero.
Derived derive(const survey::IpdReading& r, const Options& opt);

// The header line of the IP data file (206 characters).
extern const std::string IPDATA_HEADER;

// The ten value columns of the reading's row: rho obs, model, %diff, Z,
// phz obs, model, %diff, Z, rho error, phz error.
std::array<float, 10> row_values(const survey::IpdReading& r, const Derived& d);

// The eight channels of its point record (after plot point and gridded
// depth): rho obs, model, %diff, Z, IP obs, model, %diff, Z.
std::array<float, 8> point_channels(const survey::IpdReading& r, const Derived& d);
inline constexpr int CHANNELS = 8;

// The frame: cells a tenth of the dipole, extents widened to whole cells in
// both directions, search radius the dipole.
survey::GridFrame frame(const survey::FrameExtents& e, float dipole);

// The eight grids in channel order, each with its console message. The
// difference and Z-score grids take columns a quarter of the dipole apart;
// with Edwards depths every grid's rows are half its column spacing apart.
struct Grid {
    survey::GridJob job;
    std::string message;
};
std::vector<Grid> grids(const std::string& stem, const survey::GridFrame& f, float dipole, bool edwards);

}  // namespace ipdgrids
