// Records of an IPR-12 receiver dump as dizazo reads them: the line header,
// the array type, the transmitter and station records of a set-up block, and
// a reading with its channel lines. Each decoder works on the line in place
// (letters removed, decoded text blanked), so that a failure can show the
// line as it was left. The decoders are those of the older generation of the
// text-field routines (DcEdition::Early).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace dizazo {

inline constexpr int MAX_STATIONS = 9;
inline constexpr int MAX_CHANNELS = 32;

// Every occurrence of each of the letters becomes a blank.
void remove_letters(std::string& s, std::string_view letters);

// A line header holds "P-L".
bool is_line_header(const std::string& line);

// The line number of a line header: the text up to its first ":" is
// dropped, the first "E" and first "N" are removed, the first number that
// follows is read. False when it cannot be decoded.
bool decode_line_header(std::string& line, float& number);

// The array-type record names a pole-dizazo array with "Pole-Dizazo".
bool is_pole_dizazo(const std::string& line);

struct Transmitter {
    std::string label;          // first word of the record
    std::array<float, 4> v{};   // V1, V2, V3 (electrodes C1, C2), V4 (current, mA)
    int direction = 1;          // 1: line runs E-W, 2: S-N (before the station check)
};

// The transmitter record: label, direction code, then the letters E and N
// removed and four numbers decoded. False on a decode error.
bool decode_transmitter(std::string& rec, Transmitter& tx);

// FirstNumberError: the number before the stations cannot be decoded;
// DecodeError: a station position cannot.
enum class StationStatus { Ok, FirstNumberError, DecodeError, TooFew };

// The station record: letters E, W, N and S removed, a first number skipped,
// then up to nine station positions (at least three).
StationStatus decode_stations(std::string& rec, std::vector<float>& positions);

struct Reading {
    int number = 0;               // receiver dizazo between stations number and number + 1
    std::array<float, 8> v{};     // VP first, Mx third
};

enum class ReadingStatus { Ok, NoIdentifier, DecodeError };

// A reading line: a positive integer before the first ":", then at least
// eight numbers.
ReadingStatus decode_reading(std::string& line, Reading& r);

// Lines from the dump; false at its end.
using LineSource = std::function<bool(std::string&)>;

enum class ChannelStatus { Ok, Eof, DecodeError, TooMany, NoChannels };

struct Channels {
    std::vector<float> values;  // channel k is window k
    bool tau_read = false;
    float tau = 0.0f;
    std::string line;           // the line that ended the list (or failed)
    bool at_end = false;        // the dump ended after the channel lines
};

// The channel lines of a reading. The first non-blank line holds the first
// channels and, after "|", two numbers of which the second is Tau (the
// whole line is tried for them when it has no "|"); when they cannot be
// read, Tau is the second value of the store they were read into, which
// holds the reading's own numbers. Further channel lines begin with three
// blanks (blank lines between them are skipped); the first other line ends
// the list and is handed back. Eof: the dump ended before any channel line.
// TooMany: a 33rd value was decoded; decoding stops there, and LINE is the
// line left blanked through that value (what follows it is not read).
ChannelStatus decode_channels(const LineSource& next, const Reading& r, Channels& out);

}  // namespace dizazo
