/*
 * Reads and writes the framed little-endian contour file laid out in the header. The byte-stream
 * routines encode one value with the geosoft put/get helpers and report a failed transfer only by
 * setting IERR to -1. Each writer builds its payload in a Record, frames it as length, payload,
 * length, and hands the finished bytes to BWRITEN for one transfer; write_line puts its label and
 * points records into the same buffer. read walks the header, the bounds, then label and points
 * pairs until a label whose count is kEndCount. It checks each frame against the bytes left in the
 * file and each payload against the size its place requires.
 */
#include "contour/cntfile.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "grid/geosoft.hpp"
#include "grid/hdrtext.hpp"
#include "platform/file.hpp"

void BWRITE4(int handle, std::int32_t value, int& IERR) {
    std::array<unsigned char, 4> b{};
    geosoft::put_i32(b, 0, value);
    if (!plat::write_all(handle, b.data(), b.size())) IERR = -1;
}

void BWRITER4(int handle, float value, int& IERR) {
    std::array<unsigned char, 4> b{};
    geosoft::put_f32(b, 0, value);
    if (!plat::write_all(handle, b.data(), b.size())) IERR = -1;
}

// N caps the text and blank-pads it, so text "AB" with N = 4 writes "AB" and two blanks; N <= 0
// writes nothing and leaves IERR as it was.
void BWRITEN(int handle, std::string_view text, int N, int& IERR) {
    if (N <= 0) return;
    std::string bytes(text.substr(0, static_cast<std::size_t>(N)));
    bytes.resize(static_cast<std::size_t>(N), ' ');
    if (!plat::write_all(handle, bytes.data(), bytes.size())) IERR = -1;
}

void BREAD4(int handle, std::int32_t& value, int& IERR) {
    std::array<unsigned char, 4> b{};
    if (!plat::read_exact(handle, b.data(), b.size())) {
        IERR = -1;
        return;
    }
    value = geosoft::get_i32(b, 0);
}

void BREADR4(int handle, float& value, int& IERR) {
    std::array<unsigned char, 4> b{};
    if (!plat::read_exact(handle, b.data(), b.size())) {
        IERR = -1;
        return;
    }
    value = geosoft::get_f32(b, 0);
}

// Reads into a scratch string, so TEXT keeps its old contents when the read fails.
void BREADN(int handle, std::string& text, int N, int& IERR) {
    if (N <= 0) {
        text.clear();
        return;
    }
    std::string bytes(static_cast<std::size_t>(N), ' ');
    if (!plat::read_exact(handle, bytes.data(), bytes.size())) {
        IERR = -1;
        return;
    }
    text = std::move(bytes);
}

namespace cntfile {

namespace {

// A framed record assembled in memory and written in one transfer.
class Record {
public:
    // Each numeric field grows the payload by 4 bytes and encodes the value into those new last 4
    // bytes through put.
    void i32(std::int32_t v) { put(4, [&](std::span<unsigned char> b) { geosoft::put_i32(b, 0, v); }); }
    void f32(float v) { put(4, [&](std::span<unsigned char> b) { geosoft::put_f32(b, 0, v); }); }
    void text(std::string_view t) {
        // Cuts or blank-pads to kTextLength, so "LEV" becomes LEV and 7 blanks, and a three-int
        // text record is 12 + 10 = 22 bytes.
        std::string s(t.substr(0, std::min<std::size_t>(t.size(), kTextLength)));
        s.resize(kTextLength, ' ');
        payload_.insert(payload_.end(), s.begin(), s.end());
    }
    // Appends the framed record to OUT.
    void frame_into(std::vector<unsigned char>& out) const {
        // The same length goes before and after the payload, so the 16-byte bounds payload becomes
        // 24 bytes.
        const auto n = static_cast<std::int32_t>(payload_.size());
        std::array<unsigned char, 4> len{};
        geosoft::put_i32(len, 0, n);
        out.insert(out.end(), len.begin(), len.end());
        out.insert(out.end(), payload_.begin(), payload_.end());
        out.insert(out.end(), len.begin(), len.end());
    }

private:
    template <typename F>
    void put(std::size_t n, F f) {
        payload_.resize(payload_.size() + n);
        f(std::span<unsigned char>(payload_).last(n));
    }
    std::vector<unsigned char> payload_;
};

// N is the whole buffer size, so BWRITEN neither pads nor cuts the framed bytes.
void write_bytes(int handle, const std::vector<unsigned char>& bytes, int& IERR) {
    BWRITEN(handle, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            static_cast<int>(bytes.size()), IERR);
}

// Header and end differ only in the count: 0 or kEndCount. Each is 22 + 8 = 30 bytes; with the
// 24-byte bounds record, a file without lines is 84 bytes.
void write_text_record(int handle, std::int32_t count, int& IERR) {
    Record r;
    r.i32(0);
    r.i32(count);
    r.i32(0);
    r.text("");
    std::vector<unsigned char> bytes;
    r.frame_into(bytes);
    write_bytes(handle, bytes, IERR);
}

}  // namespace

void write_header(int handle, int& IERR) { write_text_record(handle, 0, IERR); }

void write_end(int handle, int& IERR) { write_text_record(handle, kEndCount, IERR); }

void write_bounds(int handle, float xmin, float xmax, float ymin, float ymax, int& IERR) {
    Record r;
    for (float v : {xmin, xmax, ymin, ymax}) r.f32(v);
    std::vector<unsigned char> bytes;
    r.frame_into(bytes);
    write_bytes(handle, bytes, IERR);
}

void write_line(int handle, std::int32_t pieces, std::string_view label, std::span<const float> x,
                std::span<const float> y, std::span<const float> w, int& IERR) {
    // The size limit keeps the points payload, 12 bytes a point, within the int32 frame length.
    // INT32_MAX / 12 allows at most 178956970 points.
    if (x.size() != y.size() || x.size() != w.size() ||
        x.size() > static_cast<std::size_t>(INT32_MAX / kPointBytes)) {
        IERR = -1;
        return;
    }
    std::string text(label.substr(0, std::min<std::size_t>(label.size(), kTextLength)));
    text.resize(kTextLength, ' ');
    int length = 0;
    // length becomes the position of the label's last non-blank character. A blank label gives 0
    // and returns without writing, leaving IERR unchanged.
    FTAIL(text, length);
    if (length == 0) return;

    // The label payload is pieces, N, length and the 10 text bytes (22 bytes); the points record
    // follows with 12 N bytes, and both go out in one write.
    Record head;
    head.i32(pieces);
    head.i32(static_cast<std::int32_t>(x.size()));
    head.i32(length);
    head.text(text);
    Record points;
    for (std::size_t k = 0; k < x.size(); ++k) {
        points.f32(x[k]);
        points.f32(y[k]);
        points.f32(w[k]);
    }
    std::vector<unsigned char> bytes;
    head.frame_into(bytes);
    points.frame_into(bytes);
    write_bytes(handle, bytes, IERR);
}

namespace {

// Reads one framed record's payload. Returns kReadOk, kNoEnd when the file
// ends exactly before the record, or kTruncated / kBadRecord / kCannotOpen.
int read_record(int handle, std::vector<unsigned char>& payload) {
    std::array<unsigned char, 4> len{};
    // A read of 0 bytes is a clean end between records (kNoEnd); 1 to 3 bytes means the file stops
    // inside a length field.
    const std::int64_t got = plat::read_handle(handle, len.data(), len.size());
    if (got < 0) return kCannotOpen;
    if (got == 0) return kNoEnd;
    if (got < 4) return kTruncated;
    const std::int32_t n = geosoft::get_i32(len, 0);
    if (n < 0) return kBadRecord;
    // Never trust a length beyond what the file can still hold.
    const std::int64_t here = plat::seek_handle(handle, 0, plat::Whence::Current);
    const std::int64_t size = plat::handle_size(handle);
    if (here < 0 || size < 0) return kCannotOpen;
    // The payload plus its 4-byte trailing length must fit in what is left. With a size of 84,
    // here = 4 and n = 100, 104 > 80 gives kTruncated before any buffer is sized.
    if (static_cast<std::int64_t>(n) + 4 > size - here) return kTruncated;
    payload.resize(static_cast<std::size_t>(n));
    if (n > 0 && !plat::read_exact(handle, payload.data(), payload.size())) return kTruncated;
    std::array<unsigned char, 4> tail{};
    if (!plat::read_exact(handle, tail.data(), tail.size())) return kTruncated;
    // A trailing length that differs from the leading one marks a broken frame.
    if (tail != len) return kBadRecord;
    return kReadOk;
}

// Callers take text only from 22-byte payloads, so offset 12 plus 10 bytes is in range.
std::string text_at(const std::vector<unsigned char>& p, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(p.data()) + at, kTextLength);
}

}  // namespace

int read(const std::string& path, Contents& out) {
    // Reset first, so after a failure OUT holds only what this call read.
    out = Contents{};
    plat::ByteFile f = plat::ByteFile::open(path, plat::Access::Read);
    if (!f.is_open()) return kCannotOpen;
    std::vector<unsigned char> p;

    int st = read_record(f.fd(), p);
    // Ending before the first record means an empty file, reported as kNoEnd.
    if (st == kNoEnd) return kNoEnd;
    if (st != kReadOk) return st;
    if (p.size() != kTextPayload) return kBadRecord;
    for (int k = 0; k < 3; ++k) out.header[k] = geosoft::get_i32(p, 4 * static_cast<std::size_t>(k));
    out.header_text = text_at(p, 12);
    out.have_header = true;

    st = read_record(f.fd(), p);
    if (st != kReadOk) return st;
    if (p.size() != kBoundsPayload) return kBadRecord;
    for (int k = 0; k < 4; ++k) out.bounds[k] = geosoft::get_f32(p, 4 * static_cast<std::size_t>(k));
    out.have_bounds = true;

    // Each record here is either the end record (count kEndCount) or a label followed by its
    // points record.
    for (;;) {
        st = read_record(f.fd(), p);
        if (st != kReadOk) return st;
        if (p.size() != kTextPayload) return kBadRecord;
        const std::int32_t a = geosoft::get_i32(p, 0);
        const std::int32_t n = geosoft::get_i32(p, 4);
        const std::int32_t len = geosoft::get_i32(p, 8);
        if (n == kEndCount) {
            out.end[0] = a;
            out.end[1] = n;
            out.end[2] = len;
            out.end_text = text_at(p, 12);
            out.have_end = true;
            break;
        }
        // Any negative count other than kEndCount is rejected before it is used as a size.
        if (n < 0) return kBadRecord;
        Line line;
        line.pieces = a;
        line.label_length = len;
        line.label = text_at(p, 12);
        st = read_record(f.fd(), p);
        if (st == kNoEnd) return kTruncated;  // a label record without its points
        if (st != kReadOk) return st;
        // The points payload must match the label's count: n = 2 needs 24 bytes.
        if (p.size() != static_cast<std::size_t>(n) * kPointBytes) return kBadRecord;
        line.x.resize(static_cast<std::size_t>(n));
        line.y.resize(static_cast<std::size_t>(n));
        line.w.resize(static_cast<std::size_t>(n));
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            line.x[k] = geosoft::get_f32(p, 12 * k);
            line.y[k] = geosoft::get_f32(p, 12 * k + 4);
            line.w[k] = geosoft::get_f32(p, 12 * k + 8);
        }
        out.lines.push_back(std::move(line));
    }
    // One more byte after the end record is enough to report trailing data.
    std::array<unsigned char, 1> extra{};
    const std::int64_t more = f.read(extra.data(), extra.size());
    if (more < 0) return kCannotOpen;
    if (more > 0) return kTrailing;
    return kReadOk;
}

const char* status_text(int status) {
    // Any value that is not one of the read statuses falls to "unknown status".
    switch (status) {
        case kReadOk: return "ok";
        case kCannotOpen: return "cannot open or read the file";
        case kTruncated: return "the file ends inside a record";
        case kBadRecord: return "a record's frame or length is wrong";
        case kNoEnd: return "the file ends before its end record";
        case kTrailing: return "bytes follow the end record";
        default: return "unknown status";
    }
}

}  // namespace cntfile
