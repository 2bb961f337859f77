// Test driver: the contour tracer's routines for the oracle scripts.
//
//   isotracetool root VM1 V0 V1 V2 EPS
//       prints CONTROOT of the four values (reference level 0) as t
//   isotracetool roots
//       reads "VM1 V0 V1 V2 EPS" per line from standard input and prints t
//       per line
//   isotracetool dev TL TR BL BR C R F0 G0 F1 G1 DX DY
//       prints CNTCELLDEV of one cell's corners for the chord (F0,G0)-(F1,G1)
//   isotracetool contgrid GRID OUT LEVEL...
//       runs CONTGRID on a converted grid (512-byte header, float rows, top
//       row first; geometry taken from its header, blank -1.0E32) and prints
//       "status S"
//
// Reals are printed with 9 significant digits.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "contour/contgrid.hpp"
#include "contour/controot.hpp"
#include "grid/geosoft.hpp"
#include "platform/file.hpp"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: isotracetool root|roots|dev|contgrid ...\n");
    std::exit(2);
}

float arg(char** argv, int i) { return std::strtof(argv[i], nullptr); }

int cmd_contgrid(int argc, char** argv) {
    if (argc < 4) usage();
    plat::ByteFile f = plat::ByteFile::open(argv[2], plat::Access::Read);
    geosoft::Header h;
    if (!f.is_open() || !geosoft::read_header(f.fd(), h)) {
        std::printf("status cannot-read-header\n");
        return 1;
    }
    f.close();
    Igr IGR;
    Rgr RGR;
    IGR(igr::FORMAT) = 2;
    IGR(igr::NCOLS) = h.line_length;
    IGR(igr::NROWS) = h.line_count;
    RGR(rgr::XMIN) = static_cast<float>(h.x0);
    RGR(rgr::XMAX) = static_cast<float>(h.x0 + (h.line_length - 1) * h.line_spacing);
    RGR(rgr::YMIN) = static_cast<float>(h.y0);
    RGR(rgr::YMAX) = static_cast<float>(h.y0 + (h.line_count - 1) * h.between_lines);
    RGR(rgr::DX) = static_cast<float>(h.line_spacing);
    RGR(rgr::DY) = static_cast<float>(h.between_lines);
    RGR(rgr::BLANK) = -1.0e32f;
    std::vector<float> levels;
    for (int i = 4; i < argc; ++i) levels.push_back(arg(argv, i));
    const int st = CONTGRID(argv[2], IGR, RGR, argv[3], static_cast<int>(levels.size()), levels);
    std::printf("status %d\n", st);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string cmd = argv[1];
    if (cmd == "root" && argc == 7) {
        std::printf("%.9g\n", contour::CONTROOT(arg(argv, 2), arg(argv, 3), arg(argv, 4), arg(argv, 5), 0.0f,
                                                arg(argv, 6)));
        return 0;
    }
    if (cmd == "roots") {
        float a, b, c, d, e;
        while (std::cin >> a >> b >> c >> d >> e) std::printf("%.9g\n", contour::CONTROOT(a, b, c, d, 0.0f, e));
        return 0;
    }
    if (cmd == "dev" && argc == 14) {
        const contour::CellCorners k{arg(argv, 2), arg(argv, 3), arg(argv, 4), arg(argv, 5)};
        std::printf("%.9g\n", contour::CNTCELLDEV(k, std::atoi(argv[6]), std::atoi(argv[7]), arg(argv, 8),
                                                  arg(argv, 9), arg(argv, 10), arg(argv, 11), arg(argv, 12),
                                                  arg(argv, 13)));
        return 0;
    }
    if (cmd == "contgrid") return cmd_contgrid(argc, argv);
    usage();
}
