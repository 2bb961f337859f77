// Palette indices and level codes of the raster interface.
//
// The palette state is the caller's: the palette mode CURRENT_PALETTE, the
// number of colours of a linear palette PALETTE_NUM_COLOURS and the table
// COLOUR_RGB of 256 entries (red, green, blue, each 0 to 255; entry i at
// position i - 1).
//
//   CONVERT_INDEX_TO_COLOUR  colour value COLINT to a palette index COLOUR:
//       mode 3     COLINT - 1
//       mode 4     two 8-bit values a = COLINT mod 256, b = COLINT / 256:
//                  15 x 15 palette, 15 trunc(15 b / 256) + trunc(15 a / 256)
//       mode 5, 6  a 6-bit g = COLINT mod 64 and a 12-bit h = COLINT / 64:
//                  15 trunc(15 g / 64) + trunc(15 h / 4096)
//       mode 7, 8  an RGB colour: 6 x 6 x 6 cube, 36 r6 + 6 g6 + b6
//       otherwise  a level 0..4096 on a linear palette:
//                  trunc(COLINT / 4096 (PALETTE_NUM_COLOURS - 1)) + 1
//     mod keeps the dividend's sign; products and quotients are formed in
//     floating point and truncated. Results beyond the integer range are
//     limited to it.
//   CONVERT_INDEX_TO_RGB  the table colour of that index (index 0 for a
//     negative COLINT) as fractions of 255; an index outside 1..256 (or
//     outside a shorter table) is limited to the table.
//   ENCODE  the 3-character CHARGRID code of a level, three base-64 digits
//     ":" (0) to "y" (63), most significant first; levels outside
//     0..262,143 are limited to that range.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

void CONVERT_INDEX_TO_COLOUR(int CURRENT_PALETTE, int PALETTE_NUM_COLOURS, int COLINT, int& COLOUR);

void CONVERT_INDEX_TO_RGB(int CURRENT_PALETTE, int PALETTE_NUM_COLOURS,
                          std::span<const std::array<std::int32_t, 3>> COLOUR_RGB, int COLINT, float& R, float& G,
                          float& B);

std::string ENCODE(std::int32_t LEVEL);
