// Test driver: exposes the row, histogram, statistics, polygon and masking
// routines to the oracle scripts. Each command builds the grid header record
// by hand from its arguments and prints its results one item per line.
//
//   rowtool hist    GRID NX NY HCLIP ZMIN ZMAX LO HI BLANK
//   rowtool cumhist GRID NX NY HCLIP ZMIN ZMAX LO HI BLANK
//   rowtool stat    GRID NX NY
//   rowtool bytrdl  FILE FORMAT BANDS START ELEMENT NCOLS NROWS IX IY IZ
//   rowtool inpoly  POLYFILE POINTSFILE TOL single|double [outside]
//   rowtool grdmsk  GRID NX NY SENSE X0 Y0 DX DY IFLAG POLYFILE TOL
//   rowtool pollin  POLYFILE SEGFILE TOL single|double
//
// A POLYFILE or POINTSFILE holds one "x y" pair per line, a SEGFILE one
// segment "x1 y1 x2 y2" per line; pollin prints per segment NOUT and the
// points. The grdmsk record
// holds only the slots GRDMSK reads, as a program builds it by hand; the
// grid file needs a full header (counts and scan sense).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "grid/grdhst.hpp"
#include "grid/grdrow.hpp"
#include "platform/file.hpp"
#include "polygon/grdmsk.hpp"
#include "polygon/polygon.hpp"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: rowtool hist|cumhist|stat|bytrdl|inpoly|grdmsk|pollin ...\n");
    std::exit(2);
}

int to_int(const char* s) { return std::atoi(s); }
double to_real(const char* s) { return std::strtod(s, nullptr); }

Igr geosoft(int nx, int ny, int sense) {
    Igr g;
    g(1) = 2;
    g(4) = 512;
    g(5) = 4;
    g(6) = sense;
    g(7) = 2;
    g(8) = nx;
    g(9) = ny;
    g(14) = nx;
    g(15) = ny;
    return g;
}

void read_pairs(const std::string& path, std::vector<double>& x, std::vector<double>& y) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    double a = 0, b = 0;
    while (in >> a >> b) {
        x.push_back(a);
        y.push_back(b);
    }
}

int histogram(int argc, char** argv, bool cumulative) {
    if (argc != 11) usage();
    const Igr igr = geosoft(to_int(argv[3]), to_int(argv[4]), 1);
    Rgr rgr;
    rgr(7) = static_cast<float>(to_real(argv[10]));
    rgr(10) = static_cast<float>(to_real(argv[6]));
    rgr(11) = static_cast<float>(to_real(argv[7]));
    rgr(14) = static_cast<float>(to_real(argv[8]));
    rgr(15) = static_cast<float>(to_real(argv[9]));
    const float hclip = static_cast<float>(to_real(argv[5]));
    std::vector<std::int32_t> cell(kHistBins), cum(kHistBins);
    int ierr = 0;
    if (cumulative) GRDCUMHST(argv[2], igr, rgr, hclip, cell, cum, ierr);
    else GRDHST(argv[2], igr, rgr, hclip, cell, ierr);
    std::printf("IERR %d\nRANGE %.9g %.9g\n", ierr, static_cast<double>(rgr(14)), static_cast<double>(rgr(15)));
    std::printf("CELL");
    for (const auto c : cell) std::printf(" %d", c);
    std::printf("\n");
    if (cumulative) {
        std::printf("CUM");
        for (const auto c : cum) std::printf(" %d", c);
        std::printf("\n");
    }
    return 0;
}

int statistics(int argc, char** argv) {
    if (argc != 5) usage();
    const Igr igr = geosoft(to_int(argv[3]), to_int(argv[4]), 1);
    Rgr rgr;
    float zmin = 0, zmax = 0, zmean = 0, zstd = 0;
    int ndat = 0, nnull = 0, ierr = 0;
    GRDSTAT(argv[2], igr, rgr, zmin, zmax, zmean, zstd, ndat, nnull, ierr);
    std::printf("IERR %d\nSTAT %.9g %.9g %.9g %.9g %d %d\n", ierr, static_cast<double>(zmin),
                static_cast<double>(zmax), static_cast<double>(zmean), static_cast<double>(zstd), ndat, nnull);
    return 0;
}

int bytes(int argc, char** argv) {
    if (argc != 12) usage();
    Igr igr;
    igr(1) = to_int(argv[3]);
    igr(2) = to_int(argv[4]);
    igr(4) = to_int(argv[5]);
    igr(5) = to_int(argv[6]);
    igr(14) = to_int(argv[7]);
    igr(15) = to_int(argv[8]);
    const int ix = to_int(argv[9]), iy = to_int(argv[10]), iz = to_int(argv[11]);
    plat::ByteFile f = plat::ByteFile::open(argv[2], plat::Access::Read);
    if (!f.is_open()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    const auto n = static_cast<std::size_t>(igr(14));
    for (int line = 1; line <= igr(15); ++line) {
        std::vector<std::int16_t> x(n, -1), y(n, -1), z(n, -1);
        int ierr = 0;
        BYTRDL(f.fd(), igr, Rgr{}, line, ix, iy, iz, x, y, z, ierr);
        std::printf("ROW %d IERR %d\n", line, ierr);
        for (const auto* v : {&x, &y, &z}) {
            for (const auto s : *v) std::printf(" %d", s);
            std::printf("\n");
        }
    }
    return 0;
}

// The edge table of the corners by CNVPOL or CNVPOL8; prints the count.
std::vector<double> edge_table(int& n, const std::vector<double>& cx, const std::vector<double>& cy, double tol,
                               bool single) {
    std::vector<double> tab(polytab_size(n));
    if (single) {
        const std::vector<float> fx(cx.begin(), cx.end()), fy(cy.begin(), cy.end());
        CNVPOL(n, tab, fx, fy, static_cast<float>(tol));
    } else {
        CNVPOL8(n, tab, cx, cy, tol);
    }
    std::printf("N %d\n", n);
    return tab;
}

int points(int argc, char** argv) {
    if (argc != 6 && argc != 7) usage();
    std::vector<double> cx, cy, px, py;
    read_pairs(argv[2], cx, cy);
    read_pairs(argv[3], px, py);
    const double tol = to_real(argv[4]);
    const bool single = std::string(argv[5]) == "single";
    const int sign = argc == 7 ? -1 : 1;
    int n = sign * static_cast<int>(cx.size());
    const std::vector<double> tab = edge_table(n, cx, cy, tol, single);
    for (std::size_t i = 0; i < px.size(); ++i) {
        logical32 in = 0, on = 0;
        if (single) {
            const auto x = static_cast<float>(px[i]), y = static_cast<float>(py[i]), t = static_cast<float>(tol);
            in = INPOLY(x, y, n, tab, t);
            on = ONPOLY(x, y, n, tab, t);
        } else {
            in = INPOLY8(px[i], py[i], n, tab, tol);
            on = ONPOLY8(px[i], py[i], n, tab, tol);
        }
        std::printf("%d %d\n", in, on);
    }
    return 0;
}

int pieces(int argc, char** argv) {
    if (argc != 6) usage();
    std::vector<double> cx, cy;
    read_pairs(argv[2], cx, cy);
    std::vector<double> sx, sy;
    read_pairs(argv[3], sx, sy);  // the two ends of a segment: two pairs
    const double tol = to_real(argv[4]);
    const bool single = std::string(argv[5]) == "single";
    int n = static_cast<int>(cx.size());
    const std::vector<double> tab = edge_table(n, cx, cy, tol, single);
    const std::size_t room = static_cast<std::size_t>(std::abs(n)) + 2;
    for (std::size_t i = 0; i + 1 < sx.size(); i += 2) {
        int nout = 0;
        std::vector<double> xo(room), yo(room);
        if (single) {
            std::vector<float> fxo(room), fyo(room);
            POLLIN(n, tab, static_cast<float>(tol), static_cast<float>(sx[i]), static_cast<float>(sy[i]),
                   static_cast<float>(sx[i + 1]), static_cast<float>(sy[i + 1]), nout, fxo, fyo);
            for (std::size_t k = 0; k < room; ++k) xo[k] = fxo[k], yo[k] = fyo[k];
        } else {
            POLLIN8(n, tab, tol, sx[i], sy[i], sx[i + 1], sy[i + 1], nout, xo, yo);
        }
        std::printf("%d", nout);
        for (int k = 0; k < nout; ++k)
            std::printf(" %.17g %.17g", xo[static_cast<std::size_t>(k)], yo[static_cast<std::size_t>(k)]);
        std::printf("\n");
    }
    return 0;
}

int mask(int argc, char** argv) {
    if (argc != 13) usage();
    // The record a program builds by hand for a grid it has just written:
    // only the slots that GRDMSK reads, every other one 0.
    Igr igr;
    igr(6) = to_int(argv[5]);
    igr(8) = to_int(argv[3]);
    igr(9) = to_int(argv[4]);
    Rgr rgr;
    rgr(1) = static_cast<float>(to_real(argv[6]));
    rgr(3) = static_cast<float>(to_real(argv[7]));
    rgr(5) = static_cast<float>(to_real(argv[8]));
    rgr(6) = static_cast<float>(to_real(argv[9]));
    rgr(7) = -1.0E32f;
    std::vector<double> cx, cy;
    read_pairs(argv[11], cx, cy);
    const std::vector<float> fx(cx.begin(), cx.end()), fy(cy.begin(), cy.end());
    const auto tol = static_cast<float>(to_real(argv[12]));
    int n = static_cast<int>(cx.size());
    std::vector<double> tab(polytab_size(n));
    CNVPOL(n, tab, fx, fy, tol);
    int ierr = 0;
    GRDMSK(argv[2], igr, rgr, to_int(argv[10]), n, tab, tol, ierr);
    std::printf("N %d\nIERR %d\n", n, ierr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string cmd = argv[1];
    if (cmd == "hist") return histogram(argc, argv, false);
    if (cmd == "cumhist") return histogram(argc, argv, true);
    if (cmd == "stat") return statistics(argc, argv);
    if (cmd == "bytrdl") return bytes(argc, argv);
    if (cmd == "inpoly") return points(argc, argv);
    if (cmd == "grdmsk") return mask(argc, argv);
    if (cmd == "pollin") return pieces(argc, argv);
    usage();
}
