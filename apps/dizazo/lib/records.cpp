#include "dizazo/lib/records.hpp"

#include "platform/blanks.hpp"
#include "textio/textfields.hpp"

namespace dizazo {

namespace {

// Position of the first character that is neither a blank nor a comma.
std::size_t skip_separators(const std::string& s, std::size_t from) {
    const std::size_t p = s.find_first_not_of(" ,", from);
    return p == std::string::npos ? s.size() : p;
}

void blank_out(std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < s.size(); ++i) s[i] = ' ';
}

void left_justify(std::string& s) {
    int nc = 0;
    TRIM(s, nc);
}

// Numbers one after another with DCREAL, each followed by blanks or commas,
// until OUT holds `limit` of them (0: no limit) or the text ends. The text
// from the start to the end of the last number decoded is then blanked, once
// for all of them, so that a line costs its length whatever the count; the
// separators after that number stay. False when one cannot be decoded: the
// text is blanked alike, so the separators before that one and its own text
// stay.
bool decode_numbers(std::string& s, std::vector<float>& out, std::size_t limit) {
    std::size_t p = skip_separators(s, 0);
    std::size_t decoded = 0;  // just after the last number decoded
    bool ok = true;
    while (p < s.size() && (limit == 0 || out.size() < limit)) {
        float v = 0.0f;
        int ierr = 0;
        DCREAL(std::string_view(s).substr(p), v, ierr);
        if (ierr < 0) {
            ok = false;
            break;
        }
        out.push_back(v);
        decoded = p + static_cast<std::size_t>(ierr) - 1;
        p = skip_separators(s, decoded);
    }
    blank_out(s, 0, decoded);
    return ok;
}

}  // namespace

void remove_letters(std::string& s, std::string_view letters) {
    for (char& c : s)
        if (letters.find(c) != std::string_view::npos) c = ' ';
}

bool is_line_header(const std::string& line) { return line.find("P-L") != std::string::npos; }

bool decode_line_header(std::string& line, float& number) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) blank_out(line, 0, colon + 1);
    for (char letter : {'E', 'N'}) {
        const std::size_t p = line.find(letter);
        if (p != std::string::npos) line[p] = ' ';
    }
    int ierr = 0;
    DCREAL(line, number, ierr);
    return ierr > 0;
}

bool is_pole_dizazo(const std::string& line) { return line.find("Pole-Dizazo") != std::string::npos; }

bool decode_transmitter(std::string& rec, Transmitter& tx) {
    left_justify(rec);
    tx.label = rec.substr(0, rec.find(' '));
    const std::size_t e = rec.find('E'), n = rec.find('N');
    tx.direction = (e == std::string::npos || (n != std::string::npos && e < n)) ? 1 : 2;
    remove_letters(rec, "EN");
    int nval = 4, ierr = 0;
    DCRARR(rec, tx.v, nval, ierr, DcEdition::Early);
    return ierr > 0;
}

StationStatus decode_stations(std::string& rec, std::vector<float>& positions) {
    positions.clear();
    remove_letters(rec, "EWNS");
    float first = 0.0f;
    int ierr = 0;
    DCREAL(rec, first, ierr);
    if (ierr < 0) return StationStatus::FirstNumberError;
    blank_out(rec, 0, static_cast<std::size_t>(ierr) - 1);
    left_justify(rec);
    if (!decode_numbers(rec, positions, MAX_STATIONS)) return StationStatus::DecodeError;
    return positions.size() < 3 ? StationStatus::TooFew : StationStatus::Ok;
}

ReadingStatus decode_reading(std::string& line, Reading& r) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return ReadingStatus::NoIdentifier;
    int number = 0, ierr = 0;
    DCINT(std::string_view(line).substr(0, colon), number, ierr, DcEdition::Early);
    if (ierr <= 0 || number <= 0) return ReadingStatus::NoIdentifier;
    r.number = number;
    blank_out(line, 0, colon + 1);
    left_justify(line);
    int nval = 8;
    DCRARR(line, r.v, nval, ierr, DcEdition::Early);
    return ierr > 0 ? ReadingStatus::Ok : ReadingStatus::DecodeError;
}

ChannelStatus decode_channels(const LineSource& next, const Reading& r, Channels& out) {
    out = Channels{};
    std::string& line = out.line;
    do {
        if (!next(line)) return ChannelStatus::Eof;
    } while (plat::is_blank(line));

    // Tau: the second of two numbers after "|" (or of the whole line).
    std::array<float, 8> store = r.v;
    const std::size_t bar = line.find('|');
    int nval = 2, ierr = 0;
    DCRARR(bar == std::string::npos ? std::string_view(line) : std::string_view(line).substr(bar + 1), store, nval,
           ierr, DcEdition::Early);
    out.tau_read = ierr > 0;
    out.tau = store[1];

    for (;;) {
        const std::size_t b = line.find('|');
        if (b != std::string::npos) blank_out(line, b, line.size());
        // One value past the limit is the last decoded: the list can no
        // longer be valid.
        if (!decode_numbers(line, out.values, static_cast<std::size_t>(MAX_CHANNELS) + 1)) return ChannelStatus::DecodeError;
        if (out.values.size() > static_cast<std::size_t>(MAX_CHANNELS)) return ChannelStatus::TooMany;
        // The next channel line, past blank lines; another line ends the list.
        do {
            if (!next(line)) {
                out.at_end = true;
                line.clear();
                break;
            }
        } while (plat::is_blank(line));
        if (out.at_end || line.compare(0, 3, "   ") != 0) break;
    }
    return out.values.empty() ? ChannelStatus::NoChannels : ChannelStatus::Ok;
}

}  // namespace dizazo
