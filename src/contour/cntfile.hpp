// The contour file and the byte-stream routines its records pass through.
//
// The contour file is little-endian and made of framed records: an int32
// holding the payload length in bytes, the payload, the same int32 again.
//
//   record   payload  fields
//   header   22       int32 0, int32 0, int32 0, 10 blanks
//   bounds   16       float32 xmin, xmax, ymin, ymax (the grid's node extents)
//   label    22       int32 pieces spooled so far for the level, int32 N (points
//                     in the next record), int32 label length (1..10), 10 bytes
//   points   12 N     N times float32 x, y, w
//   end      22       int32 0, int32 -1, int32 0, 10 blanks
//
// A file holds one header and one bounds record, then a label and a points
// record for every written line (or chunk of a line), then one end record;
// with no line records it is 84 bytes long.
//
// Status convention of the writing and reading routines: IERR is left as it
// was on success and set to -1 when a transfer fails, so that a caller can
// clear it once, make many calls and test it once. Nothing is ever reported
// as written or read that was not transferred in full.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One 4-byte little-endian integer or real, or the first N bytes of a text
// (blanks when the text is shorter), to the open byte-stream handle.
void BWRITE4(int handle, std::int32_t value, int& IERR);
void BWRITER4(int handle, float value, int& IERR);
void BWRITEN(int handle, std::string_view text, int N, int& IERR);
// One 4-byte little-endian integer or real, or N bytes into TEXT (resized to
// N), from the open handle. On failure the value is left unchanged.
void BREAD4(int handle, std::int32_t& value, int& IERR);
void BREADR4(int handle, float& value, int& IERR);
void BREADN(int handle, std::string& text, int N, int& IERR);

namespace cntfile {

inline constexpr int kTextLength = 10;      // label text of the 22-byte records
inline constexpr int kTextPayload = 22;     // header, label and end records
inline constexpr int kBoundsPayload = 16;
inline constexpr int kPointBytes = 12;      // x, y, w of one point
inline constexpr std::int32_t kEndCount = -1;  // point count of the end record

// Writers. Each writes one framed record (write_line two) in a single
// transfer, so a failed write never leaves a record half written unnoticed.
void write_header(int handle, int& IERR);
void write_bounds(int handle, float xmin, float xmax, float ymin, float ymax, int& IERR);
// A label record and the points record after it. PIECES: pieces spooled so
// far for the level; LABEL: the 10-character label (cut or blank-padded to
// 10); its length field is the position of its last non-blank character. A
// blank label writes nothing. X, Y, W must be of equal length (IERR = -1 and
// nothing written otherwise).
void write_line(int handle, std::int32_t pieces, std::string_view label, std::span<const float> x,
                std::span<const float> y, std::span<const float> w, int& IERR);
void write_end(int handle, int& IERR);

// A contour file read back (tests and the text dump driver).
struct Line {
    std::int32_t pieces = 0;
    std::int32_t label_length = 0;
    std::string label;               // the 10 bytes as stored
    std::vector<float> x, y, w;
};

struct Contents {
    std::int32_t header[3] = {0, 0, 0};
    std::string header_text;
    float bounds[4] = {0, 0, 0, 0};  // xmin, xmax, ymin, ymax
    std::vector<Line> lines;
    bool have_header = false, have_bounds = false, have_end = false;
    std::int32_t end[3] = {0, 0, 0};
    std::string end_text;
};

// Read statuses.
inline constexpr int kReadOk = 0;
inline constexpr int kCannotOpen = -1;     // the file cannot be opened or read
inline constexpr int kTruncated = -2;      // the file ends inside a record
inline constexpr int kBadRecord = -3;      // frames disagree, or a length does not fit the record's place
inline constexpr int kNoEnd = -4;          // the file ends between records before the end record
inline constexpr int kTrailing = -5;       // bytes follow the end record

// Reads a whole contour file into OUT and checks its structure; returns 0 or
// one of the negative statuses above. OUT holds what was read before a
// failure.
int read(const std::string& path, Contents& out);

// Text of a read status.
const char* status_text(int status);

}  // namespace cntfile
