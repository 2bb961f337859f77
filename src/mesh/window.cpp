/*
 * Picks the part of a mesh to output and its cell sizes, then shapes it for output. choose_window
 * fills a Window with default node limits, ranges and cell sizes, taken as defaults or asked
 * through a Dialogue. The node limits come from the -P counts that parse_padding reads, or from
 * passing over padding cells. snap_window then rounds both ranges to whole cells and moves XMAX
 * and ZMAX, so walk_cells and square_frame called after it see the snapped ends. Failures come
 * back as a plat::Failed holding a free-format message line.
 */
#include "mesh/window.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "minc/gridcall.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "survey/pseudoframe.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"
#include "textio/textfields.hpp"

namespace mesh {

namespace {

// The messages, as free-format lines.
const std::string RANGE_INVALID = textio::free_line({" range selected is invalid"});
const std::string LIMITS_UNREADABLE = textio::free_line({" error decoding limits "});
const std::string CELL_UNREADABLE = textio::free_line({" error decoding cell size "});

// Largest number of cells across a window.
constexpr float MAX_CELLS = 1.0e9f;

// Renders the items through a Fortran-style layout such as (A,F10.2,A) and joins the resulting
// pieces into one string.
std::string fmt(std::string_view layout, std::initializer_list<textio::Item> items) {
    return textio::joined(textio::format(layout, items));
}


// A range question: the two defaults, or the first two numbers of the answer.
plat::Failed ask_range(const Dialogue& io, const std::string& what, float lo, float hi, float& a, float& b) {
    // An empty line comes before each range question, but not before the cell-size ones.
    io.say(textio::FreeLine().str());
    std::string q = fmt("(A,F10.2,A,F10.2,A,$)", {" enter desired " + what + " range [", lo, ",", hi, "] : "});
    const std::string ans = io.ask(q);
    // A blank or tab-only answer takes both defaults unchanged; this includes the empty line given
    // at end of input.
    if (plat::is_blank(ans, plat::BLANK_TAB)) {
        a = lo;
        b = hi;
        return std::nullopt;
    }
    std::array<float, 2> v{};
    int nval = 2, ierr = 0;
    // DCRARR is handed room for two values, and an ierr below 1 is taken as undecodable. No order
    // or bounds check happens here; the caller applies range_valid.
    DCRARR(ans, v, nval, ierr);
    if (ierr < 1) return plat::error({LIMITS_UNREADABLE});
    a = v[0];
    b = v[1];
    return std::nullopt;
}

// A cell-size question: the default or the first number of the answer.
plat::Failed ask_cell(const Dialogue& io, const std::string& what, float def, float& cell) {
    const std::string q = fmt("(A,F10.2,A,$)", {" enter desired " + what + " cell size [", def, "] : "});
    const std::string ans = io.ask(q);
    if (plat::is_blank(ans, plat::BLANK_TAB)) {
        cell = def;
        return std::nullopt;
    }
    std::array<float, 1> v{};
    int nval = 1, ierr = 0;
    DCRARR(ans, v, nval, ierr);
    if (ierr < 1) return plat::error({CELL_UNREADABLE});
    cell = v[0];
    return std::nullopt;
}

// A range reaching beyond the mesh on one side is accepted.
bool range_valid(float lo, float hi, float first, float last) { return lo < hi && lo <= last && hi >= first; }

// Counts whole cells from lo to hi, rounding to nearest, and moves hi onto the last one. With lo
// 0, hi 103 and cell 10, q is 10.3, n is 10 and hi becomes 100. With hi 105, q is 10.5, n is 11
// and hi becomes 110, past the asked end.
plat::Failed whole_cells(float lo, float& hi, float cell, int& n) {
    const float q = (hi - lo) / cell;
    // A zero cell gives an infinite or NaN quotient. The negated comparison also rejects NaN, and
    // all such values are refused before the conversion to int.
    if (!std::isfinite(q) || !(q < MAX_CELLS)) return plat::error({RANGE_INVALID});
    n = static_cast<int>(std::lround(q));
    // A range under half a cell rounds to 0, and a reversed range gives a negative count; both are
    // refused.
    if (n < 1) return plat::error({RANGE_INVALID});
    hi = lo + static_cast<float>(n) * cell;
    return std::nullopt;
}

// The words of a padding field: its text between blanks (spaces and tabs).
std::vector<std::string_view> words_of(std::string_view field) {
    std::vector<std::string_view> words;
    std::size_t at = field.find_first_not_of(" \t");
    while (at != std::string_view::npos) {
        const std::size_t end = field.find_first_of(" \t", at);
        // Without a following blank, the word runs to the end of the field. " 3  x" gives the
        // words 3 and x, and an empty or blank field gives none.
        words.push_back(field.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? end : field.find_first_not_of(" \t", end);
    }
    return words;
}

// Whether a word is written as a whole number: a sign, then digits only,
// however many.
bool written_whole(std::string_view word) {
    // A lone sign leaves nothing behind, so "-" and "+" are not whole, while "+007" is.
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// The count a whole word gives; false when it lies beyond the range of an int.
bool count_of(std::string_view word, int& count) {
    // Only words accepted by written_whole reach here, so the word is not empty and every
    // character after the sign is a digit.
    const bool negative = word.front() == '-';
    if (word.front() == '+' || negative) word.remove_prefix(1);
    // A negative count may reach 2147483648, because -2147483648 still fits an int.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long v = 0;
    for (char c : word) {
        v = v * 10 + (c - '0');
        // The check runs after each digit, so v never exceeds the limit before the next multiply
        // and the long long cannot overflow, however many digits follow.
        if (v > limit) return false;
    }
    count = static_cast<int>(negative ? -v : v);
    return true;
}

}  // namespace

bool parse_padding(std::string_view arg, Pads& p, std::string& why) {
    // An argument of two characters or fewer leaves nothing, which splits into one empty field and
    // fails the three-field test.
    const std::string_view rest = arg.size() > 2 ? arg.substr(2) : std::string_view();
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t comma = rest.find(',', from);
        // Splits at every comma and keeps empty pieces: "-P2,,4" gives 2, an empty field and 4.
        fields.push_back(rest.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    const std::string named = "the padding argument \"" + std::string(arg) + "\" ";
    if (fields.size() < 3) {
        why = named + "needs three counts separated by commas";
        return false;
    }
    const char* const range = " (a count lies between -2147483648 and 2147483647)";
    // The fields from the left, each word of a field in turn: each of the
    // three fields holds one whole number within the range, and nothing
    // else; the first word that breaks this says why.
    Pads q;
    // Fields 0, 1 and 2 write L, R and B of a scratch Pads, so p changes only after every check
    // passes.
    int* const counts[] = {&q.L, &q.R, &q.B};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // A fourth field is reported only once the first three have passed, so an earlier bad
        // count is the one named.
        if (k == 3) {
            why = named + "holds more than three counts";
            return false;
        }
        const std::vector<std::string_view> words = words_of(fields[k]);
        if (words.empty()) {
            why = named + "holds a count that is not an integer";
            return false;
        }
        for (std::size_t w = 0; w < words.size(); ++w) {
            // The word is tested as a number before the words are counted. So "3 x" is reported as
            // not an integer, and "3 4" as more than three counts.
            if (!written_whole(words[w])) {
                why = named + "holds a count that is not an integer";
                return false;
            }
            if (w > 0) {
                why = named + "holds more than three counts";
                return false;
            }
            if (!count_of(words[w], *counts[k])) {
                // A negative count that is too large is called out of range, a positive one too
                // large; -P1,2,3000000000 names a count too large.
                why = named + "holds a count that is " + (words[w].front() == '-' ? "out of range" : "too large") +
                      range;
                return false;
            }
        }
    }
    p = q;
    return true;
}

Dialogue console() {
    Dialogue d;
    d.say = [](const std::string& s) { plat::say(s); };
    d.ask = [](const std::string& q) { return plat::ask(q); };
    return d;
}

plat::Failed choose_window(const Mesh& m, const Pads& pads, bool dialogue, const WindowSettings& s, Window& w,
                     const Dialogue& io) {
    const int nxn = m.NXN(), nzn = m.NZN();
    // Width of the x cell that starts at node k, with 1-based node numbers.
    auto width_x = [&](int k) { return m.xn(k + 1) - m.xn(k); };

    // 1. Default x window.
    // Node numbers from the counts in 64 bits: any count up to the largest
    // integer that leaves no cell is refused as the window's range.
    if (pads.L >= 0 && pads.R >= 0) {
        // With 41 x nodes and -P5,5,0, IXL is 6 and IXR is 36, leaving 30 core cells.
        const long long ixl = static_cast<long long>(pads.L) + 1;
        const long long ixr = static_cast<long long>(nxn) - pads.R;
        if (ixl >= ixr) return plat::error({RANGE_INVALID});
        w.IXL = static_cast<int>(ixl);
        w.IXR = static_cast<int>(ixr);
    } else {
        // Moves right past each leading cell at least WPAD wide, so an x cell exactly WPAD wide
        // counts as padding, unlike in depth. Reaching nxn means every cell was padding.
        w.IXL = 1;
        while (w.IXL < nxn && width_x(w.IXL) >= m.WPAD) ++w.IXL;
        if (w.IXL == nxn) return plat::error({textio::free_line({" error decoding x limits "})});
        w.IXR = nxn;
        while (w.IXR > 1 && width_x(w.IXR - 1) >= m.WPAD) --w.IXR;
        if (w.IXR == 1) return plat::error({textio::free_line({" error decoding x limits "})});
    }

    // 2, 3. x range.
    if (dialogue) {
        // The dialogue offers the node positions of the default window, and an answer may replace
        // them with any two numbers.
        if (plat::Failed r = ask_range(io, "x", m.xn(w.IXL), m.xn(w.IXR), w.XMIN, w.XMAX)) return r;
    } else {
        w.XMIN = m.xn(w.IXL);
        w.XMAX = m.xn(w.IXR);
    }
    // Refused unless lo is below hi and the range overlaps the mesh between its first and last x
    // nodes.
    if (!range_valid(w.XMIN, w.XMAX, m.xn(1), m.xn(nxn))) return plat::error({RANGE_INVALID});

    // 4. x cell size.
    const float dx_default = m.XCMIN / 10.0f;
    if (dialogue) {
        if (plat::Failed r = ask_cell(io, "x", dx_default, w.DX)) return r;
    } else {
        // Without the dialogue, the default is raised to the settings' floor. With XCMIN 20, the
        // default 2 becomes 5 for meshslice and stays 2 for meshexport.
        w.DX = std::max(dx_default, s.command_line_cell_floor);
    }
    // The negated test also refuses NaN, as well as a zero or negative answer typed in the
    // dialogue.
    if (!(w.DX > 0.0f)) return plat::error({CELL_UNREADABLE});

    // 5. Default bottom: a depth cell exactly WPAD thick is core.
    if (pads.B >= 0) {
        // With 30 depth nodes and B 4, IZB is 26; a B of nzn - 1 or more leaves no depth cell.
        const long long izb = static_cast<long long>(nzn) - pads.B;
        if (izb <= 1) return plat::error({RANGE_INVALID});
        w.IZB = static_cast<int>(izb);
    } else {
        // Moves up past each bottom cell thicker than WPAD; reaching node 1 means no core depth
        // cell remains.
        w.IZB = nzn;
        while (w.IZB > 1 && m.zn(w.IZB) - m.zn(w.IZB - 1) > m.WPAD) --w.IZB;
        if (w.IZB == 1) return plat::error({textio::free_line({" error decoding z limits "})});
    }

    // 6, 7. Depth range.
    if (dialogue) {
        if (plat::Failed r = ask_range(io, "z", m.zn(1), m.zn(w.IZB), w.ZMIN, w.ZMAX)) return r;
    } else {
        w.ZMIN = m.zn(1);
        w.ZMAX = m.zn(w.IZB);
    }
    if (!range_valid(w.ZMIN, w.ZMAX, m.zn(1), m.zn(nzn))) return plat::error({RANGE_INVALID});

    // 8. Depth cell size.
    if (dialogue) {
        // The offered depth cell is half the first entry of depth_widths.
        const float dz_default = m.depth_widths.front() * 0.5f;
        if (plat::Failed r = ask_cell(io, "z", dz_default, w.DZ)) return r;
    } else {
        // Without the dialogue, the depth cell equals the x cell, so cells stay square.
        w.DZ = w.DX;
    }
    if (!(w.DZ > 0.0f)) return plat::error({CELL_UNREADABLE});
    return std::nullopt;
}

plat::Failed snap_window(Window& w) {
    // x is snapped first; when that fails, ZMAX and NCZ stay as they were.
    if (plat::Failed r = whole_cells(w.XMIN, w.XMAX, w.DX, w.NCX)) return r;
    return whole_cells(w.ZMIN, w.ZMAX, w.DZ, w.NCZ);
}

void walk_cells(const Mesh& m, const Window& w, WalkOrder order,
                const std::function<void(int, int, float, float)>& f) {
    auto visit = [&](int i, int j) {
        // Each cell centre is the midpoint of its bounding nodes. The cells span nodes IXL..IXR
        // and 1..IZB of the default window.
        const float xc = (m.xn(i) + m.xn(i + 1)) / 2.0f;
        const float zc = (m.zn(j) + m.zn(j + 1)) / 2.0f;
        // Bounds are inclusive, so a centre exactly on a window edge is visited. A cell straddling
        // an edge is kept or dropped by its centre alone.
        if (w.ZMIN <= zc && zc <= w.ZMAX && w.XMIN <= xc && xc <= w.XMAX) f(i, j, xc, zc);
    };
    if (order == WalkOrder::Rows) {
        for (int j = 1; j <= w.IZB - 1; ++j)
            for (int i = w.IXL; i <= w.IXR - 1; ++i) visit(i, j);
    } else {
        for (int i = w.IXL; i <= w.IXR - 1; ++i)
            for (int j = 1; j <= w.IZB - 1; ++j) visit(i, j);
    }
}

bool square_frame(const Window& w, float ZTOP, SquareFrame& f) {
    // Only DX is used, for both directions; DZ plays no part in the frame.
    const float d = w.DX;
    // Depths become heights below ZTOP, so the deepest end, ZMAX, gives the bottom ybot.
    const float ybot = ZTOP - w.ZMAX;
    const float ytop = ZTOP - w.ZMIN;
    const float q = ybot / d;
    // Keeps a zero cell or an out-of-range quotient away from the rounding below.
    if (!std::isfinite(q) || std::fabs(q) > MAX_CELLS) return false;
    f.XO = w.XMIN;
    f.D = d;
    // Rounds ybot to a multiple of d, then steps down one cell when that multiple lies above ybot.
    // With ZTOP 0, ZMAX 104 and d 10, ybot is -104 and q is -10.4, so YO is -100 and then -110.
    // With ZMAX 105, q is -10.5, which rounds away from zero to -11, so YO is -110 at once.
    f.YO = static_cast<float>(std::lround(q)) * d;
    if (f.YO > ybot) f.YO -= d;
    const long long nc = survey::node_count(w.XMIN, w.XMAX, d);
    const long long nr = survey::node_count(f.YO, ytop, d);
    // f may already hold the new origin and size when minc_counts_fit rejects the counts.
    if (!minc_counts_fit(nc, nr)) return false;
    f.NC = static_cast<int>(nc);
    f.NR = static_cast<int>(nr);
    return true;
}

}  // namespace mesh
