// Interpolation in a 3 x 3 block of grid nodes of which some are blank.
//
// The block holds N(c, r), c = 1..3 from west to east and r = 1..3 from
// south to north, at index (r - 1) * 3 + (c - 1); N(2, 2) is the centre.
// p and q are the point's offsets from the centre in cells (east, north).
// The 40 rules are tried in order; the first whose condition on (p, q)
// holds and whose nodes all hold data gives the value: the centre, then
// along the middle row or column, rectangles on the point's side, triangles
// of the cell holding the point, rectangles two cells wide, and finally the
// rectangles of any side. All arithmetic is single precision.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace nbrules {

// Bit of node (c, r) in a data mask.
constexpr std::uint16_t bit(int c, int r) { return static_cast<std::uint16_t>(1u << ((r - 1) * 3 + (c - 1))); }

// Lagrange weights of the nodes at offsets -1, 0 and 1 for a position t:
// t(t-1)/2, 1-t², t(t+1)/2.
inline std::array<float, 3> lagrange(float t) {
    return {t * (t - 1.0f) / 2.0f, 1.0f - t * t, t * (t + 1.0f) / 2.0f};
}

struct Result {
    float value = 0.0f;
    int rule = 0;  // 1..40, the rule that gave the value
};

// The value at (p, q), or nothing when no rule applies. 'has_data' has bit
// (r - 1) * 3 + (c - 1) set for every node that holds data.
std::optional<Result> interpolate(const std::array<float, 9>& n, std::uint16_t has_data, float p, float q);

}  // namespace nbrules
