// Interpolation inside a grid held in memory, row after row with the column
// index running fastest (element (i, j) at (j - 1) * NX + (i - 1)).
//
//   BILIN   bilinear blend of the cell whose first node is (I, J), at the
//           fractions X along the row and Y across the rows
//   BIQUAD  weighted sum over columns I-1..I+1 of a three-row strip:
//           sum over strip rows j of BQ(j) * sum over i of AQ(i) * U(I+i-2, j);
//           X and Y are accepted and not used
//
// Sums are formed in double precision. Neither routine knows blank values.
// The caller keeps the indices inside the array; a node outside it is never
// read: the result is then the blank value -1.0E32, and the forms with a
// trailing IERR report -1 (0 otherwise).
#pragma once

#include <span>

float BILIN(std::span<const float> UBIL, int NX, int I, int J, float X, float Y);
float BILIN(std::span<const float> UBIL, int NX, int I, int J, float X, float Y, int& IERR);

float BIQUAD(std::span<const float> UBIQ, int NX, int I, float X, float Y, std::span<const float> AQ,
             std::span<const float> BQ);
float BIQUAD(std::span<const float> UBIQ, int NX, int I, float X, float Y, std::span<const float> AQ,
             std::span<const float> BQ, int& IERR);
