// meshslice's block grid: every node of a regular grid over the section
// takes the value of the mesh cell that holds it, so that the cells show as
// blocks. Written as a Geosoft binary grid, or as a GXF text grid when the
// name asks for it.
#pragma once

#include <string>

#include "mesh/mesh.hpp"
#include "mesh/window.hpp"

namespace meshslice {

// Blank of the GXF form (the binary form blanks with -1.0E32).
inline constexpr float GXF_DUMMY = -99999.0f;

// Is the block grid of this name written in GXF form?
bool is_gxf_name(const std::string& name);

// The block grid name of a pass: ".gxf" rule, then "Mesh_" before the file name.
std::string block_grid_name(const std::string& pass_name);

// Writes the grid. False, with why, when it cannot be created or written
// in full, or its rows cannot be held in memory; no partial file is then
// left.
bool write_block_grid(const std::string& name, const mesh::Mesh& mesh, const mesh::Model& val,
                      const mesh::Window& w, float ZTOP, float VMIN, float VMAX, std::string& why);

}  // namespace meshslice
