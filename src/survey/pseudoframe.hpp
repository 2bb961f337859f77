// The frame of the pseudosection grids: extents gathered from the plot
// points and grid depths, cell sizes from the dizazo spacings, extents
// widened to whole cells, and the node counts.
#pragma once

namespace survey {

class FrameExtents {
public:
    // Widen by one configuration: plot point x, y = minus the grid depth,
    // and its dizazo spacing. The first one sets every extent.
    void add(float x, float y, float spacing);
    bool empty() const { return count_ == 0; }

    float XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
    float DPMIN = 0, DPMAX = 0;

private:
    long long count_ = 0;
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

// The frame over the extents with the given cells and search radius: the
// extents widened to whole cells and the node counts.
GridFrame frame_over(const FrameExtents& e, float DELX, float DELY, float RADIUS);

// obsmerge's frame: base cell a tenth of the smallest spacing (half that in
// depth with Edwards scaling), search radius 1.5 times the largest spacing.
GridFrame grid_frame(const FrameExtents& e, bool edwards);

}  // namespace survey
