// Gridding a mesh section: the gridder call over a section's square frame.
#pragma once

#include <string>

#include "mesh/window.hpp"
#include "minc/context.hpp"
#include "minc/gridcall.hpp"
#include "minc/pointfile.hpp"

namespace mesh {

// One section grid by minimum curvature over the frame, from channel
// `channel` of the `nchan` channels of the point file, with the value
// transform IGLOG (2 natural logarithm, 1 none), blanked outside the mask's
// polygon before it is put in place when there is one. The result follows
// minc_make_masked_grid's policy; any outcome but Made is the run's message.
MincGridResult make_section_grid(const MincEdition& edition, const std::string& grid, const SquareFrame& frame,
                                 float radius, const MincPointFile& points, int channel, int nchan, int iglog,
                                 const MincGridMask& mask = {});

}  // namespace mesh
