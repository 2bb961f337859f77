// The gridder's point input: any bytes after the first as a point file of
// (x, y, value) records, gridded onto a fixed small frame by the edition the
// first byte picks: the current one with radius blanking (even byte) or the
// earlier one without (odd byte).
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
#include <string>

#include "fuzz_files.hpp"
#include "minc/minc.hpp"

namespace {

constexpr int kWork = 16000;
constexpr int kSweeps = 32;  // passed in IERR

MincEdition small(MincEdition e) {
    e.nwork = kWork;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size < 1 || size > 1 + 3 * 4 * 2000) return 0;
    fuzzfiles::clear();
    fuzzfiles::put("pts.dat", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string pts = std::string("pts.dat") + '\0';
    float dmin = 0, dmax = 0;
    int ierr = kSweeps;
    if (data[0] % 2 == 0)
        MINC(small(MincEdition::current()), "grid.grd", 0.0f, 0.0f, 1.0f, 1.0f, 21, 19, 3.0f, pts, 1, -99999.0f, 1, 1,
             1, dmin, dmax, 0.0f, ierr);
    else
        MINC(small(MincEdition::obsmerge()), "grid2.grd", -5.0f, -5.0f, 2.0f, 2.0f, 15, 12, 0.0f, pts, 1, -99999.0f, 1,
             2, 1, dmin, dmax, 0.0f, ierr);
    return 0;
}
