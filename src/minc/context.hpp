// State of the minimum-curvature gridder.
//
// The gridder's stages share ten state records (grid parameters, working grid,
// file handles, record lengths, counters, mask geometry, regional grid, saved
// block edges, the data-block record buffer and the work area). They are kept
// together in one MincContext owned by the driver (minc_context()); every inner
// routine of the gridder takes the context as its first argument, followed by
// its own arguments in their documented order.
//
// Each gridding call starts from a freshly constructed context (minc_run), so
// that what an earlier call left, whether it completed or ended at any stage,
// never reaches it: nothing is carried from one call to the next.
//
// The work area WORK (384,000 words; 256,000 in the ipdgrids edition) is lent
// to one stage at a time. Its named views follow the solver's layout:
//   ZG  words 1 .. NMAX            node values of a block or the regional grid
//   IQD words NMAX+1 .. 2*NMAX     node codes (int32)
//   B   words 2*NMAX+1 .. 8*NMAX   six constraint words per node
// with NMAX = nwork/8 (48,000). The integer uses of the area (IQD, the mask
// rows of the blanking stages) live in IWORK, an int32 array of the same size
// that stands for the same words, so no storage is read through a pointer of
// another type. A stage that needs integer words uses IWORK, one that needs
// reals uses WORK; nothing passes data from one view to the other in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "minc/geoout.hpp"
#include "minc/georot.hpp"
#include "platform/file.hpp"
#include "platform/output.hpp"
#include "platform/scratch.hpp"

// Gridder status codes beyond those of the documented status table.
namespace minc_status {
// A work file could not be created, read, written or positioned.
inline constexpr int IO_FAIL = -1020;
// A point file of an unusable shape (MAXCHN above 256, channel out of range,
// non-positive spacings or counts).
inline constexpr int BAD_ARGS = -1021;
}  // namespace minc_status

// Edition of the gridder. The current edition serves meshslice and ipmslice;
// obsmerge and meshexport carry the earlier edition, ipdgrids the earlier one
// with a smaller work area.
struct MincEdition {
    // Earlier edition: fixed work-file names, "minc.log" in the current
    // directory without Path/Grid/data range lines, the older block log line,
    // and the regional grid taking only each block's own (non-overlapped)
    // points.
    bool earlier = false;
    // Words of the work area: the partition budget and the block size limit
    // (nwork/8 nodes).
    int nwork = 384000;
    // Half window = int(|RADIUS| + 0.5) instead of + 1.5, and the blanking
    // runs whenever the half window is not 0.
    bool half_window_round = false;
    // RADCLP spreads a data node's extent to the neighbouring rows and
    // columns (false: only its own row and column).
    bool radclp_spread = true;
    // The grid writer's edition (ipdgrids carries its own).
    GeooutEdition writer = GeooutEdition::Current;
    // The grid rotation's edition (ipdgrids carries its own).
    GeorotEdition rotation = GeorotEdition::Current;

    static constexpr MincEdition current() { return {}; }
    static constexpr MincEdition obsmerge() { return {true, 384000, false, true}; }
    static constexpr MincEdition meshexport() { return {true, 384000, false, true}; }
    static constexpr MincEdition ipdgrids() {
        return {true, 256000, true, false, GeooutEdition::Ipdgrids, GeorotEdition::Ipdgrids};
    }

    int nmax() const { return nwork / 8; }
};

struct MincContext {
    static constexpr int NWORK_MAX = 384000;  // the largest work area of any edition
    static constexpr int NSAVE = 3600;        // entries of each saved-edge table
    static constexpr int NXYZ = 40960;        // words of the data-block record buffer
    static constexpr int NPB3_MAX = 2700;     // point words used in a data-block record
    static constexpr int MAXBUF_MAX = 900;    // points in a data-block record

    MincEdition edition;

    // GPARM: grid and solver parameters.
    struct {
        int MXC = 0, MXR = 0;      // padded working grid: NCO + 4, NRO + 4
        int NC = 0, NR = 0;        // working grid, then one block (overlap included)
        int NSEC = 0, NTIER = 0;   // sections per tier, tiers; NSEC = 0: no partition
        int LAP = 10;              // overlap of neighbouring blocks in nodes
        int NIM = 512;             // iteration limit of the block relaxation
        float EPSM = 1.0e-4f;      // convergence tolerance
        float DVAL = 0.0f;         // null value
        float SLOPE = 10.0f;       // weighting constant of the block constraints
        float ROTANG = 0.0f;       // folded rotation angle, degrees
        float XSCALE = 1.0f, YSCALE = 1.0f;  // world units per cell
        float XORIG = 0.0f, YORIG = 0.0f;    // rotation centre, world units
        float SROT = 0.0f, CROT = 1.0f;      // sine and cosine of ROTANG
    } GPARM;

    // NLPARM: the working grid in cell units.
    struct {
        float XO = 0.0f, YO = 0.0f;  // lower-left node
        float DEL = 1.0f;            // node spacing, always 1
        int NCO = 0, NRO = 0;        // columns and rows
        int NPMIN = 1;               // point threshold of the radius marking
        float RADIUS = 0.0f;         // search radius in cells; 0: no blanking
    } NLPARM;

    // IODEV: byte-stream files of the run. IDATA is the point file when the
    // gridder opens it by name (open only during the range pass and the
    // sort; a point file its owner holds open is read through the owner's
    // handle instead); IDFLAG is the block stage's
    // "block has data" flag, which the earlier design kept in IDATA.
    struct {
        plat::OutputFile ILOGF; // the gridding log
        std::string log_shown;    // its name as a failure says it
        std::string log_failed;   // that name once the log could not be made whole
        // A run ended by a failed file step (minc_status::IO_FAIL): the line
        // that names the file and gives the system's reason, "" when unknown.
        std::string failed_step;
        plat::WorkFile IGRID;     // GRID_ROW_SPOOL
        plat::WorkFile IMASK;     // mask file
        plat::ByteFile IDATA;   // point file
        plat::WorkFile LURAND;    // data-block file
        plat::WorkFile ISUBG;     // block-solution file
        plat::WorkFile ITEMP;     // masked row spool
        int IDFLAG = 0;
    } IODEV;

    // IORECL: record lengths in 32-bit words.
    struct {
        int IMLEN = 30;  // mask file: MXCQ + 1, at least 30
        int IRLEN = 0;   // data-block file: NPB3 + 2
        int ISLEN = 0;   // block-solution file: NC*NR
    } IORECL;

    // FMT: channel and counters.
    struct {
        int IZCHAN = 1;   // 1-based channel being gridded
        int MAXREC = 0;   // highest data-block record number in use
        int NTOT = 0;     // grid rows written to the spool
        int MROW = 0;     // mask rows written
    } FMT;

    // QPARM: mask geometry.
    struct {
        int IHWIND = 0;
        int MXCQ = 0, MXRQ = 0;
        int MAXQ = 0, MAXG = 0;
        int IWIND = 0;    // 2*IHWIND + 1
    } QPARM;

    // RGNL: the regional grid.
    struct {
        int MC = 0, MR = 0, IRXO = 0, IRYO = 0, MDEL = 0;
        std::vector<float> RG = std::vector<float>(NWORK_MAX / 8, 0.0f);
    } RGNL;

    // CONTN1: saved block edges, ZL then ZB, 3,600 values each. GRIDR's work
    // column borrows both together (WZ, 7,200 values).
    struct {
        std::array<float, 2 * NSAVE> ZLZB{};
    } CONTN1;

    // DATAI: buffer of one data-block record.
    struct {
        std::vector<float> XYZ = std::vector<float>(NXYZ, 0.0f);
    } DATAI;

    // MINCARR: the work area, real and integer views.
    struct {
        std::vector<float> WORK = std::vector<float>(NWORK_MAX, 0.0f);
        std::vector<std::int32_t> IWORK = std::vector<std::int32_t>(NWORK_MAX, 0);
    } MINCARR;

    // CURVMN's count of growing sweeps: 0 as a gridding call starts, then
    // carried from one relaxation to the next (regional grid, blocks).
    int ICONV = 0;

    // ---- named views -------------------------------------------------------
    int nwork() const { return edition.nwork; }
    int nmax() const { return edition.nmax(); }

    std::span<float> WORK() { return {MINCARR.WORK.data(), static_cast<std::size_t>(nwork())}; }
    std::span<std::int32_t> IWORK() { return {MINCARR.IWORK.data(), static_cast<std::size_t>(nwork())}; }
    std::span<float> ZG() { return WORK().subspan(0, static_cast<std::size_t>(nmax())); }
    std::span<std::int32_t> IQD() {
        return IWORK().subspan(static_cast<std::size_t>(nmax()), static_cast<std::size_t>(nmax()));
    }
    std::span<float> B() {
        return WORK().subspan(2 * static_cast<std::size_t>(nmax()), 6 * static_cast<std::size_t>(nmax()));
    }
    std::span<float> RG() { return {RGNL.RG.data(), static_cast<std::size_t>(nmax())}; }
    std::span<float> ZL() { return {CONTN1.ZLZB.data(), NSAVE}; }
    std::span<float> ZB() { return {CONTN1.ZLZB.data() + NSAVE, NSAVE}; }
    std::span<float> WZ() { return {CONTN1.ZLZB.data(), 2 * NSAVE}; }
    std::span<float> XYZ() { return {DATAI.XYZ.data(), DATAI.XYZ.size()}; }
};

// The gridder's one context, the run's (kept in its scope, plat::RunScope,
// and ended with it); each gridding call constructs it afresh.
MincContext& minc_context();
