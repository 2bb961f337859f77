// Test driver for the grid rotation and draping, for the oracle scripts.
//
//   rottool georot|geosoft_rot|georot_ipd IN OUT DELXI DELYI XI YI NCI NRI
//           DELXO DELYO XO YO NCO NRO ROTANG XORNEW YORNEW XOROLD YOROLD
//           XSCALE YSCALE IDIR
//   rottool geodrape IN OUT DELXI DELYI XI YI NCI NRI DELXO DELYO XO YO NCO
//           NRO IDIR      (profile: "x z" pairs on standard input)
// Prints "status IERR". The pause after each row is switched off.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "minc/georot.hpp"
#include "platform/system.hpp"
#include "testing/seams.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: rottool georot|geosoft_rot|georot_ipd IN OUT DELXI DELYI XI YI NCI NRI DELXO DELYO"
                         " XO YO NCO NRO ROTANG XORNEW YORNEW XOROLD YOROLD XSCALE YSCALE IDIR\n"
                         "       rottool geodrape IN OUT DELXI DELYI XI YI NCI NRI DELXO DELYO XO YO NCO NRO IDIR\n");
    return 2;
}

double d(char* s) { return std::strtod(s, nullptr); }
int i(char* s) { return std::atoi(s); }

}  // namespace

int main(int argc, char** argv) {
    const seams::NoPausesForTesting no_pauses;
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    int ierr = 99;
    if ((cmd == "georot" || cmd == "geosoft_rot" || cmd == "georot_ipd") && argc == 24) {
        char** a = argv + 2;
        std::vector<float> zout(static_cast<std::size_t>(std::max(i(a[12]), 0)));
        if (cmd == "geosoft_rot")
            GEOSOFT_ROT(a[0], a[1], d(a[2]), d(a[3]), d(a[4]), d(a[5]), i(a[6]), i(a[7]), d(a[8]), d(a[9]), d(a[10]),
                        d(a[11]), i(a[12]), i(a[13]), zout, static_cast<float>(d(a[14])), d(a[15]), d(a[16]), d(a[17]),
                        d(a[18]), d(a[19]), d(a[20]), i(a[21]), 0.0f, 0.0f, 0.0f, ierr);
        else
            GEOROT(a[0], a[1], static_cast<float>(d(a[2])), static_cast<float>(d(a[3])), static_cast<float>(d(a[4])),
                   static_cast<float>(d(a[5])), i(a[6]), i(a[7]), static_cast<float>(d(a[8])),
                   static_cast<float>(d(a[9])), static_cast<float>(d(a[10])), static_cast<float>(d(a[11])), i(a[12]),
                   i(a[13]), zout, static_cast<float>(d(a[14])), static_cast<float>(d(a[15])),
                   static_cast<float>(d(a[16])), static_cast<float>(d(a[17])), static_cast<float>(d(a[18])),
                   static_cast<float>(d(a[19])), static_cast<float>(d(a[20])), i(a[21]), 0.0f, 0.0f, 0.0f, ierr,
                   cmd == "georot_ipd" ? GeorotEdition::Ipdgrids : GeorotEdition::Current);
    } else if (cmd == "geodrape" && argc == 17) {
        char** a = argv + 2;
        std::vector<float> ps, pt;
        float x = 0, z = 0;
        while (std::scanf("%f %f", &x, &z) == 2) {
            ps.push_back(x);
            pt.push_back(z);
        }
        auto f = [&](int k) { return static_cast<float>(d(a[k])); };
        GEODRAPE(a[0], a[1], f(2), f(3), f(4), f(5), i(a[6]), i(a[7]), f(8), f(9), f(10), f(11), i(a[12]), i(a[13]),
                 static_cast<int>(ps.size()), ps, pt, i(a[14]), 0.0f, 0.0f, 0.0f, ierr);
    } else {
        return usage();
    }
    std::printf("status %d\n", ierr);
    return 0;
}
