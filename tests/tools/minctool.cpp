// Runs the gridder on a point file with every argument on the command line:
//   minctool OUTFIL XOI YOI DELXI DELYI NCI NRI RADIUSI DATFIL IZCHANI DVALI
//            MAXCHN IGLOG IDIR GRDROT IERR [current|obsmerge|meshexport|ipdgrids]
// and prints "IERR DATMIN DATMAX".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "minc/minc.hpp"

int main(int argc, char** argv) {
    if (argc < 17) {
        std::fprintf(stderr,
                     "usage: minctool OUTFIL XOI YOI DELXI DELYI NCI NRI RADIUSI DATFIL IZCHANI DVALI MAXCHN IGLOG "
                     "IDIR GRDROT IERR [edition]\n");
        return 2;
    }
    auto f = [&](int i) { return static_cast<float>(std::strtod(argv[i], nullptr)); };
    auto n = [&](int i) { return static_cast<int>(std::strtol(argv[i], nullptr, 10)); };
    MincEdition ed = MincEdition::current();
    if (argc > 17) {
        const std::string e = argv[17];
        if (e == "obsmerge") ed = MincEdition::obsmerge();
        else if (e == "meshexport") ed = MincEdition::meshexport();
        else if (e == "ipdgrids") ed = MincEdition::ipdgrids();
    }
    float datmin = -1.0f, datmax = -1.0f;
    int ierr = n(16);
    MINC(ed, argv[1], f(2), f(3), f(4), f(5), n(6), n(7), f(8), argv[9], n(10), f(11), n(12), n(13), n(14), datmin,
         datmax, f(15), ierr);
    std::printf("%d %.9g %.9g\n", ierr, static_cast<double>(datmin), static_cast<double>(datmax));
    return 0;
}
