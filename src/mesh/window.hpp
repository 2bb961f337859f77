// The section window of a mesh program: the part of the mesh to output (by
// default its core, without the padding cells), the cell sizes, the snapping
// of the far ends to whole cells, the walk over the cells inside, the square
// frame of the gridded section and the -P padding argument.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mesh/mesh.hpp"

namespace mesh {

// -P counts of padding cells; -1 when not given.
struct Pads {
    int L = -1, R = -1, B = -1;
};

// Reads "-Pl,r,b" (the first two characters are passed over): the text up
// to the first comma is l, the text between the first and second commas r,
// and the text after the second comma b. Each of the three holds exactly one
// whole number (an optional sign, then digits) within the range of an int,
// with blanks (spaces or tabs) around it at most. False, with why naming the
// argument, when a comma is missing, a count is no such number or lies
// beyond the range, or the argument holds more: a third comma (a fourth
// field), or anything after a count in its field.
bool parse_padding(std::string_view arg, Pads& pads, std::string& why);

struct WindowSettings {
    float command_line_cell_floor = 0.0f;  // smallest x cell size taken on the command line

    static WindowSettings meshslice() { return {5.0f}; }
    static WindowSettings meshexport() { return {0.0f}; }
};

struct Window {
    int IXL = 1, IXR = 1;  // first and last x node of the default window
    int IZB = 1;           // last depth node of the default window
    float XMIN = 0, XMAX = 0, ZMIN = 0, ZMAX = 0;
    float DX = 0, DZ = 0;
    int NCX = 0, NCZ = 0;  // whole cells across the window, once snapped
};

// The console of the window questions.
struct Dialogue {
    Sink say;                                             // a line
    std::function<std::string(const std::string&)> ask;  // a question and its answer line ("" at end of input)
};
// Standard output and standard input (plat::say, plat::ask).
Dialogue console();

// Default window, ranges and cell sizes; in dialogue mode each is offered
// as a default and may be replaced. -P counts that leave no cell, and cell
// sizes that are not positive, are refused.
plat::Failed choose_window(const Mesh& mesh, const Pads& pads, bool dialogue, const WindowSettings& settings,
                     Window& w, const Dialogue& io);

// Whole cells across the window (nearest integer, halves away from zero);
// XMAX and ZMAX move to the last whole cell. A window narrower than half a
// cell, or too many cells to count, is refused.
plat::Failed snap_window(Window& w);

// The cells of the default window whose centres lie inside the window, in
// rows from the top (each from the left) or in columns from the left (each
// from the top). f(i, j, xc, zc) gets the cell and its centre.
enum class WalkOrder { Rows, Columns };
void walk_cells(const Mesh& mesh, const Window& w, WalkOrder order,
                const std::function<void(int i, int j, float xc, float zc)>& f);

// Square-celled frame of a gridded section: x origin XMIN; y origin the
// multiple of DX at or below the section bottom ZTOP - ZMAX; columns to
// reach XMAX; rows to reach the section top ZTOP - ZMIN from that origin.
struct SquareFrame {
    float XO = 0, YO = 0;
    float D = 0;  // cell size in both directions
    int NC = 0, NR = 0;
};
// False when the counts cannot be represented.
bool square_frame(const Window& w, float ZTOP, SquareFrame& f);

}  // namespace mesh
