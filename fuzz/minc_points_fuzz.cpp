// The gridder's point input: any bytes after the first as a point file of
// (x, y, value) records, gridded onto a fixed small frame by the edition the
// first byte picks: the current one with radius blanking (bit 0 clear) or the
// earlier one without (bit 0 set).
//
// Far coordinates: bits 1 to 3 pick an offset (none for 0) that is added to
// the frame's origin and to the x and y of every whole record, bits 4 and 5
// the axes it moves (both, x only, y only, or x up and y down). The points
// keep their place on the frame while single precision coarsens them, as
// survey coordinates far from the origin do.
//
// Speed: the gridder sizes its block, blanking and buffer arrays from its
// work area (384,000 words in the programs), not from the grid, and zeroes
// them on every call, and the point reader takes a buffer of 2^18 words;
// for frames of a few hundred nodes that was nearly all of a run, twice an
// input, and the relaxation's 512 sweeps over a frame most inputs leave
// unconverged came next. The editions here keep their behaviour but get a
// work area of 16,000 words (still one block: the frames pad to fewer than
// 2,000 nodes), the relaxation is limited to 32 sweeps (the smallest limit a
// caller may pass), and each input is gridded once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "minc/minc.hpp"

namespace {

constexpr int kWork = 16000;
constexpr int kSweeps = 32;  // passed in IERR

MincEdition small(MincEdition e) {
    e.nwork = kWork;
    return e;
}

constexpr float kOffsets[8] = {0.0f, 1.0e8f, -1.0e8f, 7.0e6f, 1.0e7f, 3.0e7f, 1.0e9f, 1.0e12f};

// The point file's bytes with the records moved by (dx, dy); a record cut
// short at the end stays as it is.
std::string moved(std::string_view bytes, float dx, float dy) {
    std::string out(bytes);
    constexpr std::size_t rec = 3 * sizeof(float);
    for (std::size_t at = 0; at + rec <= out.size(); at += rec) {
        float xy[2];
        std::memcpy(xy, out.data() + at, sizeof xy);
        xy[0] += dx;
        xy[1] += dy;
        std::memcpy(out.data() + at, xy, sizeof xy);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size < 1 || size > 1 + 3 * 4 * 2000) return 0;
    fuzzfiles::clear();
    const float off = kOffsets[(data[0] >> 1) & 7];
    const int axes = (data[0] >> 4) & 3;
    const float dx = axes == 2 ? 0.0f : off, dy = axes == 1 ? 0.0f : axes == 3 ? -off : off;
    const std::string_view points(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzfiles::put("pts.dat", off == 0.0f ? std::string(points) : moved(points, dx, dy));
    const std::string pts = std::string("pts.dat") + '\0';
    float dmin = 0, dmax = 0;
    int ierr = kSweeps;
    if (data[0] % 2 == 0)
        MINC(small(MincEdition::current()), "grid.grd", dx, dy, 1.0f, 1.0f, 21, 19, 3.0f, pts, 1, -99999.0f, 1, 1,
             1, dmin, dmax, 0.0f, ierr);
    else
        MINC(small(MincEdition::obsmerge()), "grid2.grd", -5.0f + dx, -5.0f + dy, 2.0f, 2.0f, 15, 12, 0.0f, pts, 1,
             -99999.0f, 1, 2, 1, dmin, dmax, 0.0f, ierr);
    return 0;
}
