#include "contour/contwrt.hpp"

#include "platform/blanks.hpp"

namespace contour {

void CONTWRT(LineSink& out, std::span<CntPoint> points, std::int32_t pieces, std::string_view label) {
    if (plat::is_blank(label)) return;
    const std::size_t n = points.size();
    if (n == 0) return;
    const bool closed = points[0].x == points[n - 1].x && points[0].y == points[n - 1].y;
    if (closed && n < 5) return;

    // Each chunk is a line of its own in the file: its first point carries
    // the slope of its first segment. A chunk ends on the point the next one
    // starts with, so no segment is lost at the junction.
    std::size_t start = 0;
    for (;;) {
        const std::size_t len = (n - start > MAX_LINE_POINTS) ? CHUNK_POINTS : n - start;
        std::span<CntPoint> chunk = points.subspan(start, len);
        const float junction_w = chunk[0].w;
        if (chunk.size() >= 2) chunk[0].w = chunk[1].w;
        out.line(pieces, chunk, label);
        chunk[0].w = junction_w;
        if (start + len == n) break;
        start += len - 1;
    }
}

}  // namespace contour
