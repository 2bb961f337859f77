// polymask's own polygon edge table and point test.
//
// The table has five doubles per edge column and one column more for the
// bounding box, column after column (5 * (edges + 1) doubles). An ordinary
// edge from P to Q of length L holds A = (yq - yp)/L, B = (xp - xq)/L,
// G = (yp*xq - yq*xp)/L (A*x + B*y + G is the signed distance from the edge
// line, positive on the right of P->Q), then its lower and upper y. A
// near-horizontal edge (y extent at most 0.01) holds its lower and upper x in
// rows 1 and 2, G in row 3 and its lower y in rows 4 and 5. The box column
// holds the smallest and largest x and y of the corners that start a kept
// side. The thresholds 0.01 and 0.0001 are single-precision constants.
//
// The point test counts the edges whose y range [lower, upper) holds the
// point on each side of it; the point is inside when the counts differ by a
// non-zero even number (a winding around it). Points within TOL of an edge
// line, or on a near-horizontal edge, count as inside.
#pragma once

#include <cstddef>
#include <span>

namespace polymask {

// Doubles a table for N corners needs.
inline std::size_t pmtable_size(int N) {
    const long long n = N < 0 ? -static_cast<long long>(N) : N;
    return 5 * (static_cast<std::size_t>(n) + 1);
}

// Build the table from |N| corners, closed from the last back to the first.
// Sides up to 0.01 long are dropped (the closing side only up to 0.0001).
// N returns the edge count with the sign it had. IERR: 0; -1 fewer than
// three edges remain (N and TABLE then undefined for use); -2 X, Y or TABLE
// too short for |N| corners (nothing done).
void PMCNVPOL(int& N, std::span<const double> X, std::span<const double> Y, std::span<double> TABLE, int& IERR);

// Is (X, Y) inside the polygon of N edges (outside when N is negative), or
// on its boundary? TOL in coordinate units widens the box and the edges.
bool PMINPOLY(double X, double Y, int N, std::span<const double> TABLE, float TOL);

}  // namespace polymask
