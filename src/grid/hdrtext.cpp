// Text helpers for the grid header readers: line and field reading from a
// byte-stream handle, trimming, upper-casing and field conversion.
#include "grid/hdrtext.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/blanks.hpp"
#include "platform/file.hpp"
#include "platform/textfile.hpp"
#include "textio/textfields.hpp"

namespace hdrtext {

double to_double(std::string_view text) {
    const std::string copy(text);  // NUL-terminated; an embedded NUL ends the number
    // No end pointer is used, so trailing text is ignored: "12abc" gives 12 and an empty text
    // gives 0.
    return std::strtod(copy.c_str(), nullptr);
}

std::int32_t to_int(std::string_view text) {
    const std::string copy(text);
    errno = 0;
    // strtoll saturates at the long long limits on overflow, and the clamp below then maps that to
    // the 32-bit limits, e.g. "3000000000" → INT32_MAX.
    const long long v = std::strtoll(copy.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::string_view rtrim(std::string_view text) {
    return text.substr(0, plat::significant_length(text, plat::BLANK_NUL));
}

std::string_view trim(std::string_view text) {
    text = rtrim(text);
    // For an all-blank text find_first_not_of gives npos, and the min turns that into an empty
    // view instead of an out-of-range substr.
    return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace hdrtext

namespace {

bool blank_or_comma(char c) { return c == ' ' || c == ','; }
bool field_end(char c) { return c == ' ' || c == ',' || c == '\0'; }

// Shared field scan of FDCDARR, FDCRARR and FDCIARR. A field must begin before
// position B; it runs to its natural end (the whole field is converted).
template <typename T, typename Convert>
void decode_fields(std::string_view line, std::span<T> out, int nval, int& ierr, int bound, Convert convert) {
    // Asking for more values than the array holds fails before anything is converted; NVAL ≤ 0
    // converts nothing and leaves ierr as it was.
    if (nval > 0 && static_cast<std::size_t>(nval) > out.size()) {
        ierr = -1;
        return;
    }
    const int L = static_cast<int>(line.size());
    auto ch = [&](int pos) { return line[static_cast<std::size_t>(pos - 1)]; };
    int i = 1;
    int e = 0;
    // A field must begin before column 'bound' (255 for reals, the line length for integers). i
    // counts fields, and e is the position that ended the previous field.
    while (e < bound && i <= nval) {
        int s = e + 1;
        while (s < bound && s <= L && blank_or_comma(ch(s))) ++s;
        // Running out of line or reaching the bound fails, but fields already converted stay
        // stored.
        if (s >= bound || s > L) {
            ierr = -1;
            return;
        }
        // s is already a non-separator, so the scan for the field's end starts one past it and
        // stops at a blank, comma or NUL, or at L + 1.
        e = s + 1;
        while (e <= L && !field_end(ch(e))) ++e;
        // The substring includes the separator that ended the field, and the conversion stops at
        // it. Example "1.5, 2": the first field is "1.5," → 1.5; then s = 6, e = 7 > L, last = 6,
        // "2".
        const int last = e <= L ? e : L;
        out[static_cast<std::size_t>(i - 1)] = convert(line.substr(static_cast<std::size_t>(s - 1),
                                                                   static_cast<std::size_t>(last - s + 1)));
        ++i;
    }
    if (i <= nval) ierr = -1;
}

// A window onto a byte-stream handle: bytes are fetched in blocks, and on
// finish() the handle is moved back to just after the last byte consumed.
class ByteCursor {
public:
    explicit ByteCursor(int fd) : fd_(fd) {}
    // Next byte, or -1 at end of data, or -2 on a read error.
    int next() {
        // eof_ is sticky, so after the end or an error no further read is attempted.
        if (pos_ == len_) {
            if (eof_) return -1;
            const std::int64_t got = fd_ < 0 ? -1 : plat::read_handle(fd_, buf_.data(), buf_.size());
            if (got < 0) {
                error_ = true;
                eof_ = true;
                return -2;
            }
            if (got == 0) {
                eof_ = true;
                return -1;
            }
            // fetched_ counts bytes taken from the handle and consumed_ counts bytes handed out;
            // finish() uses their difference.
            fetched_ += got;
            len_ = static_cast<std::size_t>(got);
            pos_ = 0;
        }
        ++consumed_;
        return buf_[pos_++];
    }
    // Give the last byte back.
    void unget() {
        // Valid only right after a next() that returned a byte, because that byte is still in the
        // current block.
        --pos_;
        --consumed_;
    }
    std::int64_t consumed() const { return consumed_; }
    bool error() const { return error_; }
    // Leave the handle just after the last consumed byte.
    bool finish() {
        const std::int64_t extra = fetched_ - consumed_;
        if (extra == 0 || fd_ < 0) return true;
        // Example: a 512-byte block of which 20 bytes were used seeks back 492 bytes, so the next
        // reader starts at byte 21.
        return plat::seek_handle(fd_, -extra, plat::Whence::Current) >= 0;
    }

private:
    int fd_;
    std::array<unsigned char, 512> buf_{};
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    std::int64_t fetched_ = 0;
    std::int64_t consumed_ = 0;
    bool eof_ = false;
    bool error_ = false;
};

}  // namespace

void FTRIM(std::string& STR, int& NC) {
    NC = 0;
    // An all-blank text returns at once with NC = 0 and is otherwise unchanged.
    if (plat::is_blank(STR)) return;
    for (char& c : STR)
        if (c == '\0') c = ' ';
    const std::size_t p = STR.find_first_not_of(' ');
    if (p == std::string::npos) return;
    if (p > 0) {
        const std::size_t L = STR.size();
        STR.erase(0, p);
        // The text shifts left and is re-padded to its original length. Example "  AB " → "AB   ",
        // NC = 2.
        STR.resize(L, ' ');
    }
    NC = static_cast<int>(STR.find_last_not_of(' ') + 1);
}

void FTAIL(std::string_view STR, int& NC) { TAIL(STR, NC); }

void FDCDARR(std::string_view LINE, std::span<double> DARR, int NVAL, int& IERR) {
    // Real and double fields must begin before column 255; FDCIARR's bound is the line length
    // instead.
    decode_fields(LINE, DARR, NVAL, IERR, 255, [](std::string_view f) { return hdrtext::to_double(f); });
}

void FDCRARR(std::string_view LINE, std::span<float> RARR, int NVAL, int& IERR) {
    decode_fields(LINE, RARR, NVAL, IERR, 255,
                  [](std::string_view f) { return static_cast<float>(hdrtext::to_double(f)); });
}

void FDCIARR(std::string_view LINE, std::span<std::int32_t> IARR, int NVAL, int& IERR) {
    decode_fields(LINE, IARR, NVAL, IERR, static_cast<int>(LINE.size()),
                  [](std::string_view f) { return hdrtext::to_int(f); });
}

void FDCCARR(std::string_view LINE, std::span<std::string> CARR, int& NVAL, int& IERR) {
    IERR = -1;
    if (NVAL < 0) return;
    const int L = static_cast<int>(LINE.size());
    auto ch = [&](int pos) { return LINE[static_cast<std::size_t>(pos - 1)]; };
    int i = 0;
    int e = 0;
    // NVAL = 0 takes every word; otherwise the loop stops once NVAL words are stored.
    while (e < L && (NVAL == 0 || i < NVAL)) {
        int s = e + 1;
        bool done = false;
        // Separators are skipped; when they run to the last column the line has no further word.
        while (blank_or_comma(ch(s))) {
            if (s == L) {
                done = true;
                break;
            }
            ++s;
        }
        if (done) break;
        e = s;
        // A word that starts in the last column is one character long.
        if (e < L) {
            e = s + 1;
            while (!field_end(ch(e)) && e < L) ++e;
        }
        // IERR is still -1 here, so too many words reports failure.
        if (static_cast<std::size_t>(i) >= CARR.size()) return;  // more words than the array holds
        std::string& dst = CARR[static_cast<std::size_t>(i)];
        ++i;
        const std::string word(LINE.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(e - s + 1)));
        // An empty element takes the word whole; a non-empty one keeps its length W, truncating or
        // blank-padding the word.
        if (dst.empty()) {
            dst = word;
        } else {
            const std::size_t w = dst.size();
            dst = word.substr(0, w);
            dst.resize(w, ' ');
        }
    }
    // Because the loop stops at NVAL, i == NVAL means enough words were found.
    if (NVAL > 0 && i == NVAL) {
        IERR = 0;
    } else if (NVAL == 0) {
        NVAL = i;
        IERR = 0;
    }
}

void GETFLD(std::string& LINE, float& RVAL) {
    const int L = static_cast<int>(LINE.size());
    auto ch = [&](int pos) { return LINE[static_cast<std::size_t>(pos - 1)]; };
    int s = 1;
    while (s < 255 && s <= L && blank_or_comma(ch(s))) ++s;
    if (s >= 255 || s > L) {
        LINE.assign(LINE.size(), ' ');
        return;
    }
    int e = s + 1;
    while (e <= L && !blank_or_comma(ch(e))) ++e;
    const int last = e <= L ? e : L;
    // A NUL inside the field ends the conversion, as for any C string.
    RVAL = static_cast<float>(
        hdrtext::to_double(std::string_view(LINE).substr(static_cast<std::size_t>(s - 1),
                                                         static_cast<std::size_t>(last - s + 1))));
    // The character that ended the field is dropped. Example "1.5 2.5": e = 4, and LINE becomes
    // "2.5" padded to 7 characters.
    std::string rest = e < L ? LINE.substr(static_cast<std::size_t>(e)) : std::string();
    rest.resize(LINE.size(), ' ');
    LINE = rest;
}

void FUPPER(std::string& STRING, int NC) {
    // NC is clamped to the string length; NC ≤ 0 changes nothing.
    const std::size_t n = NC <= 0 ? 0 : std::min(STRING.size(), static_cast<std::size_t>(NC));
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(STRING[i]);
        if (c >= 97 && c <= 122) STRING[i] = static_cast<char>(c - 32);
    }
}

void CLEANUP(std::string& LINE, int NC) {
    const std::size_t n = NC <= 0 ? 0 : std::min(LINE.size(), static_cast<std::size_t>(NC));
    for (std::size_t i = 0; i < n; ++i)
        if (LINE[i] == '\n') LINE[i] = ' ';
    for (std::size_t i = 0; i < n; ++i)
        if (LINE[i] == '\r') LINE[i] = ' ';
}

void RDLINE(int LGRFL, std::string& LINE, int& NC, int& IOST) {
    LINE.assign(LINE.size(), ' ');
    NC = 0;
    IOST = 0;
    const int L = static_cast<int>(LINE.size());
    ByteCursor cur(LGRFL);
    // When the buffer fills, the loop stops without reading further, so the rest of the line stays
    // for the next call.
    while (NC < L) {
        const int b = cur.next();
        if (b < 0) {
            // A final line with no terminator still returns 0; 1 is given only when no byte at all
            // was read.
            if (cur.consumed() == 0) IOST = 1;
            break;
        }
        if (b == '\n') break;
        if (b == '\r') {
            const int b2 = cur.next();
            // A lone CR ends the line, and the byte after it is given back so the next read starts
            // there. At end or on error there is nothing to give back.
            if (b2 >= 0 && b2 != '\n') cur.unget();
            break;
        }
        LINE[static_cast<std::size_t>(NC)] = static_cast<char>(b);
        ++NC;
    }
    if (cur.error()) IOST = -1;
    // Seeking back over unused buffered bytes lets the next RDLINE, RDFLD or direct read continue
    // at the right byte.
    if (!cur.finish()) IOST = -1;
}

void RDLINE(int LGRFL, std::string& LINE, int& NC) {
    int iost = 0;
    RDLINE(LGRFL, LINE, NC, iost);
}

void RDFLD(int LGRFL, float& RVAL, int& IERR) {
    IERR = 0;
    auto separator = [](int b) { return b == ',' || b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == '\0'; };
    ByteCursor cur(LGRFL);
    int b = cur.next();
    while (b >= 0 && separator(b)) b = cur.next();
    if (b < 0) {
        IERR = -1;
        // Even when no field is found, the handle is put back after the separators read.
        cur.finish();
        return;
    }
    std::string field;
    while (b >= 0 && !separator(b)) {
        field.push_back(static_cast<char>(b));
        b = cur.next();
    }
    // The separator that ended the field is consumed; a read error loses the field.
    const bool ok = !cur.error() && cur.finish();
    if (!ok) {
        IERR = -1;
        return;
    }
    // RVAL is written only here, so every failure leaves it unchanged.
    RVAL = static_cast<float>(hdrtext::to_double(field));
}

int FREEFILE() {
    int slot = 100;
    while (plat::slot_in_use(slot)) ++slot;
    return slot;
}

namespace hdrtext {

namespace {
template <typename T, typename Decode>
bool first_field_with(std::string_view text, T& out, Decode decode) {
    // The padding matters most for integers, whose bound is the text length. Example: "7" alone
    // fails, because s = 1 is not before a bound of 1, but "7 " has bound 2 and yields 7.
    const std::string padded = std::string(text) + ' ';
    std::array<T, 1> v{};
    int ierr = 0;
    decode(padded, std::span<T>(v), 1, ierr);
    if (ierr != 0) return false;
    out = v[0];
    return true;
}
}  // namespace

int keyword_line(std::string& line) {
    // TABs are turned into blanks first, because FTRIM only treats blanks (and NULs) as space.
    for (char& c : line)
        if (c == '\t') c = ' ';
    int n = 0;
    FTRIM(line, n);
    FUPPER(line, n);
    return n;
}

bool next_line(int fd, std::string& line, int& nc) {
    int iost = 0;
    RDLINE(fd, line, nc, iost);
    return iost == 0 && nc >= 1;
}

bool first_field(std::string_view text, double& out) { return first_field_with(text, out, FDCDARR); }
bool first_field(std::string_view text, float& out) { return first_field_with(text, out, FDCRARR); }
bool first_field(std::string_view text, std::int32_t& out) { return first_field_with(text, out, FDCIARR); }

}  // namespace hdrtext
