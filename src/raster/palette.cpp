/*
 * Maps a colour value to a palette index under the caller's palette mode, then to table RGB
 * fractions. Every float-to-int step goes through whole or limited, so no out-of-range conversion
 * occurs.
 */
#include "raster/palette.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "grid/chargrid_lines.hpp"

namespace {

// trunc(v) as an int, limited to the int range (a NaN gives 0).
int whole(double v) {
    if (std::isnan(v)) return 0;
    // Clamped before the cast, because converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int limited(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

void CONVERT_INDEX_TO_COLOUR(int CURRENT_PALETTE, int PALETTE_NUM_COLOURS, int COLINT, int& COLOUR) {
    const long long c = COLINT;
    switch (CURRENT_PALETTE) {
        case 3:
            COLOUR = limited(c - 1);
            return;
        case 4: {
            const long long a = c % 256;
            // Worked case: COLINT 4660 gives a = 52 and b = 18, so 15 × trunc(1.05) + trunc(3.05)
            // = 18.
            const int b = whole(static_cast<float>(COLINT) / 256.0f);
            COLOUR = limited(15LL * whole(static_cast<float>(b) * 15.0f / 256.0f) +
                             whole(static_cast<float>(a) * 15.0f / 256.0f));
            return;
        }
        case 5:
        case 6: {
            const long long g = c % 64;
            const int h = whole(static_cast<float>(COLINT) / 64.0f);
            COLOUR = limited(15LL * whole(static_cast<float>(g) / 64.0f * 15.0f) +
                             whole(static_cast<float>(h) / 4096.0f * 15.0f));
            return;
        }
        case 7:
        case 8: {
            const long long b = c % 256, g = (c / 256) % 256, r = (c / 65536) % 256;
            COLOUR = limited(36LL * whole(static_cast<float>(r) / 256.0f * 6.0f) +
                             6LL * whole(static_cast<float>(g) / 256.0f * 6.0f) +
                             whole(static_cast<float>(b) / 256.0f * 6.0f));
            return;
        }
        default:
            // Linear palette: COLINT 0 gives 1, and 4096 with 256 colours gives trunc(255) + 1 =
            // 256.
            COLOUR = limited(static_cast<long long>(whole(static_cast<float>(COLINT) / 4096.0f *
                                                          static_cast<float>(PALETTE_NUM_COLOURS - 1LL))) +
                             1);
    }
}

void CONVERT_INDEX_TO_RGB(int CURRENT_PALETTE, int PALETTE_NUM_COLOURS,
                          std::span<const std::array<std::int32_t, 3>> COLOUR_RGB, int COLINT, float& R, float& G,
                          float& B) {
    int index = 0;
    if (COLINT >= 0) CONVERT_INDEX_TO_COLOUR(CURRENT_PALETTE, PALETTE_NUM_COLOURS, COLINT, index);
    // An empty table leaves R, G and B unchanged. Otherwise the index is clamped to 1..min(size,
    // 256), so index 0 from a negative COLINT takes the first entry.
    if (COLOUR_RGB.empty()) return;
    const int last = static_cast<int>(std::min<std::size_t>(COLOUR_RGB.size(), 256));
    const auto& rgb = COLOUR_RGB[static_cast<std::size_t>(std::clamp(index, 1, last) - 1)];
    R = static_cast<float>(rgb[0]) / 255.0f;
    G = static_cast<float>(rgb[1]) / 255.0f;
    B = static_cast<float>(rgb[2]) / 255.0f;
}

std::string ENCODE(std::int32_t LEVEL) { return chargrid::encode_level(LEVEL, 3); }
