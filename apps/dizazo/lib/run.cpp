// dizazo: turns the text dump of an IPR-12 time-domain IP receiver into a
// dizazo data file: per reading the electrode positions, primary voltage,
// current, geometric factor, apparent resistivity, the receiver's
// chargeability, a chargeability integrated over a chosen time span, and the
// window chargeabilities. Dizazo-dizazo and pole-dizazo arrays.
#include "dizazo/lib/run.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dizazo/lib/datafile.hpp"
#include "dizazo/lib/geometry.hpp"
#include "dizazo/lib/records.hpp"
#include "dizazo/lib/windows.hpp"
#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/textfile.hpp"
#include "textio/console.hpp"
#include "textio/freeformat.hpp"
#include "textio/layout.hpp"

namespace {

using namespace dizazo;

// A set-up block whose readings go past this count has its remaining readings skipped, and the
// pass goes back to searching for a line header.
constexpr int kReadingsPerBlock = 8;

using textio::blank_line;
using textio::say_free;

void banner() {
    blank_line();
    const std::string stars(43, '*'), empty = "*" + std::string(41, ' ') + "*";
    for (const std::string& line : {stars, empty, std::string("*                DIZAZO                   *"), empty,
                                     std::string("*     a program to compute dizazo-dizazo  *"),
                                     std::string("*          values from IPR-12             *"), empty, empty, stars})
        plat::say(std::string(17, ' ') + line);
    blank_line();
}

// A number answered free-format: empty lines are skipped; an answer that is
// not a number, or the end of the input, is a run-time error.
float ask_number(const std::string& question) {
    plat::prompt(question);
    std::string answer;
    for (;;) {
        if (!plat::read_answer(answer)) plat::runtime_error("standard input ended before a number was given");
        float v = 0.0f;
        // A status of Ok returns the number and Error ends the run; any other status reads another
        // answer line.
        const textio::ReadStatus st = textio::read_free(answer, {v});
        if (st == textio::ReadStatus::Ok) return v;
        if (st == textio::ReadStatus::Error) plat::runtime_error("not a number: \"" + answer + "\"");
    }
}

struct Settings {
    std::string input, output;
    float xoff = 0, yoff = 0, TS = 0, TE = 0, receive = 0;
};

Settings dialogue() {
    Settings s;
    plat::InputQuestion in;
    in.prompt = " Enter name of input datafile : ";
    in.no_name = [] { plat::fail(" no data file name supplied", plat::Stream::Err); };
    in.missing = " that file does not exists, try again ";
    s.input = plat::ask_input_name(in);
    // Registered as soon as it is named, before the output name is asked for.
    plat::register_input(s.input);
    plat::OutputQuestion q;
    q.prompt = " Enter name of output datafile : ";
    q.no_name = [] { plat::fail(" no data file name supplied", plat::Stream::Err); };
    q.overwrite = " that file exists, overwrite [n] : ";
    s.output = plat::name_trimmed(plat::ask_output_name(q));
    return s;
}

// One pass over the dump: the state of the current set-up block and the
// output file.
class Conversion {
public:
    // Only references are kept, so the Settings and span must outlive the Conversion; in run()
    // they are locals there and the Conversion is a temporary.
    Conversion(const Settings& s, const WindowSpan& span) : s_(s), span_(span) {}

    // Runs the pass to the end of the dump; the data file is then put in
    // place. Every other end leaves nothing of it (an earlier file of its
    // name stays as it was).
    void run() {
        // The input is opened before the output is created, so a missing input never creates the
        // output file.
        if (!in_.open(s_.input)) plat::fail(" cannot open input file : " + s_.input);
        if (!out_.open(s_.output)) plat::fail_output(plat::OutputStep::Create, "output file", s_.output);
        pass();
        in_.close();
        // A failed write is reported when the output is closed, which is where the file is put in
        // place.
        if (!out_.close()) plat::fail_output(plat::OutputStep::Write, "output file", s_.output);
        say_free({" number of points : ", points_});
    }

private:
    // What follows a block's readings: the line search, another set-up
    // block, or the end of the dump.
    enum class Next { Search, Setup, End };

    // Every line header and its set-up blocks, until the dump ends.
    void pass() {
        std::string line;
        // An empty dump gives a header-less data file and zero points.
        if (!next(line)) return;
        for (;;) {
            // Line search.
            while (!is_line_header(line))
                if (!next(line)) return;
            // line_number_ is later printed plus the along-line offset as the new line's number.
            if (!decode_line_header(line, line_number_)) decode_error(line, in_.line_number());
            std::string array;
            if (!next(array)) return;
            // The array type applies to every set-up block under this header until the next
            // header.
            pole_ = is_pole_dizazo(array);
            say_free(pole_ ? " array type : pole-dizazo" : " array type : dizazo-dizazo");
            blank_line();
            // The set-up search starts at the array-type line itself, so a "*" on it already opens
            // a block.
            line = array;
            // Set-up blocks and their readings, until a line sends us back
            // to the search.
            for (;;) {
                // When readings() returns Setup, line already holds the "*" line, so this loop
                // falls through at once.
                while (line.empty() || line[0] != '*')
                    if (!next(line)) return;
                if (!setup_block()) return;
                const Next n = readings(line);
                if (n == Next::End) return;
                if (n == Next::Search) break;
            }
        }
    }

    bool next(std::string& line) {
        const plat::LineResult r = in_.read_line(line);
        // A read error ends the run; only a clean end of the dump returns false.
        if (r == plat::LineResult::Error) plat::fail(" error reading input file : " + s_.input);
        return r == plat::LineResult::Ok;
    }

    bool next_nonblank(std::string& line) {
        do {
            if (!next(line)) return false;
        } while (plat::is_blank(line));
        return true;
    }

    // A record that cannot be decoded ends the run with status 2 and no
    // output: the line as decoding left it, then the file and the line.
    [[noreturn]] void decode_error(const std::string& line, long line_no) {
        plat::say(" decode error ");
        plat::say(plat::trim_right(line));
        plat::runtime_error(s_.input + ", line " + std::to_string(line_no) + ": decode error");
    }

    // The station and transmitter records after a "*" line; false when the
    // dump ends before them.
    bool setup_block() {
        std::string station, transmitter;
        if (!next_nonblank(station)) return false;
        // Kept because the station record is decoded only after the transmitter record has been
        // read and decoded.
        const long station_line = in_.line_number();
        if (!next_nonblank(transmitter)) return false;
        Transmitter tx;
        if (!decode_transmitter(transmitter, tx)) decode_error(transmitter, in_.line_number());
        direction_ = tx.direction;
        // E-W lines (direction 1) shift along x, S-N lines along y; the other offset only moves
        // the printed centre.
        const float along = direction_ == 1 ? s_.xoff : s_.yoff;
        const float centre = 0.5f * (tx.v[1] + tx.v[2]);
        // For E-W, with V1=500, V2=0, V3=10, xoff=1000 and yoff=2000: centre 5, so cx=1500 and
        // cy=2005.
        const float cx = direction_ == 1 ? tx.v[0] + s_.xoff : centre + s_.xoff;
        const float cy = direction_ == 1 ? centre + s_.yoff : tx.v[0] + s_.yoff;
        textio::say(textio::format("(A,2F10.0)", {" Coordinates of dizazo centre ", cx, cy}));
        say_free({" current (mA) for this line : ", tx.v[3]});
        blank_line();

        const StationStatus st = decode_stations(station, stations_);
        if (st == StationStatus::FirstNumberError) decode_error(station, station_line);
        // Printed after the first-number check but before the position check, so a bad station
        // position still shows which line it belongs to.
        say_free({" new line : ", line_number_ + along});
        if (st == StationStatus::DecodeError) decode_error(station, station_line);
        if (st == StationStatus::TooFew) plat::fail(" no station positions defined ", plat::Stream::Err);
        // One less than the number of positions: 4 positions print 3.
        say_free({" number of stations : ", static_cast<int>(stations_.size()) - 1});
        for (float& p : stations_) p += along;
        // The transmitter electrodes move with the stations, so that the
        // separations stay as measured.
        C1_ = tx.v[1] + along;
        C2_ = tx.v[2] + along;
        current_ = tx.v[3];
        // Positions 20, 10, 0 give c1=15 and c2=5, so an E-W code 1 becomes -1 (W-E) and S-N 2
        // becomes -2 (N-S).
        const float c1 = 0.5f * (stations_[0] + stations_[1]), c2 = 0.5f * (stations_[1] + stations_[2]);
        if (c2 < c1) direction_ = -direction_;
        // Pole spacing comes from the station midpoints (positions 0, 10, 20 give 10); the dipole
        // spacing comes from |C1-C2| as measured, before any offset.
        spacing_ = pole_ ? std::fabs(c2 - c1) : std::fabs(tx.v[1] - tx.v[2]);
        textio::say(textio::format("(A,F10.1)", {" dizazo spacing : ", spacing_}));
        const char* dir = direction_ == 1    ? " line direction is E-W "
                          : direction_ == -1 ? " line direction is W-E "
                          : direction_ == 2  ? " line direction is S-N "
                                             : " line direction is N-S ";
        plat::say(dir);

        // The three header lines are written once, from the first set-up block, so later blocks
        // with another label, array or spacing do not change them.
        if (!header_written_) {
            out_.write_line(header_source(s_.input));
            out_.write_line(header_line(tx.label, pole_, spacing_));
            out_.write_line(COLUMN_HEADER);
            header_written_ = true;
        }
        return true;
    }

    // Up to eight readings of the block; `line` returns the line that ended
    // them.
    Next readings(std::string& line) {
        // The first non-blank line after the transmitter record is taken as the first reading.
        if (!next_nonblank(line)) return Next::End;
        for (int taken = 0;; ++taken) {
            // A ninth reading line is left undecoded; returning Search skips every block up to the
            // next line header.
            if (taken == kReadingsPerBlock) {
                plat::say(" more than " + std::to_string(kReadingsPerBlock) +
                          " readings in a set-up block; readings skipped from line " +
                          std::to_string(in_.line_number()));
                return Next::Search;
            }
            // Taken before decode_channels reads on, so messages and skips name the reading's own
            // line.
            const long reading_line = in_.line_number();
            Reading r;
            // Decoding blanks its copy, so line stays intact as it was read.
            std::string text = line;
            const ReadingStatus rs = decode_reading(text, r);
            if (rs == ReadingStatus::NoIdentifier) plat::fail(" no station identifier on line ", plat::Stream::Err);
            if (rs == ReadingStatus::DecodeError) decode_error(text, reading_line);

            Channels ch;
            const ChannelStatus cs = decode_channels([this](std::string& l) { return next(l); }, r, ch);
            if (cs == ChannelStatus::Eof) return Next::End;
            // Here in_.line_number() is the line at which channel decoding stopped, not the
            // reading's line.
            if (cs == ChannelStatus::DecodeError) decode_error(ch.line, in_.line_number());
            if (cs == ChannelStatus::TooMany) {
                plat::say(" more than " + std::to_string(MAX_CHANNELS) + " channels in the reading on line " +
                          std::to_string(reading_line));
                decode_error(ch.line, in_.line_number());
            }
            if (cs == ChannelStatus::NoChannels) plat::fail(" no channels read ", plat::Stream::Err);
            // The row is still written; Tau then falls back as decode_channels describes.
            if (!ch.tau_read) plat::say(" could not read tau");
            // The channel count is printed only for the first reading of each block.
            if (taken == 0)
                say_free({" number of channels : ", static_cast<int>(ch.values.size())});
            write_row(r, ch, reading_line);

            // The header test comes before the ":" test because a line header can itself hold a
            // ":".
            if (ch.at_end) return Next::End;
            line = ch.line;
            if (is_line_header(line)) return Next::Search;
            // Another ":" line is the next reading of the same block.
            if (line.find(':') != std::string::npos) continue;
            return line.find('*') != std::string::npos ? Next::Setup : Next::Search;
        }
    }

    // Each check below skips the reading with a message instead of ending the run, and a skipped
    // reading is not counted in points_.
    void write_row(const Reading& r, const Channels& ch, long reading_line) {
        const std::string where = " on line " + std::to_string(reading_line);
        // P1 and P2 are positions number-1 and number; with 4 positions only readings 1 to 3 fit,
        // so reading 4 is skipped.
        if (static_cast<std::size_t>(r.number) >= stations_.size()) {
            plat::say(" reading " + std::to_string(r.number) + where + " lies beyond the stations of its block");
            return;
        }
        // window_chargeability reads channel index last-1, so the reading needs at least
        // span_.last channels.
        if (static_cast<std::size_t>(span_.last) > ch.values.size()) {
            plat::say(" the chargeability windows lie beyond the channels of the reading" + where);
            return;
        }
        // array_level divides by the spacing, and apparent_resistivity divides by the current
        // checked next.
        if (spacing_ == 0.0f) {
            plat::say(" the dizazo spacing is zero: reading" + where + " not written");
            return;
        }
        if (current_ == 0.0f) {
            plat::say(" the transmitter current is zero: reading" + where + " not written");
            return;
        }
        Row row;
        row.C1 = C1_;
        row.C2 = C2_;
        // number is at least 1 here because decode_reading accepts only positive identifiers.
        row.P1 = stations_[static_cast<std::size_t>(r.number) - 1];
        row.P2 = stations_[static_cast<std::size_t>(r.number)];
        row.VP = r.v[0];
        row.TxI = current_;
        row.K = geometric_factor(pole_, row.C1, row.C2, row.P1, row.P2, spacing_);
        row.Tau = ch.tau;
        row.Rho = apparent_resistivity(row.VP, row.TxI, row.K);
        row.Mx = r.v[2];
        row.Mu = window_chargeability(span_, ch.values);
        // A row of more than 26 channels becomes two records (see row_records).
        textio::write(out_, row_records(pole_, row, ch.values));
        ++points_;
    }

    const Settings& s_;
    const WindowSpan& span_;
    plat::TextReader in_;
    plat::TextWriter out_;
    bool header_written_ = false;
    long points_ = 0;
    float line_number_ = 0.0f;
    bool pole_ = false;
    int direction_ = 1;
    std::vector<float> stations_;
    float C1_ = 0, C2_ = 0, current_ = 0, spacing_ = 0;
};

// Printed for -h and --help.
constexpr const char* USAGE =
    " This program turns the text dump of an IPR-12 receiver into a data\n"
    " file of electrodes, Vp, current, K, apparent resistivity, Tau, Mx,\n"
    " the chargeability over a chosen time span and the window values.\n"
    "\n"
    " Usage : dizazo        (every item is asked for on the console)\n"
    "\n"
    " Answers, in order:\n"
    "   input dump file\n"
    "   output data file; when a file stands at that name, y on the next\n"
    "   line overwrites it (any other answer asks for the name again)\n"
    "   x and y coordinate offsets: the x offset is added to the electrode\n"
    "   positions of a line printed E-W or W-E, the y offset to those of a\n"
    "   line printed S-N or N-S; the other one moves only the printed centre\n"
    "   chargeability start and end times (ms, start before end, both > 0)\n"
    "   receive time (1, 2, 4, 8, 16 or 32 s)\n"
    "\n"
    " For example, the output removed first, so that no overwrite question\n"
    " comes between the answers and a second run goes as the first:\n"
    "   rm -f survey.dat\n"
    "   printf 'survey.dmp\\nsurvey.dat\\n0\\n0\\n100\\n500\\n2\\n' | dizazo\n";

// The order of questions is fixed: file names, offsets, start and end times, then receive time;
// the times are checked before the receive time is asked for.
void run(const std::vector<std::string>&) {
    banner();
    Settings s = dialogue();
    plat::name_input(s.input);
    // The data file is the run's only output.
    plat::plan_outputs({s.output});
    s.xoff = ask_number(" enter x coordinate offset : ");
    s.yoff = ask_number(" enter y coordinate offset : ");
    s.TS = ask_number(" Enter chargeability start time (ms) : ");
    s.TE = ask_number(" Enter chargeability end time (ms) : ");
    // TS=-5 with TE=10 passes this check and is caught by the next one.
    if (s.TE <= s.TS) plat::fail(" start time must be before end time", plat::Stream::Err);
    if (s.TS <= 0.0f) plat::fail(" start time must be positive", plat::Stream::Err);
    if (s.TE <= 0.0f) plat::fail(" end time must be positive", plat::Stream::Err);
    s.receive = ask_number(" Enter Receive time (1,2,4,8,16 or 32) : ");
    if (!valid_receive_time(s.receive)) plat::fail(" invalid time");

    const WindowTable table = window_table(s.receive);
    WindowSpan span;
    // With receive time 1 the windows end at 885 ms, so TS=900 and TE=1000 clamp to an empty span
    // and the run stops here.
    if (!select_windows(table, s.TS, s.TE, span))
        plat::fail(" no chargeability window lies between the start and end times");
    // Each line shows the window number and the start time of that window in ms.
    say_free({" start window : ", span.first, table.start(span.first)});
    say_free({" end window : ", span.last, table.start(span.last)});

    Conversion(s, span).run();
}

}  // namespace

namespace dizazo {

// The arguments reach ::run, which does not use them; every item is asked for on the console.
int run(int argc, char** argv) { return plat::run_program({"dizazo", USAGE, ::run}, argc, argv); }

}  // namespace dizazo
