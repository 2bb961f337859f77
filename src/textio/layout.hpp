// Record layouts: a layout such as "(5F10.1,F10.0,F6.1,10(1X,E14.5))" is
// parsed once and then turns a list of values into records (lines).
//
// Supported: Iw, Fw.d, Ew.d[Ee], A, Aw, nX, kP, 'text' and "text", /, $ and
// repeat counts in front of fields and parenthesised groups; a P directly
// followed by a field is accepted ("1P5E13.5", "1PE12.4").
//
// Output rules:
// - kP stays in force for later F and E fields until another P, also across
//   records of the same call: (1P,E12.4,F8.2) writes 1.3 in the F8.2 as 13.00;
// - a record ends after its last value: positional blanks (nX) that no later
//   text follows are not written, a literal text after the last value is;
// - when values remain at the end of the layout, a new record starts and the
//   layout is taken up again at its last top-level group (with that group's
//   repeat count), or at its start when it has no group;
// - a $ met while writing the last record means that record gets no line end;
// - a value of the wrong kind for its field (text in a number field) fills the
//   field with asterisks; an integer in an F or E field is written as a real.
//
// Input (read_fixed): one line is read through the layout in fixed columns;
// the line is blank padded to the width the layout needs.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/item.hpp"
#include "textio/freeformat.hpp"

namespace plat { class TextWriter; }

namespace textio {

struct Records {
    std::vector<std::string> lines;
    bool open_end = false;  // the last line is written without a line end ($)
};

class Layout {
public:
    // Throws std::invalid_argument for a layout it cannot parse (a fault in
    // the calling code, not in any input).
    explicit Layout(std::string_view text);
    ~Layout();
    Layout(const Layout&);
    Layout& operator=(const Layout&);
    Layout(Layout&&) noexcept;
    Layout& operator=(Layout&&) noexcept;

    // Throws std::invalid_argument when values remain and the part of the
    // layout that would be taken up again holds no field ("(A,2(1X))" with
    // two texts): a fault in the calling code, reported instead of looping.
    Records format(std::span<const Item> items) const;
    Records format(std::initializer_list<Item> items) const {
        return format(std::span<const Item>(items.begin(), items.size()));
    }

    // Fixed-column input of one line into the targets, in layout order.
    // Error for a field that is not a number; Eof when the layout would need
    // a further record.
    ReadStatus read_fixed(std::string_view line, std::initializer_list<Target> targets) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};

// Format through a layout given as text (parsed on every call).
Records format(std::string_view layout, std::initializer_list<Item> items);

// The records as one string: lines joined by "\n", with a final "\n" unless
// the records end open ($).
std::string joined(const Records& r);

// Write the records: each line with the writer's line end, the last one
// without it when the records end open. Returns w.ok().
bool write(plat::TextWriter& w, const Records& r);

// Write the records to standard output; an open last line is flushed as a
// prompt.
void say(const Records& r);

}  // namespace textio
