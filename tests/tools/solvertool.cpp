// Test driver for the gridder's solver stages, for the oracle scripts.
//
//   solvertool chain NC NR SLOPE EPSMX NIM CALLS [SWEEPS]
//     reads "x y z" lines (cell units, node (i, j) at (i, j)) from standard
//     input, builds the constraints (ASSIGN, BWTS with IZSET 1), fills the
//     nulls (GRIDR) and relaxes with CURVMN: CALLS calls of at most NIM
//     sweeps, stopping early when a call makes no change. With SWEEPS > 0 the
//     relaxation is instead one call of exactly SWEEPS sweeps (tolerance 0).
//     Prints "i j z code c1 .. c6" per node (B after BWTS), then a line
//     "stats NI IERR W EPS1 DN1 CALLS" for the last call.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "minc/assign.hpp"
#include "minc/context.hpp"
#include "minc/curvmn.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: solvertool chain NC NR SLOPE EPSMX NIM CALLS [SWEEPS]\n");
    return 2;
}

int chain(int argc, char** argv) {
    if (argc < 8) return usage();
    const int NC = std::atoi(argv[2]), NR = std::atoi(argv[3]);
    const float SLOPE = std::strtof(argv[4], nullptr);
    const float EPSMX = std::strtof(argv[5], nullptr);
    const int NIM = std::atoi(argv[6]), CALLS = std::atoi(argv[7]);
    const int SWEEPS = argc > 8 ? std::atoi(argv[8]) : 0;
    if (NC < 1 || NR < 1) return usage();
    const float DVAL = -1.0e32f;
    const std::size_t nn = static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);
    std::vector<float> xyz;
    float x, y, z;
    while (std::scanf("%f %f %f", &x, &y, &z) == 3) xyz.insert(xyz.end(), {x, y, z});

    auto ctx = std::make_unique<MincContext>();
    std::vector<float> ZG(nn, DVAL), B(6 * nn, 0.0f);
    std::vector<std::int32_t> IQD(nn, 0);
    ASSIGN(SLOPE, 0.0f, 0.0f, NC, NR, 1, 1, B, static_cast<int>(xyz.size()), xyz);
    BWTS(1, SLOPE, 0.0f, NC, NR, 1, 1, ZG, IQD, B);
    const std::vector<float> coef = B;
    std::vector<float> WZ(static_cast<std::size_t>(NR));
    int IERR = 0;
    GRIDR(NC, NR, ZG, WZ, DVAL, IERR);
    if (IERR != 0) {
        std::printf("gridr %d\n", IERR);
        return 1;
    }
    float EPS1 = 0, DN1 = 0, W = 1;
    int NI = 0, calls = 0;
    if (SWEEPS > 0) {
        CURVMN(*ctx, ZG, IQD, B, NC, NR, 0.0f, SWEEPS, EPS1, DN1, NI, W, IERR);
        calls = 1;
    } else {
        std::vector<float> before;
        for (calls = 1; calls <= CALLS; ++calls) {
            before = ZG;
            CURVMN(*ctx, ZG, IQD, B, NC, NR, EPSMX, NIM, EPS1, DN1, NI, W, IERR);
            if (ZG == before) break;
        }
    }
    for (int j = 1; j <= NR; ++j)
        for (int i = 1; i <= NC; ++i) {
            const std::size_t k = static_cast<std::size_t>(j - 1) * NC + (i - 1);
            std::printf("%d %d %.9g %d", i, j, ZG[k], IQD[k]);
            for (int w = 0; w < 6; ++w) std::printf(" %.9g", coef[6 * k + w]);
            std::printf("\n");
        }
    std::printf("stats %d %d %.9g %.9g %.9g %d\n", NI, IERR, W, EPS1, DN1, calls);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "chain") return chain(argc, argv);
    return usage();
}
