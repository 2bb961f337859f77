// Block partition of the working grid.
#pragma once

// PRTISH: chooses NSEC sections x NTIER tiers of NC x NR-node blocks
// (overlapping by LAP nodes) that cover the MC x MR padded grid, each block at
// most NWRK/8 nodes and NSAVE/3 nodes on a side. Of the 32 x 32 trial counts
// it keeps the squarest blocks, then, when those are not too elongated
// (ratio below 3), the fewest blocks whose ratio exceeds 0.3. Without any
// fitting candidate MERR = -1001 and NSEC = 0 (NC, NR, NTIER unchanged);
// MERR is not touched on success.
void PRTISH(int NWRK, int NSAVE, int MC, int MR, int& NC, int& NR, int& NSEC, int& NTIER, int LAP, int& MERR);
