// Data constraints on nodes: nearest-node accumulation and the conversion of
// each node's data into a fixed value or an off-node constraint.
#include "minc/assign.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Words of node k (0-based) in B: w1..w6 at 6k .. 6k+5.
constexpr std::size_t W1 = 0, W2 = 1, W3 = 2, W4 = 3, W5 = 4, W6 = 5;

// Quadrant code by IX + IY (IX 1 for a negative mean x offset, else 2; IY 0
// for a negative mean y offset, else 2).
constexpr int ITABL[5] = {0, 3, 4, 2, 1};

bool node_arrays_fit(int NC, int NR, std::size_t words_per_node, std::size_t have) {
    if (NC <= 0 || NR <= 0) return false;
    return static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR) * words_per_node <= have;
}

// Nearest node of a position in node units: half away from zero after a
// nudge of 1e-6, then a fractional part below 0.5001 goes to the lower node.
int nearest_node(float X) {
    int ig = static_cast<int>(std::lround(X + 0.000001f));
    if (static_cast<float>(ig) - X > 0.4999f) --ig;
    return ig;
}

}  // namespace

void ASSIGN(float SLOPE, float XOGU, float YOGU, int NC, int NR, int /*NS*/, int /*NT*/,
            std::span<float> B, int NP3, std::span<const float> XYZ) {
    if (NP3 < 3 || !node_arrays_fit(NC, NR, 6, B.size())) return;
    const std::size_t words = std::min(static_cast<std::size_t>(NP3), XYZ.size());
    const std::size_t npts = words / 3;
    // Positions beyond these bounds fall outside 1..NC (1..NR) whatever the
    // rounding; testing them first keeps huge or non-finite values away from
    // the integer conversion.
    const float xhi = static_cast<float>(NC) + 2.0f, yhi = static_cast<float>(NR) + 2.0f;
    for (std::size_t p = 0; p < npts; ++p) {
        const float X = XYZ[3 * p] - XOGU;
        const float Y = XYZ[3 * p + 1] - YOGU;
        const float z = XYZ[3 * p + 2];
        if (!(X >= -1.0f && X <= xhi && Y >= -1.0f && Y <= yhi)) continue;
        // A value that is not a finite number would spread through the whole
        // relaxed surface: such a point is unusable.
        if (!std::isfinite(z)) continue;
        const int IGX = nearest_node(X);
        const int IGY = nearest_node(Y);
        if (IGX < 1 || IGX > NC || IGY < 1 || IGY > NR) continue;
        const std::size_t k = static_cast<std::size_t>(NC) * static_cast<std::size_t>(IGY - 1) +
                              static_cast<std::size_t>(IGX - 1);
        const float dx = X - static_cast<float>(IGX);
        const float dy = Y - static_cast<float>(IGY);
        const float r2 = dx * dx + dy * dy;
        const float weight = 1.0f / (r2 + SLOPE);
        float* w = &B[6 * k];
        w[W1] += weight;
        w[W2] += weight * dx;
        w[W3] += weight * dy;
        w[W6] += weight * z;
    }
}

void BWTS(int IZSET, float /*SLOPE*/, float BINIT, int NC, int NR, int /*NS*/, int /*NT*/,
          std::span<float> ZG, std::span<std::int32_t> IQD, std::span<float> B) {
    if (!node_arrays_fit(NC, NR, 6, B.size()) || !node_arrays_fit(NC, NR, 1, ZG.size()) ||
        !node_arrays_fit(NC, NR, 1, IQD.size()))
        return;
    const std::size_t nn = static_cast<std::size_t>(NC) * static_cast<std::size_t>(NR);

    // Normalise each node's accumulators into its mean offset and mean value;
    // a mean position within 0.05 cell fixes the node, otherwise the node gets
    // the quadrant of its data.
    for (std::size_t k = 0; k < nn; ++k) {
        float* w = &B[6 * k];
        if (w[W1] < 1.0e-7f) w[W1] = 0.0f;
        if (w[W1] == BINIT) continue;
        const float s = 1.0f / w[W1];
        w[W2] = w[W2] * s;
        w[W3] = w[W3] * s;
        w[W6] = w[W6] * s;
        w[W1] = w[W2] * w[W2] + w[W3] * w[W3];
        if (w[W1] <= 0.0025f) {
            IQD[k] = -1;
            ZG[k] = w[W6];
        } else {
            const int IX = w[W2] < 0.0f ? 1 : 2;
            const int IY = w[W3] < 0.0f ? 0 : 2;
            IQD[k] = ITABL[IX + IY];
            if (IZSET != 0) ZG[k] = w[W6];
        }
    }

    // Interior quadrant nodes: the coefficients of the off-node equation
    // (c1..c4 for four neighbours, c5 the data term, c6 the reciprocal of the
    // diagonal weight). They are built so that a plane through the data value
    // satisfies the equation exactly.
    for (int j = 3; j <= NR - 2; ++j) {
        for (int i = 3; i <= NC - 2; ++i) {
            const std::size_t k = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(NC) +
                                  static_cast<std::size_t>(i - 1);
            if (IQD[k] <= 0) continue;
            float* w = &B[6 * k];
            const float DX = std::fabs(w[W2]);
            const float DY = std::fabs(w[W3]);
            const float z = w[W6];
            const float F1 = (DX + 2.0f * DY + 1.0f) * DX;
            const float B5 = 4.0f / (F1 + DY * DY + DY);
            const float B4 = B5 * F1 * 0.5f - 1.0f;
            const float B3 = (DY + 1.0f) * B5 * DX - 2.0f * B4;
            const float c1 = B3 + B4 - B5 * DX;
            const float c2 = B5 * DX + 2.0f - (B5 * (DY * DY) + 2.0f * B4 + B3);
            const float c3 = B3;
            const float c4 = B4;
            const float c5 = B5 * z;
            const float c6 = 1.0f / (1.0f + c1 + c2 + c3 + c4 + B5);
            w[W1] = c1;
            w[W2] = c2;
            w[W3] = c3;
            w[W4] = c4;
            w[W5] = c5;
            w[W6] = c6;
        }
    }
}

void ASSIGN(float SLOPE, float XOGU, float YOGU, int NC, int NR, std::span<float> B, int NP3,
            std::span<const float> XYZ) {
    ASSIGN(SLOPE, XOGU, YOGU, NC, NR, 0, 0, B, NP3, XYZ);
}

void BWTS(int IZSET, float SLOPE, float BINIT, int NC, int NR, std::span<float> ZG,
          std::span<std::int32_t> IQD, std::span<float> B) {
    BWTS(IZSET, SLOPE, BINIT, NC, NR, 0, 0, ZG, IQD, B);
}
