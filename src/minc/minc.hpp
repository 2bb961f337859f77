// Minimum-curvature gridding of a point file (or a point array) into a
// Geosoft binary grid.
//
// The driver folds the rotation angle, names and creates the gridding log and
// the work files, sizes the working grid, the search window and the block
// partition, then runs the stages in order: point sort, regional grid, blocks
// tier by tier, search-radius blanking, grid writing. Every work file is
// created exclusively and deleted before the call returns, on every path.
//
// Status (IERR on return): 0 the grid was written; 1 a mask row could not be
// read during the blanking (the grid is still written); -1 all 257 numbered
// names of a work file exist (the file is then made under its unnumbered
// name: for the row spool, mask and data-block file the run ends after the
// sort; for the block-solution file the run goes on and ends with 0; for the
// masked spool the grid is written and -1 returned); -2 more than 3,600 blocks; -999 a requested grid
// of at most 5 columns or rows that needs several blocks; -1000 no usable
// point range or an unusable point-file name; -1001 no partition fits the
// work area; -1002 no point inside the padded grid; -1003/-1004 a damaged
// data-block chain; -1005 .. -1011 block start values or null fill failed;
// -1013/-1014 the radius masking failed; minc_status::IO_FAIL a file
// operation failed (including the point file that cannot be opened or read
// and the grid that cannot be written); minc_status::BAD_ARGS non-positive
// spacings or counts, counts above 2^30, MAXCHN outside 1..256 or IZCHANI outside 1..MAXCHN.
//
// Rotation (GRDROT folded into [-45, 45] degrees; below 2 degrees none): the
// points are rotated about the requested grid's centre, gridded on a working
// grid that covers them with a margin of a cell, written to the work grid
// "~mincrt" and rotated onto the requested grid by GEOROT (in array mode into
// the work grid "~mincra", whose nodes are delivered in GRID). Requested
// nodes outside the working grid come out blank; the header keeps the range
// of the unrotated grid (array mode: DATMIN and DATMAX are the range of the
// nodes delivered). A failed rotation gives minc_status::IO_FAIL.
// The grid is written only at the end, beside its name, and put in place when
// complete: a run that fails or ends early leaves a file of the output name
// as it was.
#pragma once

#include <span>
#include <string>

#include "minc/context.hpp"
#include "platform/output.hpp"

// MINC: file mode. IERR in: an iteration limit when 32 or more. FINISH: when
// given, run by the grid writer on the output grid (with rotation, the
// rotated one) after it is written and before it is put in place (a mask);
// a step that returns false leaves the grid not made (minc_status::IO_FAIL)
// and an earlier file of its name as it was. DATHANDLE: the point file's
// handle when the caller holds it open, read through it from its start and
// left open (DATFIL then only names it); -1: DATFIL is opened.
void MINC(const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI,
          float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR,
          float& DATMIN, float& DATMAX, float GRDROT, int& IERR, const plat::FinishStep& FINISH = {},
          int DATHANDLE = -1);

// The same for a program that carries the earlier edition of the gridder.
void MINC(const MincEdition& EDITION, const std::string& OUTFIL, float XOI, float YOI, float DELXI, float DELYI,
          int NCI, int NRI, float RADIUSI, const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN,
          int IGLOG, int IDIR, float& DATMIN, float& DATMAX, float GRDROT, int& IERR,
          const plat::FinishStep& FINISH = {}, int DATHANDLE = -1);

// MINC_V2: MODE 1 array mode (points from DATA((MAXCHN+2) x NPTS), the grid
// returned in GRID(NCI x NRI), row 1 the bottom row when IDIR is 1, the top
// row otherwise; OUTFIL and DATFIL not used, log and work files in the
// current directory); any other MODE file mode.
void MINC_V2(int MODE, int NPTS, std::span<const float> DATA, std::span<float> GRID, const std::string& OUTFIL,
             float XOI, float YOI, float DELXI, float DELYI, int NCI, int NRI, float RADIUSI,
             const std::string& DATFIL, int IZCHANI, float DVALI, int MAXCHN, int IGLOG, int IDIR, float& DATMIN,
             float& DATMAX, float GRDROT, int& IERR);

// After a run that a failed file call ended (minc_status::IO_FAIL), in the
// context it ran in (minc_context()): the line that names the file and gives
// the system's reason (" cannot write the work file ~mincgr0000.tmp: No space
// left on device"); "" for any other run, or when no call said why (a work
// file that could not be created, one that ended early).
const std::string& minc_failed_step(const MincContext& C);

// The gridding log a file-mode run of OUTFIL makes: "minc.log" in the
// current directory (always for the earlier edition), or, for a grid named
// with a folder, "<folder><grid name without its extension>_minc.log".
std::string minc_log_name(const MincEdition& EDITION, const std::string& OUTFIL);

// Rotation folded into [-45, 45] degrees; below 2 degrees in magnitude: 0.
float minc_fold_rotation(float GRDROT);
