// Interpolatory spline under tension in double precision: a curve through N
// points whose stiffness is set by a tension factor, the cubic spline at
// tension 0 and close to the polygon through the points at large tension.
//
// Y(3, N), column i at Y[3 * (i - 1)]: Y(1, i) the ordinate at X(i) (input);
// TCUBSPL writes the second derivatives to Y(2, i) and uses Y(3, i) as work
// space, leaving the scaled tension |SIGMA| * (N - 1) / (X(N) - X(1)) in
// Y(3, 1) for TCUBVAL.
//
// ISLPSW: the first slope is estimated when ISLPSW >= 2 (else SLP1 is used),
// the last when ISLPSW is 1 or 3 (else SLPN). An estimated slope is exact on
// the span of 1, x and cosh(tension * (x - end)) through the three end points
// (the chord slope for two points).
//
// TCUBSPL status: 0 done; 1 fewer than two points; 2 abscissae that do not
// strictly increase (rows 2 and 3 of Y may then be written in part); -1 X
// shorter than N or Y shorter than 3 * N (Y untouched).
//
// SNHCSH: sinhm = sinh(x)/x - 1, coshm = cosh(x) - 1 and
// coshmm = (cosh(x) - 1 - x^2/2) / x^2, by rational forms for small |x|
// (no cancellation) and exponentials above; ISW < 0 sinhm, 0 sinhm and
// coshm, 1 coshm, 2 coshmm, 3 coshmm and sinhm; an output not selected is
// not written. Where exp(|x|) overflows the leading exponential terms are
// used, finite as long as the value itself is.
//
// CEEZ, TERMS and TCUBVAL switch to scaled forms of their formulas where
// the hyperbolic functions of tension times spacing would overflow, so a
// large tension gives finite coefficients and values.
//
// INTRVL returns the interval index i with X(i) <= T <= X(i + 1), 1 below
// X(2) and N - 1 at or above X(N - 1), starting from the interval of the
// previous call.
//
// TCUBVAL's form with a trailing IERR reports -1 (value NaN) for N < 2 or
// arrays shorter than N; nothing outside them is read.
#pragma once

#include <span>

void TCUBSPL(int N, std::span<const double> X, std::span<double> Y, double SLP1, double SLPN, int ISLPSW,
             double SIGMA, int& IERR);

double TCUBVAL(int N, std::span<const double> X, std::span<const double> Y, double T);
double TCUBVAL(int N, std::span<const double> X, std::span<const double> Y, double T, int& IERR);

void CEEZ(double DEL1, double DEL2, double SIGMA, double& C1, double& C2, double& C3, int N);
void TERMS(double& DIAG, double& SDIAG, double SIGMA, double DEL);
void SNHCSH(double& SINHM, double& COSHM, double X, int ISW);
int INTRVL(double T, std::span<const double> X, int N);
