/*
 * Finds the array level from the electrode positions, turns it into the geometric factor K of
 * either array, and scales |VP| over the current by K to give the apparent resistivity.
 */
#include "dizazo/lib/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace dizazo {

float array_level(bool pole, float C1, float C2, float P1, float P2, float a) {
    float s = 0.0f;
    // Pole case: C1=100, P1=130, P2=140, a=10 gives s=|130-100|=30 and n=3.
    if (pole)
        s = P1 < C1 ? std::fabs(C1 - std::max(P1, P2)) : std::fabs(std::min(P1, P2) - C1);
    else
        s = P1 < C1 ? std::fabs(std::min(C1, C2) - std::max(P1, P2)) : std::fabs(std::min(P1, P2) - std::max(C1, C2));
    return std::round(s / a);
}

float geometric_factor(bool pole, float C1, float C2, float P1, float P2, float a) {
    const float n = array_level(pole, C1, C2, P1, P2, a);
    if (pole) return 2.0f * PI_K * a * n * (n + 1.0f);
    return PI_K * a * n * (n + 1.0f) * (n + 2.0f);
}

float apparent_resistivity(float VP, float I, float K) { return std::fabs(VP) / I * K; }

}  // namespace dizazo
