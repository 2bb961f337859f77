// Test driver: turns Geosoft grids into an output of any raster form
// through GENERATE_GRID_LINE and WRITE_GRID_LINE, one line per output row
// from the top, for the oracle scripts.
//
//   rastertool GRID OUT FORM [key=value ...]
//     output line geometry: nx= xmin= dx= (pixels), ny= ymax= dy= (lines);
//       by default the grid's own columns and rows
//     interp=1            interpolate (INTERP 1) instead of sampling directly
//     grid2=FILE          a second grid in slot 2 (direct sampling)
//     style=6 first=N     image style 6 with FIRST_GRID N
//     offset1= offset2=   IMAGE_BASE_OFFSET of grids 1 and 2
//     shade=DERIV az= inc= shaded relief from a derivative file; SUN_SX has
//                         64 entries, entry k = (k - 32) / 32
//     view=Y0,Y1          GRID_VIEW(3), GRID_VIEW(4)
//     znull= zmin= zmax= dz= celtyp= unix=1 clip=1
//   prints per line "LINE j Y y IMAGE_ERR e IERR w NUMVALID n"
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "grid/grdrdh.hpp"
#include "platform/file.hpp"
#include "raster/rasterline.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "rastertool: %s\n", what.c_str());
    std::exit(2);
}

void header(const std::string& path, Igr& igr, Rgr& rgr) {
    Pixstr pix;
    int ierr = 0;
    GRDRDH(path, igr, rgr, pix, ierr);
    if (ierr != 0) fail("GRDRDH " + path + ": " + std::to_string(ierr));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) fail("usage: rastertool GRID OUT FORM [key=value ...]");
    std::map<std::string, std::string> opt;
    for (int k = 4; k < argc; ++k) {
        const std::string a = argv[k];
        const auto eq = a.find('=');
        if (eq == std::string::npos) fail("bad option " + a);
        opt[a.substr(0, eq)] = a.substr(eq + 1);
    }
    auto real = [&](const char* key, float dflt) { return opt.count(key) ? std::strtof(opt[key].c_str(), nullptr) : dflt; };
    auto integer = [&](const char* key, int dflt) { return opt.count(key) ? std::atoi(opt[key].c_str()) : dflt; };

    std::vector<Igr> igr(3);
    std::vector<Rgr> rgr(3);
    std::vector<plat::ByteFile> files;
    std::vector<int> sel{1, 0, 0}, handles{-1, -1, -1}, derivs{-1, -1, -1};
    header(argv[1], igr[0], rgr[0]);
    files.push_back(plat::ByteFile::open(argv[1], plat::Access::Read));
    handles[0] = files.back().fd();
    if (opt.count("grid2")) {
        header(opt["grid2"], igr[1], rgr[1]);
        files.push_back(plat::ByteFile::open(opt["grid2"], plat::Access::Read));
        handles[1] = files.back().fd();
        sel[1] = 2;
    }
    int iloop = 1;
    if (opt.count("shade")) {
        files.push_back(plat::ByteFile::open(opt["shade"], plat::Access::Read));
        derivs[0] = files.back().fd();
        iloop = 2;
    }
    for (const auto& f : files)
        if (!f.is_open()) fail("cannot open an input");

    const int nx = integer("nx", igr[0](14)), ny = integer("ny", igr[0](15));
    const float xmin = real("xmin", rgr[0](1)), dx = real("dx", rgr[0](5));
    const float ymax = real("ymax", rgr[0](4)), dy = real("dy", rgr[0](6));
    const float znull = real("znull", -1.0E32f);
    std::vector<float> view{0, 0, -3.0E38f, 3.0E38f};
    if (opt.count("view")) {
        const std::string v = opt["view"];
        view[2] = std::strtof(v.c_str(), nullptr);
        view[3] = std::strtof(v.c_str() + v.find(',') + 1, nullptr);
    }
    std::vector<float> sun_sx(64);
    for (int k = 0; k < 64; ++k) sun_sx[static_cast<std::size_t>(k)] = static_cast<float>(k - 32) / 32.0f;
    const std::vector<float> offsets{real("offset1", 0), real("offset2", 0), 0};

    std::size_t widest = 1;
    for (const Igr& g : igr) widest = std::max<std::size_t>(widest, static_cast<std::size_t>(std::max(g(14), 0)));
    std::vector<float> rbuff(raster_work_size(igr)), s(static_cast<std::size_t>(nx)), t(s.size());
    std::vector<int> cell(s.size()), ivec(widest);
    std::vector<std::int16_t> i2(2 * widest);

    plat::ByteFile out = plat::ByteFile::create(argv[2]);
    if (!out.is_open()) fail("cannot create the output");
    const int form = std::atoi(argv[3]);
    int jcurrent = 0;
    for (int j = 1; j <= ny; ++j) {
        const float y = ymax - static_cast<float>(j - 1) * dy;
        int image_err = 0, ierr = 0, numvalid = -1;
        GENERATE_GRID_LINE(integer("style", 0), integer("interp", 0), xmin, xmin + static_cast<float>(nx - 1) * dx, dx,
                           nx, y, iloop, jcurrent, integer("first", 1), znull, real("az", 45), real("inc", 45),
                           sun_sx, igr, rgr, sel, cell, i2, ivec, rbuff, s, t, view, handles, derivs, offsets,
                           image_err);
        WRITE_GRID_LINE(form, out.fd(), y, j, iloop, numvalid, nx, xmin, dx, znull, real("zmin", 0),
                        real("zmax", 1), real("dz", 1), s, integer("celtyp", 0), integer("unix", 0) != 0,
                        integer("clip", 0) != 0, ierr);
        std::printf("LINE %d Y %.9g IMAGE_ERR %d IERR %d NUMVALID %d\n", j, static_cast<double>(y), image_err, ierr,
                    numvalid);
    }
    if (!out.close()) fail("cannot close the output");
    return 0;
}
