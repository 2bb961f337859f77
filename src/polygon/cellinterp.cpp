/*
 * Interpolates in a float grid stored row by row, NX values per row, with one-based indices; a
 * node out of range gives IERR -1 and the blank value, and the overloads without IERR discard it.
 */
#include "polygon/cellinterp.hpp"

#include <cstdint>

#include "grid/geosoft.hpp"

namespace {

// Index of node (i, j), or -1 when it lies outside an array of 'size'
// values with nx values per row.
std::int64_t node(std::size_t size, int nx, std::int64_t i, std::int64_t j) {
    // Example: nx 3, size 9, node (2, 3) is (3-1)*3+(2-1) = 7; i 4 fails the row check and j 4 the
    // size check, both giving -1.
    if (nx < 1 || i < 1 || i > nx || j < 1) return -1;
    const std::int64_t at = (j - 1) * nx + (i - 1);
    return at < static_cast<std::int64_t>(size) ? at : -1;
}

}  // namespace

float BILIN(std::span<const float> UBIL, int NX, int I, int J, float X, float Y, int& IERR) {
    const std::int64_t a = node(UBIL.size(), NX, I, J), b = node(UBIL.size(), NX, I + 1LL, J);
    const std::int64_t c = node(UBIL.size(), NX, I, J + 1LL), d = node(UBIL.size(), NX, I + 1LL, J + 1LL);
    if (a < 0 || b < 0 || c < 0 || d < 0) {
        IERR = -1;
        return geosoft::BLANK;
    }
    IERR = 0;
    const double x = X, y = Y;
    auto u = [&](std::int64_t k) { return static_cast<double>(UBIL[static_cast<std::size_t>(k)]); };
    // X and Y weight the cell's two sides: with a 0, b 4, c 8, d 12, x 0.25 and y 0.5, sum1 is 1,
    // sum2 is 9 and the result is 5.
    const double sum1 = x * u(b) + (1.0 - x) * u(a);
    const double sum2 = x * u(d) + (1.0 - x) * u(c);
    return static_cast<float>(y * sum2 + (1.0 - y) * sum1);
}

float BILIN(std::span<const float> UBIL, int NX, int I, int J, float X, float Y) {
    int ierr = 0;
    return BILIN(UBIL, NX, I, J, X, Y, ierr);
}

float BIQUAD(std::span<const float> UBIQ, int NX, int I, float /*X*/, float /*Y*/, std::span<const float> AQ,
             std::span<const float> BQ, int& IERR) {
    // Checking nodes (I-1, 3) and (I+1, 3) covers all nine used: columns I-1 to I+1, rows 1 to 3,
    // the second having the largest index.
    if (AQ.size() < 3 || BQ.size() < 3 || node(UBIQ.size(), NX, I - 1LL, 3) < 0 ||
        node(UBIQ.size(), NX, I + 1LL, 3) < 0) {
        IERR = -1;
        return geosoft::BLANK;
    }
    IERR = 0;
    double sum2 = 0.0;
    for (int jj = 1; jj <= 3; ++jj) {
        double sum1 = 0.0;
        for (int ii = 1; ii <= 3; ++ii) {
            const auto at = static_cast<std::size_t>(node(UBIQ.size(), NX, I + ii - 2LL, jj));
            sum1 += static_cast<double>(UBIQ[at]) * AQ[static_cast<std::size_t>(ii - 1)];
        }
        sum2 += sum1 * BQ[static_cast<std::size_t>(jj - 1)];
    }
    return static_cast<float>(sum2);
}

float BIQUAD(std::span<const float> UBIQ, int NX, int I, float X, float Y, std::span<const float> AQ,
             std::span<const float> BQ) {
    int ierr = 0;
    return BIQUAD(UBIQ, NX, I, X, Y, AQ, BQ, ierr);
}
