// Two-dimensional inversion meshes, models and topography profiles, as the
// mesh programs (meshslice, meshexport, meshtrans) read them.
//
// A mesh file lists x segments and depth segments, each split into equal
// cells; the nodes are accumulated cell by cell in single precision. A model
// file holds one value per cell, the top row first. A topography file holds
// the elevation of the mesh top and the ground profile.
//
// The three programs read the same formats with a few differences, which
// are the fields of the settings structs below: how mesh records are read,
// which console lines the reading writes, which segments count as the core,
// how strictly a topography file is checked, and where the air threshold
// starts. Failures come back as a plat::Failure (the console lines and whether it
// is a detected error or a run-time error); nothing here ends the run.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry.hpp"

namespace plat { class TextReader; }

namespace mesh {

// Where console lines go (standard output in the programs).
using Sink = std::function<void(const std::string&)>;

// Failures come back as a plat::Failure, whose last line is the message the
// run ends with (plat::end_run). A run-time failure (a file that ends where a
// record must stand, a record or a number that cannot be decoded) ends with
// a line naming the file and the line.

// Value of air and empty cells once they are marked.
inline constexpr float AIR = -1.0E30f;

// ---- mesh ----

enum class RecordStyle {
    Line512,     // each record a line of up to 512 characters (one blank line skipped)
    FreeFormat,  // each record read free-format (values may span lines)
};

struct MeshSettings {
    RecordStyle style = RecordStyle::FreeFormat;
    bool echo_counts = false;  // write the segment and node counts as they are read
    bool summary = false;      // write the x and z ranges and cell counts
    int x_core_tail = 5;       // x core widths from segments 5 .. NSEGX - x_core_tail
    int z_core_tail = 7;       // depth core widths from segments 1 .. NSEGZ - z_core_tail

    static MeshSettings meshslice() { return {RecordStyle::Line512, true, true, 4, 6}; }
    static MeshSettings meshexport() { return {RecordStyle::FreeFormat, false, true, 5, 7}; }
    static MeshSettings meshtrans() { return {RecordStyle::FreeFormat, false, false, 5, 7}; }
};

struct Mesh {
    std::vector<float> XN, ZN;  // node positions; xn(1) is XN[0]
    float WPAD = 0.0f;          // cell width of x segment 3
    float XCMIN = 0.0f, XCMAX = 0.0f;  // x core width range
    float ZCMIN = 0.0f, ZCMAX = 0.0f;  // depth core width range
    std::vector<float> depth_widths;   // distinct depth cell widths, ascending

    int NXN() const { return static_cast<int>(XN.size()); }
    int NZN() const { return static_cast<int>(ZN.size()); }
    // Node k (1-based); std::out_of_range beyond the list.
    float xn(int k) const { return XN.at(static_cast<std::size_t>(k - 1)); }
    float zn(int k) const { return ZN.at(static_cast<std::size_t>(k - 1)); }
};

// Reads the mesh; lines after the last depth segment are refused as
// nothing_after says.
plat::Failed read_mesh(const std::string& path, const MeshSettings& settings, Mesh& mesh, const Sink& say);

// ---- the end of a counted file ----

// After the last value a file's counts call for, the lines left may be
// blank (blanks and tabs) and nothing else: a line after them that holds
// anything is a run-time failure, the heading, then "<path>, line N: values
// after the <counted> counted" (a read that fails: the heading and the
// read's diagnostic). The rest of the line of the last value is not looked
// at, as in every free-format read.
plat::Failed nothing_after(plat::TextReader& in, const std::string& heading, const std::string& counted);

// ---- topography ----

struct TopoSettings {
    int min_points = 1;          // fewer points are refused
    bool increasing = false;     // refuse x values that do not increase

    static TopoSettings meshslice() { return {2, true}; }
    static TopoSettings meshexport() { return {1, true}; }
    static TopoSettings meshtrans() { return {1, true}; }
};

struct Topo {
    int NTOPO = 0;
    float ZTOP = 0.0f;
    std::vector<float> XT, ZT;  // NTOPO points
};

// Reads the profile; writes no console line. Lines after the counted
// points are refused as nothing_after says.
plat::Failed read_topo(const std::string& path, const TopoSettings& settings, Topo& topo);

// Ground elevation at each x node: the profile's own values when its points
// are the nodes, otherwise linear interpolation, held constant beyond the
// first and last points.
std::vector<float> topo_at_nodes(const Topo& topo, const Mesh& mesh);

// ---- models ----

// A mesh or model with more cells than the run can hold.
inline constexpr const char* MESH_TOO_LARGE = " Total number of grid cells is too large to run on this PC";

// One value per cell; cell (i, j) with i = 1..nx from the left and j = 1..nz
// from the top.
struct Model {
    int nx = 0, nz = 0;
    std::vector<float> v;
    // Cell (i, j); std::out_of_range outside the model.
    float& operator()(int i, int j) { return v.at(index(i, j)); }
    float operator()(int i, int j) const { return v.at(index(i, j)); }

private:
    std::size_t index(int i, int j) const {
        if (i < 1 || i > nx || j < 1 || j > nz) throw std::out_of_range("model cell outside the model");
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i - 1);
    }
};

// The counts record, then the rows, each row starting on a new line
// (model.nx and model.nz set by the first). Counts or values that cannot be
// decoded, or a file that ends before them, are a run-time error: " error
// reading mesh data file", then the file and line, as are lines after
// the last row (nothing_after). Rows too many to hold are the detected
// error " Total number of grid cells is too large to run on this PC".
plat::Failed read_model_counts(plat::TextReader& in, int& nx, int& nz);
plat::Failed read_model_rows(plat::TextReader& in, Model& model);

// ---- air cells ----

// meshslice's air value: for a conductivity model with a topography, the
// top value of the first column whose top cell lies wholly above the ground
// at its left node (ZTOP - ZN(2) > TOPX(i)); otherwise AIR.
float air_value(const Model& model, const Mesh& mesh, const std::vector<float>& topx, float ztop);

// The air threshold of meshexport and meshtrans: without a topography
// 1.0E-8; with one, the start value unless a column's top cell lies above
// the ground at the profile point that ends the segment holding the
// column's centre, whose top value then becomes the threshold.
float air_threshold(const Model& model, const Mesh& mesh, const Topo* topo, float start);

struct Scan {
    int NDATA = 0;
    float VMIN = 1.0E6f, VMAX = -1.0E6f;
};

// Cells above the threshold are counted with their extremes; every other
// cell becomes AIR.
Scan mark_air(Model& model, float threshold);
// The same count and extremes, the model left as it is.
Scan count_above(const Model& model, float threshold);

}  // namespace mesh
