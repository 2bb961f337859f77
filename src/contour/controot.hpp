// Crossing position on a grid edge and the slope value of a contour segment.
#pragma once

namespace contour {

// Position t in [0, 1] between v0 and v1 where the surface crosses REF, from
// the Catmull-Rom cubic through the edge's two nodes and their outer
// neighbours (vm1 before v0, v2 after v1). A node within EPS of REF takes
// the crossing (t = 0 or 1); nodes of the same sign give 0.
float CONTROOT(float vm1, float v0, float v1, float v2, float REF, float EPS);

// Four corner values of one cell with the level subtracted: tl, tr (top row,
// column c and c + 1), bl, br (bottom row).
struct CellCorners {
    float tl, tr, bl, br;
};

// Slope of the cell's bilinear surface normal to the chord (F0, G0)-(F1, G1)
// through it, per map unit when DX = DY. (c, r) is the cell's top-left node
// in column and row units, F along columns and G down the rows.
float CNTCELLDEV(const CellCorners& k, int c, int r, float F0, float G0, float F1, float G1, float DX,
                 float DY);

}  // namespace contour
