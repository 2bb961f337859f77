// Test driver: exposes the grid sampling routines to the oracle scripts.
// Grid header records come from GRDRDH on the grid files themselves.
//
//   samptool grdval GRID POINTS [mem] [log] [double] [sense=N]
//   samptool bicubic GRID POINTS [mem]
//       POINTS: "x y" per line; prints "IERR n", then one value per line
//   samptool grdsub IN OUT XMIN XMAX YMIN YMAX
//   samptool grdresamp IN OUT XMIN XMAX DXNEW YMIN YMAX DYNEW
//       prints "IERR n" and "WINDOW xmin xmax ymin ymax"
//   samptool grdmsk2 GRID MASK          prints "IERR n"
//   samptool grdmodify GRID XO DELX YO DELY   prints "IERR n"
//
// Values are printed with 9 significant digits (single precision exactly).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "grid/grdrdh.hpp"
#include "sampling/grdmodify.hpp"
#include "sampling/grdsub.hpp"
#include "sampling/grdval.hpp"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: samptool grdval|bicubic|grdsub|grdresamp|grdmsk2|grdmodify ...\n");
    std::exit(2);
}

float real(const char* s) { return std::strtof(s, nullptr); }

struct Record {
    Igr igr;
    Rgr rgr;
};

Record header(const std::string& path) {
    Record r;
    Pixstr pix;
    int ierr = 0;
    GRDRDH(path, r.igr, r.rgr, pix, ierr);
    if (ierr != 0) {
        std::fprintf(stderr, "GRDRDH %s: %d\n", path.c_str(), ierr);
        std::exit(2);
    }
    return r;
}

// The grid's values in file order, for memory mode.
std::vector<float> values(const std::string& path, const Igr& igr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> v(static_cast<std::size_t>(igr(14)) * static_cast<std::size_t>(igr(15)));
    in.seekg(512);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return v;
}

void read_points(const std::string& path, std::vector<double>& x, std::vector<double>& y) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    double a = 0, b = 0;
    while (in >> a >> b) x.push_back(a), y.push_back(b);
}

void print_values(int ierr, const std::vector<float>& z) {
    std::printf("IERR %d\n", ierr);
    for (float v : z) std::printf("%.9g\n", static_cast<double>(v));
}

int sample(int argc, char** argv, bool cubic) {
    if (argc < 4) usage();
    const std::string grid = argv[2];
    Record r = header(grid);
    bool mem = false, log = false, dbl = false;
    for (int k = 4; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "mem") mem = true;
        else if (a == "log") log = true;
        else if (a == "double") dbl = true;
        else if (a.rfind("sense=", 0) == 0) r.igr(6) = std::atoi(a.c_str() + 6);
        else usage();
    }
    std::vector<double> xd, yd;
    read_points(argv[3], xd, yd);
    const std::vector<float> x(xd.begin(), xd.end()), y(yd.begin(), yd.end());
    std::vector<float> z(x.size());
    const std::vector<float> zgrid = mem ? values(grid, r.igr) : std::vector<float>{};
    const int n = static_cast<int>(x.size());
    int ierr = 0;
    if (cubic) {
        BICUBIC_GRID_INTERPOLATION(mem ? 1 : 0, grid, r.igr, r.rgr, r.igr(14), r.igr(15), zgrid, n, x, y, z, ierr);
    } else if (dbl) {
        GRDVALD(mem ? 1 : 0, grid, r.igr, r.rgr, zgrid, log ? -n : n, xd, yd, z, ierr);
    } else {
        GRDVAL(mem ? 1 : 0, grid, r.igr, r.rgr, zgrid, log ? -n : n, x, y, z, ierr);
    }
    print_values(ierr, z);
    return 0;
}

int subgrid(int argc, char** argv, bool resample) {
    if (argc != (resample ? 10 : 8)) usage();
    const Record r = header(argv[2]);
    float xmin = real(argv[4]), xmax = real(argv[5]);
    int ierr = 0;
    float ymin, ymax;
    if (resample) {
        ymin = real(argv[7]), ymax = real(argv[8]);
        GRDRESAMP(argv[2], r.igr, r.rgr, argv[3], xmin, xmax, real(argv[6]), ymin, ymax, real(argv[9]), ierr);
    } else {
        ymin = real(argv[6]), ymax = real(argv[7]);
        GRDSUB(argv[2], r.igr, r.rgr, argv[3], xmin, xmax, ymin, ymax, ierr);
    }
    std::printf("IERR %d\nWINDOW %.9g %.9g %.9g %.9g\n", ierr, static_cast<double>(xmin), static_cast<double>(xmax),
                static_cast<double>(ymin), static_cast<double>(ymax));
    return 0;
}

int mask(int argc, char** argv) {
    if (argc != 4) usage();
    const Record g = header(argv[2]), m = header(argv[3]);
    int ierr = 0;
    GRDMSK2(argv[2], g.igr, g.rgr, argv[3], m.igr, m.rgr, ierr);
    std::printf("IERR %d\n", ierr);
    return 0;
}

int modify(int argc, char** argv) {
    if (argc != 7) usage();
    int ierr = 0;
    GRDMODIFY(argv[2], std::strtod(argv[3], nullptr), std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr),
              std::strtod(argv[6], nullptr), ierr);
    std::printf("IERR %d\n", ierr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string cmd = argv[1];
    if (cmd == "grdval") return sample(argc, argv, false);
    if (cmd == "bicubic") return sample(argc, argv, true);
    if (cmd == "grdsub") return subgrid(argc, argv, false);
    if (cmd == "grdresamp") return subgrid(argc, argv, true);
    if (cmd == "grdmsk2") return mask(argc, argv);
    if (cmd == "grdmodify") return modify(argc, argv);
    usage();
}
