// Polygons as edge tables (POLYTAB) and the point tests on them.
//
//   CNVPOL   builds the table from |N| corners (closed implicitly)
//   INPOLY   point inside, the boundary counting as inside
//   ONPOLY   point on an edge, within TOL
//   DSTPOLY  distance from a point to the boundary
//   POLLIN   the pieces of a segment that lie inside
//   LOGTST   true when a count is >= 0
// The twins ending in 8 take double-precision corners, points and tolerance.
//
// POLYTAB: 5 x (|N| + 1) doubles, column by column (the five values of one
// column adjacent); size it with polytab_size(N). Edge column k holds the
// unit normal A, B and offset C of the edge's line (A*x + B*y + C is the
// signed distance from it), then the edge's extent: along y for an ordinary
// edge, along x for a near-horizontal one (|A| <= TOL). An exactly
// horizontal edge is stored as A = 0, B = 1, C = -y; a near-horizontal edge
// of non-zero slope keeps its own line, so that INPOLY can count it where a
// horizontal line through the point crosses it. Column NE + 1 holds XMIN,
// XMAX, YMIN, YMAX of the corners and, in row 5, the TOL the table was
// built with: DSTPOLY, which takes no TOL, tells the two kinds of edge apart
// by it, and so do the other tests (callers pass the same TOL anyway).
//
// The count N travels with the table: |N| edges in use; a negative count
// makes INPOLY (and so POLLIN) answer for the outside. CNVPOL returns N = 0
// for an unusable polygon (fewer than three edges of non-zero length, or
// arrays too short for the corners given); the tests then find nothing.
//
// Logical results are 32-bit integers: true -1, false 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using logical32 = std::int32_t;
inline constexpr logical32 kTrue = -1;
inline constexpr logical32 kFalse = 0;

// Number of doubles a table for N corners needs.
inline std::size_t polytab_size(int N) { return 5 * (static_cast<std::size_t>(std::llabs(N)) + 1); }

logical32 LOGTST(std::int32_t I);

void CNVPOL(int& N, std::span<double> POLY, std::span<const float> X, std::span<const float> Y, float TOL);
void CNVPOL8(int& N, std::span<double> POLY, std::span<const double> X, std::span<const double> Y, double TOL);

logical32 INPOLY(float X, float Y, int N, std::span<const double> POLY, float TOL);
logical32 INPOLY8(double X, double Y, int N, std::span<const double> POLY, double TOL);

logical32 ONPOLY(float X, float Y, int N, std::span<const double> POLY, float TOL);
logical32 ONPOLY8(double X, double Y, int N, std::span<const double> POLY, double TOL);

// Distance to the boundary; 1.0E32 when the table holds no polygon (N = 0).
float DSTPOLY(int N, std::span<const double> POLY, float X, float Y);
double DSTPOLY8(int N, std::span<const double> POLY, double X, double Y);

// Pieces of the segment (X1,Y1)-(X2,Y2) inside the polygon: NOUT points,
// piece k from point 2k-1 to point 2k, ordered from (X1,Y1). XOUT and YOUT
// need room for |N| + 2 points; when they are shorter than the result,
// NOUT = -1 and they are not written.
void POLLIN(int N, std::span<const double> POLY, float TOL, float X1, float Y1, float X2, float Y2, int& NOUT,
            std::span<float> XOUT, std::span<float> YOUT);
void POLLIN8(int N, std::span<const double> POLY, double TOL, double X1, double Y1, double X2, double Y2,
             int& NOUT, std::span<double> XOUT, std::span<double> YOUT);

// INPOLY8 for the points of one horizontal line at a time, the answers
// identical to point-by-point calls (INPOLY's float arguments converted to
// double give INPOLY's answers). Work grows with the points plus the edges
// that reach the line, not with their product:
//   - the edges that can decide a point of line Y are found by a sweep over
//     the edges' y ranges (lines in increasing or decreasing order go
//     fastest; a change of direction starts the sweep again);
//   - along a line whose x run one way, an edge's distance, computed as
//     INPOLY computes it, runs one way too, so each of its tests changes its
//     answer at most once or twice across the points, found by bisection.
// Points or edges too large for that (or not finite) are tested one by one.
// POLY must stay unchanged while the object is in use.
class InpolyRows {
public:
    InpolyRows(int N, std::span<const double> POLY, double TOL);
    // IN[i] = INPOLY8(XS[i], Y, N, POLY, TOL) for every i < XS.size().
    // False, with IN untouched, when IN is shorter than XS.
    bool line(double Y, std::span<const double> XS, std::span<logical32> IN);

private:
    void select(double Y);

    int n_;
    std::span<const double> poly_;
    double tol_;
    bool usable_ = false;
    std::vector<double> lo_, hi_;              // rows an edge can take part in
    std::vector<bool> fast_;                   // edge values small enough for bisection
    std::vector<std::size_t> by_lo_, by_hi_;   // swept edges, by rising lo and by falling hi
    std::vector<std::size_t> always_;          // edges without a bounded row range
    int dir_ = 0;                              // sweep direction: 0 none yet, 1 up, -1 down
    double last_y_ = 0.0;
    std::size_t next_ = 0;
    std::vector<std::size_t> swept_, active_, slow_;
    std::vector<char> slow_crosses_;
    std::vector<long> on_;
    std::vector<long> right_;
};
