// A polygon as the polygon routines take it: its vertex count and the table
// they fill and read.
#pragma once

#include <vector>

#include "polygon/polygon.hpp"

namespace polytest {

struct Poly {
    int n = 0;
    std::vector<double> tab;
};

// The table of the polygon (x, y) built by CNVPOL8, which must fill every
// slot (they start at a value it never writes); sign -1 gives the clockwise
// convention.
inline Poly build8(const std::vector<double>& x, const std::vector<double>& y, double tol, int sign = 1) {
    Poly p;
    p.n = sign * static_cast<int>(x.size());
    p.tab.assign(polytab_size(p.n), -777.0);
    CNVPOL8(p.n, p.tab, x, y, tol);
    return p;
}

}  // namespace polytest
