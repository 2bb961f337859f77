// isoline end to end. The first byte chooses what the input is: the contour
// level list (with a fixed 13 x 11 grid), the grid's values (any bits,
// blanks, infinities and NaN among them, with fixed levels), or the grid
// file itself, header and all, under a name that the second byte picks (an
// ER Mapper header takes its data file after "@@SIDE@@"). The recognition,
// the conversion, the contouring and the contour file follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "isoline/lib/run.hpp"
#include "program.hpp"

namespace {

constexpr int kCols = 13, kRows = 11;

// Names for a whole grid file: the extension rules of the contouring
// edition, and a name that leaves the format to the content tests.
constexpr const char* kGridNames[] = {"g.grd", "g.gxf", "g.ers", "g.bgd", "g.asc", "g.pix"};

// A Geosoft grid of 4-byte reals, bottom row first, with the given values.
std::string geosoft_grid(const float* values) {
    std::string h(512, '\0');
    const std::int32_t ints[5] = {4, 2, kCols, kRows, 1};
    std::memcpy(h.data(), ints, sizeof ints);
    const double reals[7] = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    std::memcpy(h.data() + 20, reals, sizeof reals);
    std::memset(h.data() + 188, ' ', 324);
    h.append(reinterpret_cast<const char*>(values), sizeof(float) * kCols * kRows);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::enter();
    if (size < 1 || size > 8192) return 0;
    fuzzfiles::clear();
    std::vector<float> z(kCols * kRows);
    if (data[0] % 4 >= 2) {
        if (size < 2) return 0;
        const std::string name = kGridNames[data[1] % std::size(kGridNames)];
        const auto [grid, side] = fuzzfiles::split(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
        fuzzfiles::put(name, grid);
        if (name == "g.ers") fuzzfiles::put("g", side);
        fuzzfiles::put("lev.txt", "4\n-1.5\n0\n2.5\n30\n");
        fuzzprog::run(isoline::run, {"isoline", name, "lev.txt", "g.cnt"}, "");
        return 0;
    }
    if (data[0] & 1) {
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kCols; ++i)
                z[static_cast<std::size_t>(j * kCols + i)] = static_cast<float>((i - 6) * (i - 6) + (j - 5) * (j - 5));
        fuzzfiles::put("g.grd", geosoft_grid(z.data()));
        fuzzfiles::put("lev.txt", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        std::memcpy(z.data(), data + 1, std::min(size - 1, z.size() * sizeof(float)));
        fuzzfiles::put("g.grd", geosoft_grid(z.data()));
        fuzzfiles::put("lev.txt", "4\n-1.5\n0\n2.5\n30\n");
    }
    fuzzprog::run(isoline::run, {"isoline", "g.grd", "lev.txt", "g.cnt"}, "");
    return 0;
}
