/*
 * Compiles a record layout into a flat list of edits once, then runs that list to write values as
 * text lines or to read fixed-column fields. Parser expands every repeat count and group, notes
 * where the last top-level group begins so that output can take the layout up again there, and
 * throws invalid_argument on bad text. Layout::format walks the edits with a running position,
 * pending blanks and scale factor, starting a new record at each slash and each reversion;
 * read_fixed walks them over one line, counting columns. joined, write and say turn the Records
 * into text, keeping a final dollar record open.
 */
#include "textio/layout.hpp"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "platform/console.hpp"
#include "platform/textfile.hpp"
#include "textio/fields.hpp"
#include "textio/numtext.hpp"

namespace textio {

// One edit of a layout after expansion of every repeat count.
struct Op {
    // I, F, E (D too) and A are fields; X skips, P sets the scale factor, Lit is quoted text,
    // Slash ends a record, Dollar leaves the last one open, and Colon stops output once values run
    // out.
    enum class Type { I, F, E, A, X, P, Lit, Slash, Dollar, Colon };
    Type type = Type::X;
    int w = -1;  // width (-1: A without width)
    int d = 0;
    int e = 0;   // exponent digits of Ew.dEe
    int n = 0;   // blanks of nX, factor of kP
    std::string text;
    bool is_data() const { return type == Type::I || type == Type::F || type == Type::E || type == Type::A; }
};

struct Layout::Node {
    std::vector<Op> ops;
    std::size_t revert = 0;  // where the layout is taken up again when values remain
    bool has_data = false;
    bool revert_has_data = false;  // a data edit lies between revert and the end
};

namespace {

// A cap on the expanded edits, so a layout such as 1000(1000(I1)) is refused instead of growing a
// million edits.
constexpr std::size_t kMaxOps = 100000;

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // The outer parentheses are required, and anything but blanks after the closing one is an
    // error.
    Layout::Node parse() {
        Layout::Node node;
        skip_blanks();
        expect('(');
        list(node.ops, true, node.revert);
        expect(')');
        skip_blanks();
        if (i_ != s_.size()) fail("text after the closing parenthesis");
        // One pass after expansion notes whether any data edit exists and whether one lies at or
        // after revert, which format checks before taking the layout up again.
        for (std::size_t k = 0; k < node.ops.size(); ++k) {
            node.has_data = node.has_data || node.ops[k].is_data();
            if (k >= node.revert) node.revert_has_data = node.revert_has_data || node.ops[k].is_data();
        }
        return node;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("record layout \"" + std::string(s_) + "\": " + why);
    }
    void skip_blanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    char peek() {
        skip_blanks();
        // peek skips blanks and upper-cases, so edits may be written in either case: i5 is I5.
        return i_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_]))) : '\0';
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++i_;
    }
    bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    // A number fails once it passes 1,000,000, which keeps the cast to int and the repeat counts
    // bounded.
    int number() {
        if (!digit_next()) fail("expected a number");
        long long v = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > 1000000) fail("number too large");
        }
        return static_cast<int>(v);
    }
    void add(std::vector<Op>& out, const std::vector<Op>& part, int times) {
        for (int t = 0; t < times; ++t) {
            // Checked before each copy, so a large repeat fails as soon as the total would pass
            // kMaxOps.
            if (out.size() + part.size() > kMaxOps) fail("too many edits");
            out.insert(out.end(), part.begin(), part.end());
        }
    }

    // Edits up to the closing parenthesis of this level.
    void list(std::vector<Op>& out, bool top, std::size_t& revert) {
        for (;;) {
            const char c = peek();
            if (c == ')' || c == '\0') return;
            if (c == ',') {
                ++i_;
                continue;
            }
            bool negative = false;
            if (c == '-' || c == '+') {
                // A sign may only come before a number followed by P.
                negative = c == '-';
                ++i_;
                if (!digit_next()) fail("sign without a number");
            }
            const bool counted = digit_next();
            const int count = counted ? number() : 1;
            const char k = peek();
            if (negative && k != 'P') fail("a sign belongs to a scale factor only");
            if (k == 'P') {
                ++i_;
                Op op;
                op.type = Op::Type::P;
                // The number before P is the factor, not a repeat: 2P sets k = 2, -2P sets -2, a
                // bare P sets 0.
                op.n = negative ? -count : (counted ? count : 0);
                out.push_back(op);
                continue;
            }
            if (k == '(') {
                ++i_;
                std::vector<Op> inner;
                std::size_t unused = 0;
                list(inner, false, unused);
                expect(')');
                // Each top-level group moves revert to where its copies begin, so reversion starts
                // at the last such group; nested lists get a local slot that is discarded, and
                // with no top-level group revert stays 0, the whole layout.
                if (top) revert = out.size();
                add(out, inner, count);
                continue;
            }
            Op op;
            op.type = Op::Type::X;
            // Steps past the edit letter; each case reads what follows it.
            ++i_;
            switch (k) {
            case 'X':
                op.type = Op::Type::X;
                // nX keeps its count as blanks in one edit, so 3X adds a single edit of three
                // blanks.
                op.n = count;
                add(out, {op}, 1);
                continue;
            case '/':
                op.type = Op::Type::Slash;
                break;
            case '$':
                op.type = Op::Type::Dollar;
                break;
            case ':':
                op.type = Op::Type::Colon;
                break;
            case '\'':
            case '"': {
                // The opening quote also closes the text, and a doubled quote inside stands for
                // one: 'It''s' gives It's.
                const char q = s_[i_ - 1];
                op.type = Op::Type::Lit;
                for (;;) {
                    if (i_ >= s_.size()) fail("unclosed text");
                    if (s_[i_] == q) {
                        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                            op.text += q;
                            i_ += 2;
                            continue;
                        }
                        ++i_;
                        break;
                    }
                    op.text += s_[i_++];
                }
                break;
            }
            case 'A':
                op.type = Op::Type::A;
                // A without a width stores -1, the text as it stands.
                op.w = digit_next() ? number() : -1;
                break;
            case 'I':
                op.type = Op::Type::I;
                op.w = number();
                break;
            case 'F':
            case 'E':
            case 'D':
                // D is taken as E; only E and D accept an Ee exponent width, as in E12.4E3.
                op.type = k == 'F' ? Op::Type::F : Op::Type::E;
                op.w = number();
                expect('.');
                op.d = number();
                if (k != 'F' && peek() == 'E') {
                    ++i_;
                    op.e = number();
                }
                break;
            default:
                fail(std::string("unknown edit '") + k + "'");
            }
            // Quoted text, slash, dollar and colon repeat count times like fields do: 2/ gives two
            // slashes.
            add(out, {op}, count);
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

std::string number_field(const Op& op, const Item& it, int k) {
    if (it.kind == Item::Kind::Text) return std::string(static_cast<std::size_t>(op.w > 0 ? op.w : 1), '*');
    const double v = it.kind == Item::Kind::Int ? static_cast<double>(it.i) : it.d;
    switch (op.type) {
    case Op::Type::I:
        if (it.kind == Item::Kind::Int) return fmt_I(it.i, op.w);
        return std::string(static_cast<std::size_t>(op.w > 0 ? op.w : 1), '*');
    case Op::Type::F:
        return fmt_F(v, op.w, op.d, k);
    default:
        return fmt_E(v, op.w, op.d, k, op.e);
    }
}

}  // namespace

// The layout is parsed once, at construction; copies share the same const Node through shared_ptr.
Layout::Layout(std::string_view text) : root_(std::make_shared<const Node>(Parser(text).parse())) {}
Layout::~Layout() = default;
Layout::Layout(const Layout&) = default;
Layout& Layout::operator=(const Layout&) = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

Records Layout::format(std::span<const Item> items) const {
    const Node& node = *root_;
    Records r;
    std::string cur;
    std::size_t pending = 0;  // blanks of nX not yet written
    bool dollar = false;
    int k = 0;
    std::size_t ii = 0;
    std::size_t pos = 0;
    // Pending X blanks are written just before the next output, so nX at the end of a record adds
    // nothing: (I2,3X) gives two characters.
    auto emit = [&](const std::string& s) {
        cur.append(pending, ' ');
        pending = 0;
        cur += s;
    };
    // Starting a record also clears any dollar seen before, so only a dollar in the final record
    // leaves it open.
    auto new_record = [&] {
        r.lines.push_back(cur);
        cur.clear();
        pending = 0;
        dollar = false;
    };
    for (;;) {
        if (pos == node.ops.size()) {
            if (ii >= items.size()) break;
            // Values remain but the part of the layout that would be taken up
            // again has no field for them: taking it up would never end.
            if (!node.revert_has_data)
                throw std::invalid_argument("record layout has no field for the remaining values");
            // A new record begins before the layout is taken up again: (I3) with three values
            // gives three lines.
            new_record();
            pos = node.revert;
            continue;
        }
        const Op& op = node.ops[pos];
        if (op.is_data()) {
            // Output stops at the first field with no value left, so a literal before that field
            // is still written: ('a=',I3,' b=',I3) with the value 5 writes "a=  5 b=".
            if (ii >= items.size()) break;
            const Item& it = items[ii++];
            if (op.type == Op::Type::A)
                emit(it.kind == Item::Kind::Text ? fmt_A(it.s, op.w)
                                                 : std::string(static_cast<std::size_t>(op.w > 0 ? op.w : 1), '*'));
            else
                emit(number_field(op, it, k));
        } else {
            switch (op.type) {
            case Op::Type::X:
                pending += static_cast<std::size_t>(op.n);
                break;
            case Op::Type::P:
                // The scale factor holds for every later F and E field, across records, until the
                // next P.
                k = op.n;
                break;
            case Op::Type::Lit:
                emit(op.text);
                break;
            case Op::Type::Slash:
                new_record();
                break;
            case Op::Type::Dollar:
                dollar = true;
                break;
            default:
                break;
            }
            // A colon ends output right there once the values have run out, so nothing after it is
            // written.
            if (op.type == Op::Type::Colon && ii >= items.size()) break;
        }
        ++pos;
    }
    // The record being built is always kept, even when empty, so a layout with no values still
    // gives at least one line.
    r.lines.push_back(cur);
    r.open_end = dollar;
    return r;
}

// Reads a single line without reversion: it walks the edits in step with the elements of the
// targets, moves col past X blanks and literal lengths, and gives Eof when a slash or the end of
// the layout comes before the targets are full.
ReadStatus Layout::read_fixed(std::string_view line, std::initializer_list<Target> targets) const {
    const Node& node = *root_;
    std::size_t col = 0;
    int k = 0;
    std::size_t pos = 0;
    auto field = [&](int w) {
        std::string f;
        for (int c = 0; c < w; ++c) {
            const std::size_t at = col + static_cast<std::size_t>(c);
            // Columns past the end of the line read as blanks, so a short line gives blank fields,
            // which read as zero.
            f += at < line.size() ? line[at] : ' ';
        }
        col += static_cast<std::size_t>(w);
        return f;
    };
    for (const Target& t : targets) {
        for (std::size_t e = 0; e < t.count(); ++e) {
            // Find the next data edit.
            for (;;) {
                if (pos == node.ops.size()) return ReadStatus::Eof;  // would need another record
                const Op& op = node.ops[pos];
                if (op.is_data()) break;
                if (op.type == Op::Type::X) col += static_cast<std::size_t>(op.n);
                else if (op.type == Op::Type::P) k = op.n;
                else if (op.type == Op::Type::Lit) col += op.text.size();
                else if (op.type == Op::Type::Slash) return ReadStatus::Eof;
                ++pos;
            }
            const Op& op = node.ops[pos++];
            // An A field, or a field without a positive width, cannot be read here and gives
            // Error.
            if (op.type == Op::Type::A || op.w <= 0) return ReadStatus::Error;
            const std::string f = field(op.w);
            std::string text;
            const bool ok = op.type == Op::Type::I ? fixed_int_text(f, text) : fixed_real_text(f, op.d, k, text);
            if (!ok || !t.store(e, text)) return ReadStatus::Error;
        }
    }
    return ReadStatus::Ok;
}

Records format(std::string_view layout, std::initializer_list<Item> items) { return Layout(layout).format(items); }

// Every record ends in a newline except the last record of an open-ended set.
std::string joined(const Records& r) {
    std::string s;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        s += r.lines[i];
        if (i + 1 < r.lines.size() || !r.open_end) s += '\n';
    }
    return s;
}

// Each write's failure is left in the writer's state and checked once, at the end.
bool write(plat::TextWriter& w, const Records& r) {
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (i + 1 == r.lines.size() && r.open_end)
            w.write(r.lines[i]);
        else
            w.write_line(r.lines[i]);
    }
    return w.ok();
}

void say(const Records& r) {
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (i + 1 == r.lines.size() && r.open_end)
            plat::prompt(r.lines[i]);
        else
            plat::say(r.lines[i]);
    }
}

}  // namespace textio
