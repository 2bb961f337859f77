/*
 * Writes and reads list-directed text. On output, free_int, free_real and free_double turn each
 * item into its fixed-width field through the editors of fields.cpp, and FreeLine strings the
 * fields together, putting blanks only before texts. On input, a FreeParser walks the targets
 * element by element and hands each token to Target::store. read_free from a string feeds it one
 * record; read_free from a TextReader keeps feeding lines until every target is filled or a slash
 * ends the read. Problems are kept in the parser and handed out through why.
 */
#include "textio/freeformat.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/textfile.hpp"
#include "textio/fields.hpp"
#include "textio/numtext.hpp"

namespace textio {

// ---- output ----

namespace {

// The general form: fixed point with `sig` significant digits in a field of
// `fw` followed by `tail` blanks for magnitudes that round to 0.1 up to below
// 10**sig, otherwise 1.d...E+ee with `sig` digits after the point.
std::string general(double v, int sig, int fw, int tail, int exp_digits) {
    // The fixed form uses fw characters and tail blanks, so both forms take the same total width
    // w.
    const int w = fw + tail;
    if (std::isnan(v)) return fmt_A("NaN", w);
    if (std::isinf(v)) return fmt_A(v < 0 ? "-Infinity" : "Infinity", w);
    const double a = std::fabs(v);
    if (a != 0.0) {
        // The probe is rounded to sig significant digits, so its exponent is the one after
        // rounding: 9.9999999 with sig 7 becomes 1.000000e+01 and counts as exponent 1.
        const std::string probe = print_real("%.*e", sig - 1, a);
        const int e10 = std::atoi(probe.c_str() + probe.find('e') + 1);
        // Exponents from -1 to sig-1 mean the value rounds into 0.1 up to below 10**sig; the
        // decimals then show exactly sig digits: 12.5 with sig 7 has e10 1 and gives F11.5.
        if (e10 >= -1 && e10 < sig)
            return fmt_F(v, fw, sig - 1 - e10) + std::string(static_cast<std::size_t>(tail), ' ');
    }
    // Zero and every other magnitude take the 1P form: one digit before the point and sig after
    // it, in the full width.
    return fmt_E(v, w, sig, 1, exp_digits);
}

}  // namespace

// When a value needs more than 12 characters its plain digits are written instead, so the integer
// appears in full rather than as asterisks.
std::string free_int(long long v) { return fmt_I(v, 12).find('*') == std::string::npos ? fmt_I(v, 12) : std::to_string(v); }

std::string free_real(float v) { return general(v, 7, 11, 4, 2); }

// Three exponent digits, since double exponents reach past 99; float exponents stay within two.
std::string free_double(double v) { return general(v, 15, 19, 5, 3); }

FreeLine& FreeLine::operator<<(const Item& item) {
    switch (item.kind) {
    case Item::Kind::Text:
        // A text that starts the line or follows a number gets one blank; texts in a row are
        // joined directly, and numbers get no separator because their padded fields give the
        // spacing.
        if (!any_ || last_was_number_) text_ += ' ';
        text_ += item.s;
        last_was_number_ = false;
        break;
    case Item::Kind::Int:
        text_ += free_int(item.i);
        last_was_number_ = true;
        break;
    case Item::Kind::Real:
        // The cast back to float is exact, since a Real item holds a float value; free_real then
        // rounds to 7 digits.
        text_ += free_real(static_cast<float>(item.d));
        last_was_number_ = true;
        break;
    case Item::Kind::Double:
        text_ += free_double(item.d);
        last_was_number_ = true;
        break;
    }
    any_ = true;
    return *this;
}

// A line with no items gives a single blank, the same text blank_line writes.
std::string FreeLine::str() const { return any_ ? text_ : std::string(" "); }

std::string free_line(std::span<const Item> items) {
    FreeLine l;
    for (const Item& it : items) l << it;
    return l.str();
}

std::string free_line(std::initializer_list<Item> items) {
    return free_line(std::span<const Item>(items.begin(), items.size()));
}

// ---- input ----

bool is_free_number(std::string_view text, Target::Kind kind) {
    // Integers use only the integer grammar; real kinds call real_text with both further arguments
    // zero, as Target::store does, so this check and a store agree.
    if (kind == Target::Kind::Int) {
        long long v = 0;
        return int_from_text(text, v);
    }
    std::string t;
    return real_text(text, 0, 0, t);
}

bool Target::store(std::size_t index, std::string_view number) const {
    // An index past the end of the array is refused and nothing is written.
    if (index >= n_) return false;
    if (kind_ == Kind::Int) {
        long long v = 0;
        // The text grammar alone does not bound an integer, so values outside int are refused
        // here.
        if (!int_from_text(number, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        static_cast<int*>(p_)[index] = static_cast<int>(v);
        return true;
    }
    std::string t;
    if (!real_text(number, 0, 0, t)) return false;
    if (kind_ == Kind::Real) {
        // strtof rounds straight to float instead of going through double first; a value too large
        // for float gives infinity and is refused.
        const float f = std::strtof(t.c_str(), nullptr);
        if (!std::isfinite(f)) return false;
        static_cast<float*>(p_)[index] = f;
    } else {
        const double d = std::strtod(t.c_str(), nullptr);
        if (!std::isfinite(d)) return false;
        static_cast<double*>(p_)[index] = d;
    }
    return true;
}

namespace {

// Trims blanks and tabs from both ends; text that is all blanks becomes empty.
std::string_view without_blanks_around(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The whole trimmed text goes to store as one number; nothing here splits it, so anything stuck to
// it reaches the number grammar.
bool read_one_number(std::string_view text, float& v) { return Target(v).store(0, without_blanks_around(text)); }

bool read_one_number(std::string_view text, double& v) { return Target(v).store(0, without_blanks_around(text)); }

namespace {

// A tab between values counts as a blank, as the run-time's free-format
// input takes it.
bool is_space(char c) { return c == ' ' || c == '\t'; }

// Walks the targets element by element and reads value tokens into them.
class FreeParser {
public:
    // Empty targets are skipped at once, so a read of zero-length arrays only finishes with done_
    // already set.
    explicit FreeParser(std::initializer_list<Target> targets) : targets_(targets) {
        skip_empty_targets();
    }

    bool done() const { return done_; }
    const std::string& problem() const { return problem_; }

    // Take the values of one record (line). Ok when all targets are filled
    // (or a slash ended the read), Eof when more are wanted, Error on a bad
    // value.
    ReadStatus record(std::string_view line) {
        std::size_t i = 0;
        const std::size_t n = line.size();
        while (!done_) {
            while (i < n && is_space(line[i])) ++i;
            // Running off the line while targets remain is Eof; the file reader then passes the
            // next line, and ti_, ei_ and value_since_comma_ carry over to it.
            if (i >= n) return ReadStatus::Eof;
            const char c = line[i];
            if (c == ',') {
                // Nothing since the read began or since the last comma: an
                // empty value, refused so that no target is silently left
                // as it was.
                if (!value_since_comma_) {
                    problem_ = std::string(EMPTY_VALUE) + " before the comma at column " + std::to_string(i + 1);
                    return ReadStatus::Error;
                }
                value_since_comma_ = false;
                ++i;
                continue;
            }
            if (c == '/') {
                done_ = true;
                break;
            }
            std::size_t j = i;
            while (j < n && !is_space(line[j]) && line[j] != ',' && line[j] != '/') ++j;
            if (!value(line.substr(i, j - i))) return ReadStatus::Error;
            value_since_comma_ = true;
            i = j;
        }
        return ReadStatus::Ok;
    }

private:
    bool value(std::string_view tok) {
        const std::string_view tok0 = tok;
        long long repeat = 1;
        const std::size_t star = tok.find('*');
        if (star != std::string_view::npos) {
            // The count must be unsigned and positive: "3*1.5" fills three elements, while "0*1"
            // and "+2*1" are refused.
            if (!int_from_text(tok.substr(0, star), repeat) || repeat <= 0 || tok[0] == '+' || tok[0] == '-') {
                problem_ = "bad repeat count in \"" + std::string(tok) + "\"";
                return false;
            }
            tok = tok.substr(star + 1);
            if (tok.empty()) {
                problem_ = std::string(EMPTY_VALUE) + " repeated by \"" + std::string(tok0) + "\"";
                return false;
            }
        }
        // Repeats stop once every target is filled, so a count larger than the elements left is no
        // error: "5*0" into three ints stores three zeros.
        for (long long r = 0; r < repeat && !done_; ++r) {
            // While done_ is false, ti_ always points at a target with at least one element,
            // because skip_empty_targets follows each move to a new target.
            const Target& t = *(targets_.begin() + static_cast<std::ptrdiff_t>(ti_));
            if (!t.store(ei_, tok)) {
                problem_ = "cannot read \"" + std::string(tok) + "\" as " +
                           (t.kind() == Target::Kind::Int ? "an integer" : "a real number");
                return false;
            }
            advance();
        }
        return true;
    }

    void advance() {
        if (done_) return;
        ++ei_;
        // Past the last element of this target, go to the first element of the next non-empty one;
        // past the last target, done_ becomes true.
        if (ei_ >= (targets_.begin() + static_cast<std::ptrdiff_t>(ti_))->count()) {
            ei_ = 0;
            ++ti_;
            skip_empty_targets();
        }
    }

    void skip_empty_targets() {
        while (ti_ < targets_.size() && (targets_.begin() + static_cast<std::ptrdiff_t>(ti_))->count() == 0) ++ti_;
        if (ti_ >= targets_.size()) done_ = true;
    }

    // A view of the caller's initializer list, so a parser must not outlive the read_free call
    // that built it.
    std::initializer_list<Target> targets_;
    // ti_ is the current target and ei_ the element within it.
    std::size_t ti_ = 0;
    std::size_t ei_ = 0;
    bool done_ = false;
    // Set by each value and cleared by each comma, so ",," or a leading comma is caught.
    bool value_since_comma_ = false;
    std::string problem_;
};

}  // namespace

ReadStatus read_free(std::string_view text, std::initializer_list<Target> targets, std::string* why) {
    FreeParser p(targets);
    // With nothing to fill, the text is not looked at at all.
    if (p.done()) return ReadStatus::Ok;
    // Only one record: Eof here means the string ran out before every target was filled, and why
    // is left as it was.
    const ReadStatus st = p.record(text);
    if (st == ReadStatus::Error && why) *why = p.problem();
    return st;
}

std::string line_problem(std::string_view path, long line, std::string_view problem) {
    std::string said(path);
    said.append(", line ").append(std::to_string(line)).append(": ").append(problem);
    return said;
}

ReadStatus read_free(plat::TextReader& in, std::initializer_list<Target> targets, std::string* why) {
    FreeParser p(targets);
    std::string line;
    do {
        switch (in.read_line(line)) {
        case plat::LineResult::Eof:
            // End of file before the targets fill is reported with the path only, since no single
            // line is at fault.
            if (why) *why = in.path() + ": end of file during a free-format read";
            return ReadStatus::Eof;
        case plat::LineResult::Error:
            if (why) *why = in.read_error();
            return ReadStatus::Error;
        case plat::LineResult::Ok:
            break;
        }
        const ReadStatus st = p.record(line);
        if (st == ReadStatus::Error) {
            if (why) *why = line_problem(in.path(), in.line_number(), p.problem());
            return st;
        }
    } while (!p.done());
    return ReadStatus::Ok;
}

}  // namespace textio
