// Null fill and minimum-curvature relaxation of a node array.
//
// GRIDR gives every null node a start value (windowed means on a coarse
// sub-lattice, straight lines along rows and columns, then the mean of the
// array); PLUGM fills the null stretches of one line. CURVMN relaxes the array
// by successive over-relaxation of the discrete minimum-curvature equations
// (biharmonic interior, free-edge equations on the two outer rings), keeping
// fixed nodes (code < 0) and honouring off-node data through the coefficients
// that BWTS prepared for interior nodes with codes 1..4.
//
// Arrays are NC x NR, row by row, column index fastest.
#pragma once

#include <cstdint>
#include <span>

struct MincContext;

// Fill every node equal to DVAL. WZ is a work column of at least NR values
// (a shorter one is replaced by a local buffer). IERR: 0, -1010 when the array
// holds no value at all (left unchanged), minc_status::BAD_ARGS when ZG is
// shorter than NC*NR.
void GRIDR(int NC, int NR, std::span<float> ZG, std::span<float> WZ, float DVAL, int& IERR);

// Fill the null stretches of Z(1..N): leading nulls take the first value,
// trailing nulls the last, interior gaps a straight line.
void PLUGM(int N, std::span<float> Z, float DV);

// Relax ZG. Returns at once, changing nothing, when NC < 5 or NR < 5.
// Out: EPS1 (normalised largest change of the first sweep), DN1 (the same for
// the last sweep that reached the convergence test; untouched if none did),
// NI (sweeps done), W (relaxation factor at return), IERR: -1001 diverging,
// -1002 no new smallest change for more than five sweeps, -1000 otherwise
// (iteration limit, zero change, converged); minc_status::BAD_ARGS when an
// array is shorter than the node count needs (nothing changed).
// The count of growing sweeps ctx.ICONV carries over from one call to the
// next on the same context (a gridding run starts it at 0).
void CURVMN(MincContext& ctx, std::span<float> ZG, std::span<const std::int32_t> IQD,
            std::span<const float> B, int NC, int NR, float EPSMX, int NIM, float& EPS1, float& DN1,
            int& NI, float& W, int& IERR);

// Earlier edition's form: factor and status kept inside, same algorithm.
void CURVMN(MincContext& ctx, std::span<float> ZG, std::span<const std::int32_t> IQD,
            std::span<const float> B, int NC, int NR, float EPSMX, int NIM, float& EPS1, float& DN1,
            int& NI);

// The form of the relaxation sweep's inner band steps. Every form performs
// the same single-precision operations in the same order and gives the same
// bytes; they differ in speed only. Auto takes the widest the processor has
// (AVX2, else SSE2); the environment variable IPS_MINC_SWEEP (scalar, sse2,
// avx2) names another, and a test's forced form (minc/curvmn_hooks.hpp), when
// not Auto, overrides both. A form the processor lacks falls back to Auto.
enum class SweepKernel { Auto = 0, Scalar, Sse2, Avx2 };
SweepKernel sweep_kernel();  // the form the next relaxation runs
bool sweep_kernel_available(SweepKernel k);
const char* sweep_kernel_name(SweepKernel k);
