/*
 * Formats IP data file rows through textio layouts and writes them through a plat::TextWriter.
 * Each writer builds a ten-value layout once and reuses it. A row of more than ten values gets a
 * wider layout built for that row alone, and ipdata_row builds a layout on every call.
 */
#include "survey/ipdatafile.hpp"

#include <vector>

namespace survey {

std::string ipdata_row_layout(const IpDataEdition& ed, std::size_t nvalues) {
    // The value group repeats at least ten times: OBSMERGE_EDITION with 12 values gives
    // "(5F10.1,F10.0,F6.1,12(1X,E14.5))".
    const std::size_t k = nvalues > 10 ? nvalues : 10;
    return "(5F10.1,F10.0,F6." + std::to_string(ed.level_decimals) + "," + std::to_string(k) + "(1X,E" +
           std::to_string(ed.value_width) + ".5))";
}

namespace {

std::vector<textio::Item> row_items(float c1, float c2, float p1, float p2, float pltpt, float depth,
                                    float level, std::span<const float> values) {
    // The item order follows the layout: c1, c2, p1, p2 and pltpt take the five F10.1 fields,
    // depth takes F10.0 and level takes F6.d.
    std::vector<textio::Item> items{c1, c2, p1, p2, pltpt, depth, level};
    items.reserve(items.size() + values.size());
    for (float v : values) items.emplace_back(v);
    return items;
}

// A row is always one record: the layout's group repeats at least as often as
// there are values.
std::string one_line(const textio::Records& r) { return r.lines.empty() ? std::string() : r.lines.front(); }

}  // namespace

std::string ipdata_row(const IpDataEdition& ed, float c1, float c2, float p1, float p2, float pltpt,
                       float depth, float level, std::span<const float> values) {
    const textio::Layout layout(ipdata_row_layout(ed, values.size()));
    const auto items = row_items(c1, c2, p1, p2, pltpt, depth, level, values);
    return one_line(layout.format(std::span<const textio::Item>(items)));
}

IpDataFile::IpDataFile(IpDataEdition ed) : ed_(ed), layout_(ipdata_row_layout(ed)) {}

bool IpDataFile::open(const std::string& path) { return out_.open(path, plat::TextWriter::Mode::Truncate); }

void IpDataFile::write_header(std::string_view header) { out_.write_line(header); }

void IpDataFile::write_row(float c1, float c2, float p1, float p2, float pltpt, float depth, float level,
                           std::span<const float> values) {
    const auto items = row_items(c1, c2, p1, p2, pltpt, depth, level, values);
    const std::span<const textio::Item> all(items);
    if (values.size() <= 10) {
        out_.write_line(one_line(layout_.format(all)));
    } else {
        out_.write_line(one_line(textio::Layout(ipdata_row_layout(ed_, values.size())).format(all)));
    }
}

bool IpDataFile::close() {
    // A writer that is not open is not closed again; its ok state is the result.
    if (!out_.is_open()) return out_.ok();
    return out_.close();
}

}  // namespace survey
