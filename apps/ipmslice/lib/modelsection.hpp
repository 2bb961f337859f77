// ipmslice's model section: command-line options, the model XYZ file with
// its error normalisation, the grid frame, the five grids of a pass, the clip
// band below the station tops and the profile geometry of a line whose
// stations are not one of the map coordinates.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "survey/ipmfile.hpp"

namespace ipmslice {

using survey::IpmRow;
using survey::IpmStation;
using survey::IpmSurvey;

// ---- command line ----

struct SliceOptions {
    float radius = -1.0f;    // -S; negative: not given
    float left = -1.0e32f;   // -L
    float right = -1.0e32f;  // -R
    float depth = 1.0e32f;   // -Z or -C
    bool clip = false;       // set by -C, cleared by -Z
};

// Reads the options from the arguments after the input name. Options are
// known by their first two characters, upper case only; others are ignored.
// False when an option's number is missing or malformed; bad names it.
bool parse_slice_options(const std::vector<std::string>& args, SliceOptions& opt, std::string& bad);

// ---- model XYZ file ----

// The header line, 129 characters.
std::string xyz_header();

// Relative errors in place: column 12 clamped to 0..100 and divided by 100;
// column 14 clamped to 0..column 13 and divided by column 13 (1.0 when
// column 13 is not above 0).
void normalise_errors(IpmRow& row);

// One row, 129 characters: station, easting, northing, elevation,
// resistivity, its logarithm, chargeability and the two errors.
std::string xyz_row(const IpmRow& row);

// ---- grid frame ----

struct SliceGrid {
    const char* suffix;
    const char* message;
    int channel;    // 1-based channel of the point file
    int transform;  // 1 values as they are, 2 natural logarithm
};
inline constexpr std::array<SliceGrid, 5> SLICE_GRIDS{{
    {"rs_inv.grd", " gridding resistivity ", 1, 2},
    {"logres_inv.grd", " gridding log resistivity ", 2, 1},
    {"ip_inv.grd", " gridding chargeability ", 3, 1},
    {"rs_err.grd", " gridding resistivity error", 4, 2},
    {"ip_err.grd", " gridding chargeability error", 5, 2},
}};
inline constexpr int SLICE_CHANNELS = 5;

// The five channels of a row in the point file: resistivity, its logarithm
// (geosoft::BLANK where it cannot be taken), chargeability and the two
// normalised errors.
std::array<float, SLICE_CHANNELS> slice_channels(const IpmRow& row);

// The values printed before grid k (0-based) from the value ranges of the
// model: the smallest and largest resistivity, their logarithms (IPM_NO_LOG
// for a value not above 0), chargeability, and the two errors as read.
std::array<float, 2> slice_printed_range(const IpmSurvey& s, int k);

// ---- clip band ----

struct ClipBand {
    std::vector<float> x, z;   // 2n corners: the tops, then the stations backwards lowered
    std::vector<double> poly;  // edge table
    int nedge = 0;             // edges kept; 0 for an unusable polygon
};

// Corners from the stations and the clip distance, and the edge table.
// False when the corners make no usable polygon.
bool build_clip_band(const std::vector<IpmStation>& stations, float dist, ClipBand& band);

// Give station i's two corners the x value xs[i] and rebuild the table from
// all 2n corners. False when they make no usable polygon.
bool rebuild_clip_band(const std::vector<float>& xs, ClipBand& band);

// ---- profile pass ----

enum class ProfileMode { None, E, N, P };

struct Profile {
    ProfileMode mode = ProfileMode::None;
    float dE = 0, dN = 0, L = 0, uE = 0, uN = 0;
    float azimuth = 0;       // degrees
    int xcol = 1;            // column of the model table used as x
    std::string prefix;      // "E", "N" or "P"
};

// Decide the profile pass from the rows (first and last row, coincidence of
// the stations with easting or northing). In mode P column 15 of every row
// receives its distance along the line.
Profile decide_profile(std::vector<IpmRow>& rows);

// x of each station in the profile mode: easting, northing or the distance
// along the stations.
std::vector<float> station_profile_x(const std::vector<IpmStation>& stations, ProfileMode mode);

// The three lines of the coordinate file (mode P).
std::vector<std::string> crd_lines(const Profile& p, const std::vector<IpmRow>& rows);

// The baseline file's lines: the title, then one line per change of the
// profile coordinate by more than 1.0.
std::vector<std::string> baseline_lines(const Profile& p, const std::vector<IpmRow>& rows);

}  // namespace ipmslice
