// Test driver for obsmerge's colour tables, for the oracle scripts.
//
//   hsttool equalised GRID OUT   equalised table of a grid; prints "status ierr"
//   hsttool flat OUT LOW HIGH    flat table; prints "status"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "survey/colourtable.hpp"

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "equalised" && argc == 4) {
        survey::ColourTable t;
        int ierr = 0;
        int st = survey::equalised_table(argv[2], t, ierr);
        if (st == survey::HST_OK) st = survey::write_hst(argv[3], t);
        std::printf("%d %d\n", st, ierr);
        return 0;
    }
    if (cmd == "flat" && argc == 5) {
        const float lo = std::strtof(argv[3], nullptr), hi = std::strtof(argv[4], nullptr);
        std::printf("%d\n", survey::write_hst(argv[2], survey::flat_table(lo, hi)));
        return 0;
    }
    std::fprintf(stderr, "usage: hsttool equalised GRID OUT | flat OUT LOW HIGH\n");
    return 2;
}
