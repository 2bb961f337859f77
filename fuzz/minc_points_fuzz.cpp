// The gridder's point input: any bytes as a point file of (x, y, value)
// records, gridded onto a fixed small frame in both editions' point reading
// (the current edition with radius blanking, the earlier one without).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "minc/minc.hpp"
#include "platform/system.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size > 3 * 4 * 2000) return 0;
    fuzzfiles::clear();
    fuzzfiles::put("pts.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string pts = std::string("pts.dat") + '\0';
    float dmin = 0, dmax = 0;
    int ierr = 0;
    MINC("grid.grd", 0.0f, 0.0f, 1.0f, 1.0f, 21, 19, 3.0f, pts, 1, -99999.0f, 1, 1, 1, dmin, dmax, 0.0f, ierr);
    ierr = 0;
    MINC(MincEdition::obsmerge(), "grid2.grd", -5.0f, -5.0f, 2.0f, 2.0f, 15, 12, 0.0f, pts, 1, -99999.0f, 1, 2, 1,
         dmin, dmax, 0.0f, ierr);
    return 0;
}
