#include "minc/partition.hpp"

#include <cmath>
#include <cstdlib>

void PRTISH(int NWRK, int NSAVE, int MC, int MR, int& NC, int& NR, int& NSEC, int& NTIER, int LAP, int& MERR) {
    constexpr int NTRY = 32;
    const int nmax = NWRK / 8;
    // Trial block width: the side of the largest square block less the overlap.
    const float width = std::trunc(std::sqrt(static_cast<float>(nmax)) - static_cast<float>(LAP));
    int nsec1 = static_cast<int>(static_cast<float>(MC) / width + 0.5f) - 1;
    int ntier1 = static_cast<int>(static_cast<float>(MR) / width + 0.5f) - 1;
    if (nsec1 < 1) nsec1 = 1;
    if (ntier1 < 1) ntier1 = 1;

    // Block sizes for section and tier counts nsec1.., ntier1..: n blocks of
    // this size overlapping by LAP cover the grid.
    int nc1[NTRY], nr1[NTRY];
    for (int i = 0; i < NTRY; ++i) {
        nc1[i] = static_cast<int>(static_cast<float>(MC - LAP) / static_cast<float>(nsec1 + i) + 0.9999f) + LAP;
        nr1[i] = static_cast<int>(static_cast<float>(MR - LAP) / static_cast<float>(ntier1 + i) + 0.9999f) + LAP;
    }
    auto fits = [&](int i, int j) {
        return 3 * nc1[i] <= NSAVE && 3 * nr1[j] <= NSAVE &&
               static_cast<long long>(nc1[i]) * nr1[j] <= nmax;
    };
    auto ratio = [&](int i, int j) { return static_cast<float>(nc1[i]) / static_cast<float>(nr1[j]); };
    auto blocks = [&](int i, int j) { return static_cast<long long>(ntier1 + j) * (nsec1 + i); };

    int ic = -1, jc = -1;
    long long nb = 1000000;
    float ratmin = 10000.0f;
    // Squarest blocks first; the strict test keeps the first of equals.
    for (int i = 0; i < NTRY; ++i)
        for (int j = 0; j < NTRY; ++j) {
            if (!fits(i, j)) continue;
            float r = ratio(i, j);
            if (std::fabs(r - 1.0f) < std::fabs(ratmin - 1.0f)) {
                ic = i;
                jc = j;
                nb = blocks(i, j);
                ratmin = r;
            }
        }
    // Then the fewest blocks that are not flatter than 0.3.
    if (ratmin < 3.0f) {
        for (int i = 0; i < NTRY; ++i)
            for (int j = 0; j < NTRY; ++j) {
                if (!fits(i, j)) continue;
                if (blocks(i, j) < nb && ratio(i, j) > 0.3f) {
                    ic = i;
                    jc = j;
                    nb = blocks(i, j);
                }
            }
    }
    if (ic < 0) {
        MERR = -1001;
        NSEC = 0;
        return;
    }
    NC = nc1[ic];
    NR = nr1[jc];
    NSEC = nsec1 + ic;
    NTIER = ntier1 + jc;
}
