// Interpolating cubic spline in double precision.
//
// Coefficient table C(4, N), one column of four values per knot, column i at
// C[4 * (i - 1)]:
//   on entry to CUBSPL  C(1, i) the data value at knot i; C(2, 1) and C(2, N)
//                       the end-condition values where the codes ask for them
//   on exit             C(1..4, i), i < N: value, first, second and third
//                       derivative at knot i; the piece from knot i to i + 1 is
//                       f = C(1,i) + h*(C(2,i) + h*(C(3,i) + h*C(4,i)/3)/2),
//                       h = x - knot i; C(2, N) the slope at the last knot;
//                       C(3, N) and C(4, N) hold working values
//
// End-condition codes, IBCBEG at the first knot and IBCEND at the last:
//   below 1  not-a-knot (the two end pieces are one cubic)
//   1        slope given in C(2, 1) or C(2, N)
//   above 1  second derivative given in C(2, 1) or C(2, N)
//
// CUBSPL status: 0 done; -1 fewer than 2 points; -2 knots that do not
// strictly increase; -3 XNOT shorter than N or C shorter than 4 * N. On a
// failure C is left as it was.
//
// INTERV and RINTERV start their search from the interval found last time
// (each keeps its own start index); that changes the time a search takes,
// never its result. INTERV (for increasing knots):
//   X < XT(1)                      LEFT = 1,   MFLAG = -1
//   X >= XT(LXT)                   LEFT = LXT, MFLAG = 1
//   XT(LEFT) <= X < XT(LEFT + 1)   MFLAG = 0
// RINTERV (for decreasing knots):
//   X >= XT(1)                     LEFT = 1,   MFLAG = -1
//   X < XT(LXT)                    LEFT = LXT, MFLAG = 1
//   XT(LEFT) > X >= XT(LEFT + 1)   MFLAG = 0
//
// CUBVAL holds the end values outside the knots. CUBINT integrates the
// spline from X1 to X2 (X1 <= X2 expected), the end pieces extended as
// cubics outside the knots. CUBINT2 integrates, piece by piece, the spline
// times the distance from each piece's own left knot.
//
// The forms with a trailing IERR report -1 for a count the arrays do not
// hold (or a count too small to search: LXT < 1, KNOT < 1, KNOT < 2 for the
// integrals); nothing outside the arrays is read, LEFT and MFLAG are then 1
// and -1 and a value is NaN. The forms without IERR expect valid counts.
#pragma once

#include <span>

void CUBSPL(int N, std::span<const double> XNOT, std::span<double> C, int IBCBEG, int IBCEND, int& IERR);

double CUBVAL(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1);
double CUBVAL(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, int& IERR);

void INTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG);
void INTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG, int& IERR);

void RINTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG);
void RINTERV(std::span<const double> XT, int LXT, double X, int& LEFT, int& MFLAG, int& IERR);

double CUBINT(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, double X2);
double CUBINT(int KNOT, std::span<const double> XKNOT, std::span<const double> COEF, double X1, double X2,
              int& IERR);

double CUBINT2(std::span<const double> XKNOT, std::span<const double> COEF, int KNOT, double X1, double X2);
double CUBINT2(std::span<const double> XKNOT, std::span<const double> COEF, int KNOT, double X1, double X2,
               int& IERR);
