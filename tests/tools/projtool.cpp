// Test driver for the oracle scripts: conversions through PRJCNV, one per
// input line, blank-separated:
//   fwd <iell> <iprj> <zone> <lon> <lat>    -> "<ierr> <zone> <east> <north>"
//   inv <iell> <iprj> <zone> <east> <north> -> "<ierr> <lon> <lat>"
// Numbers are written with 17 significant digits.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "projection/projection.hpp"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        int iell = 0, iprj = 0, zone = 0;
        double u = 0.0, v = 0.0;
        if (!(in >> cmd >> iell >> iprj >> zone >> u >> v)) {
            std::cout << "bad input\n";
            continue;
        }
        double grid[2] = {0.0, 0.0}, geo[2] = {0.0, 0.0};
        int ierr = 0;
        char buf[128];
        if (cmd == "fwd") {
            geo[0] = u;
            geo[1] = v;
            PRJCNV(-1, zone, iprj, iell, grid, geo, ierr);
            std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g", ierr, zone, grid[0], grid[1]);
        } else {
            grid[0] = u;
            grid[1] = v;
            PRJCNV(1, zone, iprj, iell, grid, geo, ierr);
            std::snprintf(buf, sizeof buf, "%d %.17g %.17g", ierr, geo[0], geo[1]);
        }
        std::cout << buf << '\n';
    }
}
