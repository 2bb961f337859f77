#include "contour/controot.hpp"

#include <cmath>

namespace contour {

float CONTROOT(float vm1, float v0, float v1, float v2, float REF, float EPS) {
    const double a = static_cast<double>(vm1) - REF;
    const double b = static_cast<double>(v0) - REF;
    const double c = static_cast<double>(v1) - REF;
    const double d = static_cast<double>(v2) - REF;
    if (std::fabs(b) <= EPS) return 0.0f;
    if (std::fabs(c) <= EPS) return 1.0f;
    if (b * c >= 0.0) return 0.0f;

    // Catmull-Rom cubic with P(0) = b and P(1) = c; a cubic rather than a
    // straight line keeps curved contours from being cut short.
    const double k1 = (c - a) / 2.0;
    const double k2 = (2.0 * a - 5.0 * b + 4.0 * c - d) / 2.0;
    const double k3 = (-a + 3.0 * b - 3.0 * c + d) / 2.0;
    auto P = [&](double t) { return b + t * (k1 + t * (k2 + t * k3)); };

    // Five halvings keep a bracket of the sign change; a secant step on the
    // final bracket places the root.
    double lo = 0.0, hi = 1.0, plo = b, phi = c;
    for (int i = 0; i < 5; ++i) {
        const double m = (lo + hi) / 2.0;
        const double pm = P(m);
        if (pm == 0.0) return static_cast<float>(m);
        if (pm * plo >= 0.0) {
            lo = m;
            plo = pm;
        } else {
            hi = m;
            phi = pm;
        }
    }
    return static_cast<float>((phi * lo - plo * hi) / (phi - plo));
}

float CNTCELLDEV(const CellCorners& k, int c, int r, float F0, float G0, float F1, float G1, float DX,
                 float DY) {
    const float T = k.br + k.tl - k.tr - k.bl;
    const float zu = (k.tr - k.tl) + T * ((G0 + G1) / 2.0f - static_cast<float>(r));
    const float zv = (k.bl - k.tl) + T * ((F0 + F1) / 2.0f - static_cast<float>(c));
    const float dF = F1 - F0;
    const float dG = G1 - G0;
    return std::fabs(dG * zu - dF * zv) / std::sqrt(dF * dF + dG * dG) * std::sqrt(2.0f / (DX * DX + DY * DY));
}

}  // namespace contour
