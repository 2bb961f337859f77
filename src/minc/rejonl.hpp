// The regional grid: one coarse minimum-curvature grid over the whole gridded
// area, from which every block takes its start values (ZGINT).
#pragma once

#include <span>

struct MincContext;

// Build ctx.RGNL (MC, MR, MDEL, IRXO, IRYO, RG) from every data-block record
// of every block. XO, YO, DEL, IGLOG are accepted and not used. XYZ is the
// caller's point buffer of at least NPB3 words (overwritten).
// IERR: 0; -1003 a chain record number outside 1..MAXREC (or a chain that
// loops); -1004 a record count above 900, negative, or above NPB3/3; -1010 no
// data point at all; minc_status::IO_FAIL a data-block record that cannot be
// reached or read in full; minc_status::BAD_ARGS an unusable block geometry or buffer.
// Uses the work area's ZG, IQD and B views (cleared here) and the edition:
// the earlier edition takes only each block's own, non-overlapped points and
// its work area bounds the regional grid (nwork/8 nodes).
void REJONL(MincContext& ctx, float XO, float YO, float DEL, int IGLOG, std::span<float> XYZ,
            int NPB3, int& IERR);
