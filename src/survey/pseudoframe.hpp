// The frame of obsmerge's pseudosection grids: extents gathered from the
// plot points and grid depths, cell sizes from the dizazo spacings, extents
// widened to whole cells, and the node counts.
#pragma once

namespace survey {

class FrameExtents {
public:
    // Widen by one configuration: plot point x, y = minus the grid depth,
    // and its dizazo spacing.
    void add(float x, float y, float spacing);

    float XMIN = 1.0e7f, XMAX = -1.0e7f, YMIN = 1.0e7f, YMAX = -1.0e7f;
    float DPMIN = 1.0e7f, DPMAX = -1.0e7f;
};

struct GridFrame {
    float XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
    float DELX = 0, DELY = 0;  // base cell sizes
    float RADIUS = 0;          // search radius
    long long NC = 0, NR = 0;  // node counts with the base cell
};

// Lower end widened down to a whole multiple of the cell, upper end up.
float widen_down(float v, float cell);
float widen_up(float v, float cell);

// Nodes needed to cover lo..hi with the cell size (at least 1); 0 when the
// count cannot be represented (cell not positive, values not finite).
long long node_count(float lo, float hi, float cell);

// The frame: base cell a tenth of the smallest spacing (half that in depth
// with Edwards scaling), search radius 1.5 times the largest spacing.
GridFrame grid_frame(const FrameExtents& e, bool edwards);

}  // namespace survey
