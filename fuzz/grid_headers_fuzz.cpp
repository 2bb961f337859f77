// Grid files of every format: recognition and header reading in both
// precisions and the contouring edition, Geosoft rows, and the conversion of
// every grid the contouring edition recognises to a single-precision grid,
// whatever counts its header claims (the conversion measures the file
// before it sizes any buffer). The first byte picks the
// file name (and so the extension rules and side files); the rest is the
// file, with an optional side file after "@@SIDE@@".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "contour/grdrdg.hpp"
#include "fuzz_files.hpp"
#include "grid/grdrdh.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"

namespace {

struct Name {
    const char* main;
    const char* side;  // nullptr: none
};

constexpr Name kNames[] = {
    {"g.grd", nullptr}, {"g.ers", "g"},       {"g.gxf", nullptr},   {"g.pix", nullptr},
    {"g.bil", "g.hdr"}, {"g.bip", "g.hdr"},   {"g.bgd", nullptr},   {"g.asc", nullptr},
    {"N45E006.hgt", nullptr}, {"g.dt1", nullptr}, {"g.flt", "g.hdr"}, {"g.nc", nullptr},
    {"g.dat", nullptr}, {"g.txt", nullptr},
};

void read_rows(const std::string& path, const Igr& IGR, const Rgr& RGR) {
    if (!grdrow::geosoft_float_rows(IGR)) return;
    const long long nc = IGR(igr::NCOLS), nr = IGR(igr::NROWS);
    if (nc < 1 || nc > 4096 || nr < 1) return;
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    if (!f.is_open()) return;
    std::vector<float> row(static_cast<std::size_t>(nc));
    for (int r = 1; r <= nr && r <= 64; ++r) {
        int ierr = 0;
        GRDRDL(f.fd(), IGR, RGR, r, row, ierr);
        if (ierr != 0) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Name& name = kNames[data[0] % std::size(kNames)];
    const int step = 1 + data[1] % 3;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto [main, side] = fuzzfiles::split(rest);
    fuzzfiles::clear();
    const std::string path = fuzzfiles::put(name.main, main);
    if (name.side) fuzzfiles::put(name.side, side);

    Igr IGR;
    Rgr RGR;
    Pixstr PIXSTR;
    int ierr = 0;
    GRDRDH(path, IGR, RGR, PIXSTR, ierr);
    if (ierr == 0) read_rows(path, IGR, RGR);

    Igr IGR8;
    Rgr8 RGR8;
    Pixstr PIXSTR8;
    READ_GRID_HEADER(path, IGR8, RGR8, PIXSTR8, ierr);

    Igr IGRI;
    Rgr RGRI;
    Pixstr PIXSTRI;
    GRDRDH_ISOLINE(path, IGRI, RGRI, PIXSTRI, ierr);
    if (ierr == 0) {
        const std::string out = (fuzzfiles::dir() / "out.grd").string();
        GRDRDG(path, out, IGRI, RGRI, RGRI(1), RGRI(2), step, RGRI(3), RGRI(4), step, ierr);
    }
    return 0;
}
