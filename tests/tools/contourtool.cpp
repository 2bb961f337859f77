// Test driver: the contour library's file, run and conversion routines for
// the oracle scripts and for looking at contour files by hand.
//
//   contourtool dump CNTFILE
//       prints a contour file as text, one item per line:
//         header A B C |text|
//         bounds XMIN XMAX YMIN YMAX
//         line K pieces P points N length L label |text|
//         X Y W                       (N lines)
//         end A B C |text|
//         status S message
//       and exits 1 when the file is damaged (after printing what was read).
//   contourtool contseg GRID NX NY BLANK
//       runs CONTSEG on a converted grid and prints
//         status S
//         range ZMIN ZMAX EPS
//         rows COUNT, then "R FIRST LAST LOW HIGH" per row run
//         columns COUNT, then "C FIRST LAST" per column run
//         index C FIRST LAST          (columns with runs only; 0-based entries)
//   contourtool fmtnum
//       reads one real per line from standard input (decimal or hexadecimal
//       float text) and prints its contour label as |label| per line.
//   contourtool grdrdg IN OUT [XMIN XMAX SX YMIN YMAX SY]
//       reads IN's header with the contouring edition of the header reader,
//       converts the window (the whole grid without one) into OUT and prints
//         header STATUS
//         status STATUS
//         igr IGR(1) .. IGR(15)
//         rgr RGR(1) .. RGR(15)
//
// Reals are printed with 9 significant digits, enough to give the float back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contour/cntfile.hpp"
#include "contour/contseg.hpp"
#include "contour/fmtnum.hpp"
#include "contour/grdrdg.hpp"
#include "grid/grdrdh.hpp"
#include "platform/file.hpp"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: contourtool dump|contseg|fmtnum|grdrdg ...\n");
    std::exit(2);
}

int dump(int argc, char** argv) {
    if (argc != 3) usage();
    cntfile::Contents c;
    const int st = cntfile::read(argv[2], c);
    if (c.have_header)
        std::printf("header %d %d %d |%s|\n", c.header[0], c.header[1], c.header[2], c.header_text.c_str());
    if (c.have_bounds)
        std::printf("bounds %.9g %.9g %.9g %.9g\n", static_cast<double>(c.bounds[0]), static_cast<double>(c.bounds[1]),
                    static_cast<double>(c.bounds[2]), static_cast<double>(c.bounds[3]));
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
        const cntfile::Line& l = c.lines[k];
        std::printf("line %zu pieces %d points %zu length %d label |%s|\n", k + 1, l.pieces, l.x.size(),
                    l.label_length, l.label.c_str());
        for (std::size_t i = 0; i < l.x.size(); ++i)
            std::printf("%.9g %.9g %.9g\n", static_cast<double>(l.x[i]), static_cast<double>(l.y[i]),
                        static_cast<double>(l.w[i]));
    }
    if (c.have_end) std::printf("end %d %d %d |%s|\n", c.end[0], c.end[1], c.end[2], c.end_text.c_str());
    std::printf("status %d %s\n", st, cntfile::status_text(st));
    return st == cntfile::kReadOk ? 0 : 1;
}

int contseg(int argc, char** argv) {
    if (argc != 6) usage();
    plat::ByteFile f = plat::ByteFile::open(argv[2], plat::Access::Read);
    if (!f.is_open()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    const int nx = std::atoi(argv[3]), ny = std::atoi(argv[4]);
    const float blank = std::strtof(argv[5], nullptr);
    contour::ContRuns runs;
    int ierr = 0;
    contour::CONTSEG(f.fd(), nx, ny, blank, runs, ierr);
    std::printf("status %d\n", ierr);
    std::printf("range %.9g %.9g %.9g\n", static_cast<double>(runs.zmin), static_cast<double>(runs.zmax),
                static_cast<double>(runs.eps));
    std::printf("rows %zu\n", runs.rows.size());
    for (const auto& r : runs.rows)
        std::printf("%d %d %d %.9g %.9g\n", r.row, r.first, r.last, static_cast<double>(r.low),
                    static_cast<double>(r.high));
    std::printf("columns %zu\n", runs.columns.size());
    for (const auto& c : runs.columns) std::printf("%d %d %d\n", c.column, c.first, c.last);
    for (std::size_t c = 1; c < runs.index.size(); ++c)
        if (!runs.index[c].empty())
            std::printf("index %zu %d %d\n", c, runs.index[c].first, runs.index[c].last);
    return 0;
}

int fmtnum(int argc) {
    if (argc != 2) usage();
    char buf[256];
    while (std::fgets(buf, sizeof buf, stdin) != nullptr) {
        std::string label;
        FMTNUM32(std::strtof(buf, nullptr), label);
        std::printf("|%s|\n", label.c_str());
    }
    return 0;
}

int convert(int argc, char** argv) {
    if (argc != 4 && argc != 10) usage();
    Igr igr;
    Rgr rgr;
    Pixstr pix;
    int hst = 0;
    GRDRDH_ISOLINE(std::string(argv[2]), igr, rgr, pix, hst);
    std::printf("header %d\n", hst);
    if (hst != 0) return 1;
    float xmin = rgr(1), xmax = rgr(2), ymin = rgr(3), ymax = rgr(4);
    int sx = 1, sy = 1;
    if (argc == 10) {
        xmin = std::strtof(argv[4], nullptr);
        xmax = std::strtof(argv[5], nullptr);
        sx = std::atoi(argv[6]);
        ymin = std::strtof(argv[7], nullptr);
        ymax = std::strtof(argv[8], nullptr);
        sy = std::atoi(argv[9]);
    }
    int ierr = 0;
    GRDRDG(std::string(argv[2]), std::string(argv[3]), igr, rgr, xmin, xmax, sx, ymin, ymax, sy, ierr);
    std::printf("status %d\nigr", ierr);
    for (int k = 1; k <= 15; ++k) std::printf(" %d", igr(k));
    std::printf("\nrgr");
    for (int k = 1; k <= 15; ++k) std::printf(" %.9g", static_cast<double>(rgr(k)));
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string cmd = argv[1];
    if (cmd == "dump") return dump(argc, argv);
    if (cmd == "contseg") return contseg(argc, argv);
    if (cmd == "fmtnum") return fmtnum(argc);
    if (cmd == "grdrdg") return convert(argc, argv);
    usage();
}
