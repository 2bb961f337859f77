/*
 * Picks a value at offsets p, q (in cells, from the centre node) in a 3 x 3 block whose nodes are
 * only partly present. Each entry of the ordered rule table pairs a test on the point's position
 * with the set of nodes the rule needs, and a formula over those nodes. interpolate walks the
 * table and uses the first rule whose nodes all have data and whose test holds. Blocks are indexed
 * as load_block fills them, three values per row from the south, so the first digit of a node name
 * is the column and the second the row.
 */
#include "sampling/nbrules.hpp"

#include <cmath>

namespace nbrules {

namespace {

// Node indices in the block.
enum : int { N11, N21, N31, N12, N22, N32, N13, N23, N33 };

using Block = std::array<float, 9>;
using Cond = bool (*)(float p, float q);
using Value = float (*)(const Block& n, float p, float q);

// Bit k stands for block index k, matching the has_data flags, where bit k is set for every
// non-blank value n[k].
constexpr std::uint16_t mask(std::initializer_list<int> nodes) {
    std::uint16_t m = 0;
    for (int k : nodes) m = static_cast<std::uint16_t>(m | (1u << k));
    return m;
}

// Lagrange weights for the west (south), middle and east (north) node of a row (column), as rules
// 2 and 6 combine them with N12, N22, N32 or N21, N22, N23.
float l1(float t) { return lagrange(t)[0]; }
float l2(float t) { return lagrange(t)[1]; }
float l3(float t) { return lagrange(t)[2]; }

bool near0(float t) { return std::fabs(t) <= 0.01f; }

// A rule applies when the block has data at every node in needs and when(p, q) is true.
struct Rule {
    Cond when;
    std::uint16_t needs;
    Value value;
};

// Rectangles shared by rules 10 to 15 and 35 to 40.
float rect_ne(const Block& n, float p, float q) {
    // Bilinear in the north-east cell for p and q in 0..1. For example, p = 0.5 and q = 0 give the
    // mean of N22 and N32.
    return (1 - q) * ((1 - p) * n[N22] + p * n[N32]) + q * ((1 - p) * n[N23] + p * n[N33]);
}
float rect_se(const Block& n, float p, float q) {
    // The south-east cell, with q negative: 1 + q weights the middle row and -q the south row, so
    // q = -1 gives the south row.
    return (1 + q) * ((1 - p) * n[N22] + p * n[N32]) - q * ((1 - p) * n[N21] + p * n[N31]);
}
float rect_e2(const Block& n, float p, float q) {
    // Uses the south and north rows around the missing middle row, with q from -1 to 1. At q = 0
    // each row weighs 1/2.
    return ((1 - q) * ((1 - p) * n[N21] + p * n[N31]) + (1 + q) * ((1 - p) * n[N23] + p * n[N33])) / 2;
}
float rect_nw(const Block& n, float p, float q) {
    // The north-west cell, with p negative: 1 + p weights the centre column and -p the west one.
    return (1 - q) * ((1 + p) * n[N22] - p * n[N12]) + q * ((1 + p) * n[N23] - p * n[N13]);
}
float rect_sw(const Block& n, float p, float q) {
    return (1 + q) * ((1 + p) * n[N22] - p * n[N12]) - q * ((1 + p) * n[N21] - p * n[N11]);
}
float rect_w2(const Block& n, float p, float q) {
    return ((1 - q) * ((1 + p) * n[N21] - p * n[N11]) + (1 + q) * ((1 + p) * n[N23] - p * n[N13])) / 2;
}

// Rules built on this test depend only on which nodes have data.
bool always(float, float) { return true; }

// The rules in the order they are tried; rule k is kRules[k - 1].
const Rule kRules[] = {
    // 1: on the centre.
    {[](float p, float q) { return near0(p) && near0(q); }, mask({N22}),
     [](const Block& n, float, float) { return n[N22]; }},
    // 2-5: along the middle row.
    {[](float, float q) { return near0(q); }, mask({N12, N22, N32}),
     [](const Block& n, float p, float) { return l1(p) * n[N12] + l2(p) * n[N22] + l3(p) * n[N32]; }},
    {[](float p, float q) { return near0(q) && p >= 0; }, mask({N22, N32}),
     [](const Block& n, float p, float) { return (1 - p) * n[N22] + p * n[N32]; }},
    {[](float p, float q) { return near0(q) && p < 0; }, mask({N12, N22}),
     [](const Block& n, float p, float) { return (1 + p) * n[N22] - p * n[N12]; }},
    {[](float, float q) { return near0(q); }, mask({N12, N32}),
     [](const Block& n, float p, float) { return ((1 - p) * n[N12] + (1 + p) * n[N32]) / 2; }},
    // 6-9: along the middle column.
    {[](float p, float) { return near0(p); }, mask({N21, N22, N23}),
     [](const Block& n, float, float q) { return l1(q) * n[N21] + l2(q) * n[N22] + l3(q) * n[N23]; }},
    {[](float p, float q) { return near0(p) && q >= 0; }, mask({N22, N23}),
     [](const Block& n, float, float q) { return (1 - q) * n[N22] + q * n[N23]; }},
    {[](float p, float q) { return near0(p) && q < 0; }, mask({N21, N22}),
     [](const Block& n, float, float q) { return (1 + q) * n[N22] - q * n[N21]; }},
    {[](float p, float) { return near0(p); }, mask({N21, N23}),
     [](const Block& n, float, float q) { return ((1 - q) * n[N21] + (1 + q) * n[N23]) / 2; }},
    // 10-15: rectangles on the point's side.
    {[](float p, float q) { return p >= 0 && q >= 0; }, mask({N22, N32, N23, N33}), rect_ne},
    {[](float p, float q) { return p >= 0 && q < 0; }, mask({N21, N31, N22, N32}), rect_se},
    {[](float p, float) { return p >= 0; }, mask({N21, N31, N23, N33}), rect_e2},
    {[](float p, float q) { return p < 0 && q >= 0; }, mask({N12, N22, N13, N23}), rect_nw},
    {[](float p, float q) { return p < 0 && q < 0; }, mask({N11, N21, N12, N22}), rect_sw},
    {[](float p, float) { return p < 0; }, mask({N11, N21, N13, N23}), rect_w2},
    // 16-19: triangles of the north-east cell.
    {[](float p, float q) { return p >= 0 && q >= 0 && p + q <= 1; }, mask({N22, N32, N23}),
     [](const Block& n, float p, float q) { return (1 - p - q) * n[N22] + p * n[N32] + q * n[N23]; }},
    {[](float p, float q) { return p >= 0 && q >= 0 && p + q > 1; }, mask({N32, N23, N33}),
     [](const Block& n, float p, float q) { return (1 - q) * n[N32] + (1 - p) * n[N23] + (p + q - 1) * n[N33]; }},
    {[](float p, float q) { return p >= 0 && q >= 0 && p <= q; }, mask({N22, N23, N33}),
     [](const Block& n, float p, float q) { return (1 - q) * n[N22] + (q - p) * n[N23] + p * n[N33]; }},
    {[](float p, float q) { return p >= 0 && q >= 0 && p > q; }, mask({N22, N32, N33}),
     [](const Block& n, float p, float q) { return (1 - p) * n[N22] + (p - q) * n[N32] + q * n[N33]; }},
    // 20-23: triangles of the south-east cell.
    {[](float p, float q) { return p >= 0 && q < 0 && p + q <= 0; }, mask({N21, N31, N22}),
     [](const Block& n, float p, float q) { return (1 + q) * n[N22] - (p + q) * n[N21] + p * n[N31]; }},
    {[](float p, float q) { return p >= 0 && q < 0 && p + q > 0; }, mask({N31, N22, N32}),
     [](const Block& n, float p, float q) { return (1 - p) * n[N22] + (p + q) * n[N32] - q * n[N31]; }},
    {[](float p, float q) { return p >= 0 && q < 0 && p - q <= 1; }, mask({N21, N22, N32}),
     [](const Block& n, float p, float q) { return (1 - p + q) * n[N22] + p * n[N32] - q * n[N21]; }},
    {[](float p, float q) { return p >= 0 && q < 0 && p - q > 1; }, mask({N21, N31, N32}),
     [](const Block& n, float p, float q) { return (1 - p) * n[N21] + (p - q - 1) * n[N31] + (1 + q) * n[N32]; }},
    // 24-27: triangles of the north-west cell.
    {[](float p, float q) { return p < 0 && q >= 0 && p + q <= 0; }, mask({N12, N22, N13}),
     [](const Block& n, float p, float q) { return (1 + p) * n[N22] - (p + q) * n[N12] + q * n[N13]; }},
    {[](float p, float q) { return p < 0 && q >= 0 && p + q > 0; }, mask({N22, N13, N23}),
     [](const Block& n, float p, float q) { return (1 - q) * n[N22] + (p + q) * n[N23] - p * n[N13]; }},
    {[](float p, float q) { return p < 0 && q >= 0 && q - p >= 1; }, mask({N12, N13, N23}),
     [](const Block& n, float p, float q) { return (1 - q) * n[N12] + (q - p - 1) * n[N13] + (1 + p) * n[N23]; }},
    {[](float p, float q) { return p < 0 && q >= 0 && q - p < 1; }, mask({N12, N22, N23}),
     [](const Block& n, float p, float q) { return (1 + p - q) * n[N22] - p * n[N12] + q * n[N23]; }},
    // 28-31: triangles of the south-west cell.
    {[](float p, float q) { return p < 0 && q < 0 && p + q <= -1; }, mask({N11, N21, N12}),
     [](const Block& n, float p, float q) { return (1 + p) * n[N21] + (1 + q) * n[N12] - (1 + p + q) * n[N11]; }},
    {[](float p, float q) { return p < 0 && q < 0 && p + q > -1; }, mask({N21, N12, N22}),
     [](const Block& n, float p, float q) { return (1 + p + q) * n[N22] - p * n[N12] - q * n[N21]; }},
    {[](float p, float q) { return p < 0 && q < 0 && q >= p; }, mask({N11, N12, N22}),
     [](const Block& n, float p, float q) { return (1 + p) * n[N22] + (q - p) * n[N12] - q * n[N11]; }},
    {[](float p, float q) { return p < 0 && q < 0 && q < p; }, mask({N11, N21, N22}),
     [](const Block& n, float p, float q) { return (1 + q) * n[N22] + (p - q) * n[N21] - p * n[N11]; }},
    // 32-34: rectangles two cells wide.
    {[](float, float q) { return q >= 0; }, mask({N12, N32, N13, N33}),
     [](const Block& n, float p, float q) {
         // Along x the nodes two cells apart get (1 - p)/2 and (1 + p)/2, so p = -1 gives the west
         // node and p = 1 the east one; q then blends the middle and north rows.
         return (1 - q) * ((1 - p) * n[N12] + (1 + p) * n[N32]) / 2 + q * ((1 - p) * n[N13] + (1 + p) * n[N33]) / 2;
     }},
    {[](float, float q) { return q < 0; }, mask({N11, N31, N12, N32}),
     [](const Block& n, float p, float q) {
         return (1 + q) * ((1 - p) * n[N12] + (1 + p) * n[N32]) / 2 - q * ((1 - p) * n[N11] + (1 + p) * n[N31]) / 2;
     }},
    {always, mask({N11, N31, N13, N33}),
     [](const Block& n, float p, float q) {
         // Only the four corners: x as above, then the south and north results weighted (1 - q)/2
         // and (1 + q)/2.
         return ((1 - q) * ((1 - p) * n[N11] + (1 + p) * n[N31]) / 2 +
                 (1 + q) * ((1 - p) * n[N13] + (1 + p) * n[N33]) / 2) /
                2;
     }},
    // 35-40: the rectangles of rules 10 to 15 on any side (extrapolation).
    {always, mask({N22, N32, N23, N33}), rect_ne},
    {always, mask({N21, N31, N22, N32}), rect_se},
    {always, mask({N21, N31, N23, N33}), rect_e2},
    {always, mask({N12, N22, N13, N23}), rect_nw},
    {always, mask({N11, N21, N12, N22}), rect_sw},
    {always, mask({N11, N21, N13, N23}), rect_w2},
};

// The rule number returned in Result is the table position, so the table must hold exactly the 40
// rules the comments number.
static_assert(std::size(kRules) == 40);

}  // namespace

// Order decides the method. With p = 0.3 and q = 0, a full middle row takes quadratic rule 2. If
// N12 is blank, linear rule 3 is used, and if N22 is blank, rule 5 is.
std::optional<Result> interpolate(const Block& n, std::uint16_t has_data, float p, float q) {
    // Rules 35 to 40 drop the side tests of rules 10 to 15. A point west of the centre whose block
    // has data only in the north-east cell is therefore extrapolated from that cell, with negative
    // weights.
    for (std::size_t k = 0; k < std::size(kRules); ++k) {
        const Rule& r = kRules[k];
        // Both tests must pass; a rule whose nodes are present but whose side does not match is
        // skipped.
        if ((has_data & r.needs) == r.needs && r.when(p, q))
            return Result{r.value(n, p, q), static_cast<int>(k + 1)};
    }
    // Reached only when none of the rules finds all its nodes, for example when only the centre
    // and one corner have data. block_value then returns the blank value.
    return std::nullopt;
}

}  // namespace nbrules
