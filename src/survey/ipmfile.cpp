/*
 * Reads IPM model files and summarises their stations. The layout travels by reference through
 * ipm_decode and read_ipm_model, so the first data line fixes it for the rest of the file and for
 * any later file read with the same variable. read_ipm_model turns each decode result into a
 * one-line failure that names the line. It stores each row with its line number and column 16.
 * ipm_survey then walks the rows once for the stations, window, spacing and value ranges.
 */
#include "survey/ipmfile.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/blanks.hpp"
#include "platform/textfile.hpp"
#include "textio/freeformat.hpp"

namespace survey {

bool ipm_is_header(std::string_view line) {
    if (plat::is_blank(line)) return true;
    const char c = line.front();
    if (c == '!' || c == '"' || c == '\\') return true;
    // Case matters: "stn" alone does not make a header.
    return line.find("STN") != std::string_view::npos || line.find("Stn") != std::string_view::npos ||
           line.find("Station") != std::string_view::npos;
}

namespace {

IpmReadResult as_result(textio::ReadStatus st) {
    switch (st) {
    case textio::ReadStatus::Ok: return IpmReadResult::Ok;
    case textio::ReadStatus::Eof: return IpmReadResult::ShortLine;
    case textio::ReadStatus::Error: break;
    }
    return IpmReadResult::ReadError;
}

// The number of values a line holds: its fields between blanks, tabs and
// commas, up to a "/" that ends the values.
std::size_t value_count(std::string_view line) {
    // A field starts where a non-separator follows a separator or the line start, so a run of
    // separators counts as one gap: "1, 2,,3 / 4" holds 3 values. With no "/", the whole line is
    // counted.
    std::size_t n = 0;
    bool in_field = false;
    for (char c : line.substr(0, line.find('/'))) {
        const bool apart = c == ' ' || c == '\t' || c == ',';
        if (!apart && !in_field) ++n;
        in_field = !apart;
    }
    return n;
}

}  // namespace

IpmReadResult ipm_decode(std::string_view line, IpmLayout& layout, IpmRow& row, std::string* why) {
    // Values go to work arrays first, so that a read that fails part way
    // leaves the row as it was.
    std::array<float, 14> v14{};
    std::array<float, 12> v12{};
    // read14 takes its own reason, so a caller can inspect it before passing it to WHY; read12
    // writes to WHY directly.
    const auto read14 = [&](std::string* reason) { return textio::read_free(line, {std::span<float>(v14)}, reason); };
    const auto read12 = [&] { return textio::read_free(line, {std::span<float>(v12)}, why); };
    const auto store14 = [&] {
        for (int c = 1; c <= 14; ++c) row(c) = v14[static_cast<std::size_t>(c - 1)];
    };
    const auto store12 = [&] {
        // Twelve values fill columns 1 to 4 and 7 to 14 (v12 index c-3); columns 5 and 6 keep what
        // they held.
        for (int c = 1; c <= 4; ++c) row(c) = v12[static_cast<std::size_t>(c - 1)];
        for (int c = 7; c <= 14; ++c) row(c) = v12[static_cast<std::size_t>(c - 3)];
    };

    switch (layout) {
    case IpmLayout::Undecided: {
        std::string reason;
        const textio::ReadStatus st = read14(&reason);
        if (st == textio::ReadStatus::Ok) {
            layout = IpmLayout::Values14;
            store14();
            return IpmReadResult::Ok;
        }
        // A first line of fewer than fourteen values is ShortLine here, even when it holds twelve
        // numbers, and the layout stays Undecided.
        if (st == textio::ReadStatus::Eof) return IpmReadResult::ShortLine;
        // An empty value is refused, never read as a line of the other
        // layout with its values shifted.
        if (reason.find(textio::EMPTY_VALUE) != std::string::npos) {
            if (why) *why = reason;
            return IpmReadResult::ReadError;
        }
        const textio::ReadStatus st12 = read12();
        if (st12 != textio::ReadStatus::Ok) return as_result(st12);
        layout = IpmLayout::Values12;
        store12();
        return IpmReadResult::Ok;
    }
    case IpmLayout::Values14: {
        std::string reason;
        // Take "1 2 ... 12 x": it holds 13 values, and the x fails the 14-value read, but twelve
        // numbers read, so the result is OtherLayout. A line of 14 values with a non-number is a
        // ReadError. A line of exactly 12 numbers runs out and is ShortLine.
        const IpmReadResult r = as_result(read14(&reason));
        if (r == IpmReadResult::Ok) {
            store14();
            return r;
        }
        // Twelve numbers and fewer than fourteen values: a line of the other
        // layout. A line of fourteen values or more holds a value that is
        // not a number.
        if (r == IpmReadResult::ReadError && reason.find(textio::EMPTY_VALUE) == std::string::npos &&
            textio::read_free(line, {std::span<float>(v12)}) == textio::ReadStatus::Ok && value_count(line) < 14)
            return IpmReadResult::OtherLayout;
        if (why) *why = reason;
        return r;
    }
    case IpmLayout::Values12: {
        const IpmReadResult r = as_result(read12());
        if (r != IpmReadResult::Ok) return r;
        // Fourteen numbers: a line of the other layout.
        if (read14(nullptr) == textio::ReadStatus::Ok) return IpmReadResult::OtherLayout;
        store12();
        return IpmReadResult::Ok;
    }
    }
    // Reached only for a layout value outside the three enumerators.
    return IpmReadResult::ReadError;
}

float ipm_log_resistivity(float res) { return res > 0.0f ? std::log10(res) : IPM_NO_LOG; }

plat::Failed read_ipm_model(const std::string& path, IpmLayout& layout, IpmModel& model, bool* read_failed) {
    // The model is cleared but LAYOUT is not, so a layout set by an earlier file stays in force.
    model = IpmModel{};
    if (read_failed) *read_failed = false;
    plat::TextReader in;
    if (!in.open(path)) return plat::runtime("cannot open " + path);
    const auto where = [&] { return "line " + std::to_string(in.line_number()) + " of " + path; };
    std::string line;
    for (;;) {
        const plat::LineResult lr = in.read_line(line);
        if (lr == plat::LineResult::Eof) break;
        if (lr == plat::LineResult::Error) {
            if (read_failed) *read_failed = true;
            return plat::runtime(in.read_error());
        }
        if (ipm_is_header(line)) {
            model.headers.push_back(line);
            continue;
        }
        const IpmLayout before = layout;
        // The name comes from the layout before decoding. Undecided is named 14-value because the
        // first line is tried that way first.
        const char* layout_name = before == IpmLayout::Values12 ? "12-value" : "14-value";
        IpmRow row;
        std::string why;
        const IpmReadResult r = ipm_decode(line, layout, row, &why);
        if (r == IpmReadResult::ShortLine)
            return plat::runtime(where() + " holds fewer values than the " + layout_name + " layout needs");
        if (r == IpmReadResult::OtherLayout)
            return plat::error({where() + " does not fit the " + layout_name + " layout of the first data line"});
        if (r == IpmReadResult::ReadError) {
            if (why.find(textio::EMPTY_VALUE) != std::string::npos) return plat::error({where() + " holds an " + why});
            return plat::error({where() + " holds a value that is not a number"});
        }
        // Each row starts from zeros, so column 15 stays 0, and so do columns 5 and 6 in the
        // 12-value layout.
        row(16) = ipm_log_resistivity(row(11));
        model.rows.push_back(row);
        model.row_lines.push_back(in.line_number());
    }
    // Only a complete read records the layout in MODEL. After a failure, the first data line may
    // already have set the caller's LAYOUT while model.layout stays Undecided.
    model.layout = layout;
    return std::nullopt;
}

IpmSurvey ipm_survey(const std::vector<IpmRow>& rows) {
    IpmSurvey s;
    if (rows.empty()) return s;
    const IpmRow& first = rows.front();
    s.XMIN = s.XMAX = first(1);
    s.ZMIN = s.ZMAX = s.top_low = s.top_high = first(4);
    s.stations.push_back({first(1), first(2), first(3), first(4)});
    // The value ranges take every row as read, missing markers included.
    for (int c = 0; c < 4; ++c) s.vmin[static_cast<std::size_t>(c)] = s.vmax[static_cast<std::size_t>(c)] = first(11 + c);

    for (std::size_t k = 1; k < rows.size(); ++k) {
        const IpmRow& r = rows[k];
        for (int c = 0; c < 4; ++c) {
            const std::size_t i = static_cast<std::size_t>(c);
            s.vmin[i] = std::min(s.vmin[i], r(11 + c));
            s.vmax[i] = std::max(s.vmax[i], r(11 + c));
        }
        // ZMIN and ZMAX take every row; top_low and top_high take only each station's first row.
        s.ZMIN = std::min(s.ZMIN, r(4));
        s.ZMAX = std::max(s.ZMAX, r(4));
        // Only the last station is compared. Column 1 values of 0, 0, 10, 10, 25 give stations 0,
        // 10 and 25 with spacing 10, and a later return to 0 would open a fourth station.
        const float d = std::fabs(r(1) - s.stations.back().stn);
        if (d == 0.0f) continue;
        s.XMIN = std::min(s.XMIN, r(1));
        s.XMAX = std::max(s.XMAX, r(1));
        s.spacing = std::min(s.spacing, d);
        s.stations.push_back({r(1), r(2), r(3), r(4)});
        s.top_low = std::min(s.top_low, r(4));
        s.top_high = std::max(s.top_high, r(4));
    }
    return s;
}

}  // namespace survey
