// Contour lines to their destination: the chunking and the rules that
// decide which assembled lines are written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace contour {

// One point of a contour line: map position and the slope value w of the
// segment that ends at it.
struct CntPoint {
    float x = 0.0f, y = 0.0f, w = 0.0f;
};

// Receives the line records of the contour file: PIECES is the number of
// pieces spooled so far for the level, LABEL the level's 10-character label.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(std::int32_t pieces, std::span<const CntPoint> points, std::string_view label) = 0;
};

// Lines longer than this are written in chunks of CHUNK_POINTS points.
inline constexpr std::size_t MAX_LINE_POINTS = 960;
inline constexpr std::size_t CHUNK_POINTS = 860;

// Writes one assembled line: a closed line (first and last points equal)
// of fewer than 5 points is dropped; the first point takes the second's w;
// a line of more than 960 points goes out as chunks of 860, each chunk
// starting at the previous chunk's last point. A blank label writes nothing.
// The points are left as they were.
void CONTWRT(LineSink& out, std::span<CntPoint> points, std::int32_t pieces, std::string_view label);

}  // namespace contour
