/*
 * Grids one mesh section by passing the square frame's origin, counts and single cell size, the
 * search radius, the point file and the channel to minc_make_masked_grid. That call applies the
 * mask and decides the outcome.
 */
#include "mesh/section.hpp"
#include "grid/geosoft.hpp"

namespace mesh {

MincGridResult make_section_grid(const MincEdition& edition, const std::string& grid, const SquareFrame& f,
                                 float radius, const MincPointFile& points, int channel, int nchan, int iglog,
                                 const MincGridMask& mask) {
    // The frame's one size D fills both DX and DY, so grid cells stay square. The point file goes
    // in both by name and by its open handle.
    return minc_make_masked_grid({.edition = edition,
                                  .grid = grid,
                                  .XO = f.XO,
                                  .YO = f.YO,
                                  .DX = f.D,
                                  .DY = f.D,
                                  .NC = f.NC,
                                  .NR = f.NR,
                                  .RADIUS = radius,
                                  .points = points.name(),
                                  .points_handle = points.handle(),
                                  .channel = channel,
                                  // The blank as null value: no real value (a zero
                                  // chargeability, a resistivity of 1) is taken for a missing one.
                                  .DVAL = geosoft::BLANK,
                                  .MAXCHN = nchan,
                                  .IGLOG = iglog},
                                 mask);
}

}  // namespace mesh
