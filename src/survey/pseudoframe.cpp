/*
 * Gathers the extents and the spacing range of the plot points, then widens the extents outward to
 * whole cells and counts the nodes; grid_frame picks the cells and search radius from that spacing
 * range.
 */
#include "survey/pseudoframe.hpp"

#include <algorithm>
#include <cmath>

namespace survey {

void FrameExtents::add(float x, float y, float spacing) {
    // The post-increment lets only the first call seed all six extents instead of comparing
    // against the zero defaults.
    if (count_++ == 0) {
        XMIN = XMAX = x;
        YMIN = YMAX = y;
        DPMIN = DPMAX = spacing;
        return;
    }
    XMIN = std::min(XMIN, x);
    XMAX = std::max(XMAX, x);
    YMIN = std::min(YMIN, y);
    YMAX = std::max(YMAX, y);
    DPMIN = std::min(DPMIN, spacing);
    DPMAX = std::max(DPMAX, spacing);
}

float widen_down(float v, float cell) {
    // Example: v = -3.5 with cell 2 gives trunc(-1.75) = -1 and w = -2, which lies above v, so w
    // becomes -4.
    float w = cell * std::trunc(v / cell);
    if (w > v) w -= cell;
    return w;
}

float widen_up(float v, float cell) {
    float w = cell * std::trunc(v / cell);
    if (w < v) w += cell;
    return w;
}

long long node_count(float lo, float hi, float cell) {
    const float q = (hi - lo) / cell;
    // The negated test also rejects a NaN cell, and q above 2e9 keeps the count within the range
    // of long long.
    if (!(cell > 0.0f) || !std::isfinite(q) || q < 0.0f || q > 2.0e9f) return 0;
    long long n = static_cast<long long>(q) + 1;
    // Example: lo = 0, hi = 10, cell = 3 gives q = 3.33 and 4 nodes reaching only 9, short of 10,
    // so 5.
    if (lo + static_cast<float>(n - 1) * cell < hi) ++n;
    return n;
}

GridFrame frame_over(const FrameExtents& e, float DELX, float DELY, float RADIUS) {
    GridFrame g;
    g.DELX = DELX;
    g.DELY = DELY;
    g.RADIUS = RADIUS;
    g.XMIN = widen_down(e.XMIN, g.DELX);
    g.XMAX = widen_up(e.XMAX, g.DELX);
    g.YMIN = widen_down(e.YMIN, g.DELY);
    g.YMAX = widen_up(e.YMAX, g.DELY);
    g.NC = node_count(g.XMIN, g.XMAX, g.DELX);
    g.NR = node_count(g.YMIN, g.YMAX, g.DELY);
    return g;
}

GridFrame grid_frame(const FrameExtents& e, bool edwards) {
    const float cell = e.DPMIN / 10.0f;
    return frame_over(e, cell, edwards ? cell / 2.0f : cell, 1.5f * e.DPMAX);
}

}  // namespace survey
