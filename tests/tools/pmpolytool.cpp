// Test driver for the oracle scripts: polymask's edge table and point test.
//   pmpolytool <corner file> <sign> <tol>
// The corner file holds one "x y" pair per line; the table is built from
// them with the count's sign given (1 or -1). The first output line is
// "<ierr> <edge count>"; then, for each "x y" line on standard input, 1 when
// PMINPOLY answers true, else 0.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "polymask/lib/pmpoly.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pmpolytool corners sign tol\n";
        return 2;
    }
    std::ifstream f(argv[1]);
    std::vector<double> x, y;
    for (double a, b; f >> a >> b;) {
        x.push_back(a);
        y.push_back(b);
    }
    int n = std::atoi(argv[2]) * static_cast<int>(x.size()), ierr = 0;
    const float tol = std::strtof(argv[3], nullptr);
    std::vector<double> table(polymask::pmtable_size(n));
    polymask::PMCNVPOL(n, x, y, table, ierr);
    std::cout << ierr << ' ' << n << '\n';
    for (double px, py; std::cin >> px >> py;) std::cout << (polymask::PMINPOLY(px, py, n, table, tol) ? 1 : 0) << '\n';
}
