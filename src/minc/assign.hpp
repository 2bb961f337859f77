// Data constraints on the nodes of an array about to be relaxed.
//
// ASSIGN adds the points of one data-block record to the accumulators of
// their nearest nodes; BWTS turns each node's accumulated data into a fixed
// value (data within 0.05 cell of the node) or an off-node constraint: a
// quadrant code and six coefficients that tie the node to the data value and
// to four of its neighbours (used by CURVMN in the interior of the array).
//
// Arrays are NC x NR nodes, row by row, column index fastest; node (i, j) is
// element (j-1)*NC + i (1-based). B holds six words per node. Neither routine
// reports a status; an array shorter than NC*NR (6*NC*NR for B) or a point
// buffer shorter than NP3 is left alone (nothing is read or written past it).
#pragma once

#include <cstdint>
#include <span>

// Accumulate the NP3/3 triplets (x, y, z) of XYZ onto B. x, y are in cells;
// node (i, j) lies at (XOGU + i, YOGU + j). Weight of a point at squared
// distance r2 from its node: 1/(r2 + SLOPE). Points outside the array and
// points whose value is not finite are skipped. NS, NT are not used.
void ASSIGN(float SLOPE, float XOGU, float YOGU, int NC, int NR, int NS, int NT,
            std::span<float> B, int NP3, std::span<const float> XYZ);

// Normalise the accumulators, fix nodes (IQD = -1, ZG = mean z), give the
// other data nodes their quadrant code 1..4 (and, when IZSET is not 0, their
// mean z as start value), and store the constraint coefficients of interior
// quadrant nodes. BINIT is the value B was preset to. NS, NT are not used.
void BWTS(int IZSET, float SLOPE, float BINIT, int NC, int NR, int NS, int NT,
          std::span<float> ZG, std::span<std::int32_t> IQD, std::span<float> B);

// Earlier edition's forms (without section and tier); same behaviour.
void ASSIGN(float SLOPE, float XOGU, float YOGU, int NC, int NR, std::span<float> B, int NP3,
            std::span<const float> XYZ);
void BWTS(int IZSET, float SLOPE, float BINIT, int NC, int NR, std::span<float> ZG,
          std::span<std::int32_t> IQD, std::span<float> B);
