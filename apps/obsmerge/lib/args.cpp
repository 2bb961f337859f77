/*
 * Turns obsmerge's arguments into its settings. With fewer than two arguments only NOPROMPT and
 * NINP are reset, for the dialogue. Otherwise the first argument is the output name and the rest
 * form the input list, scanned from its last entry backward. Mode and flag options are erased from
 * that list. -M, -T and -R stay in it and set the input count to MAX_INPUTS, with -M and -T first
 * reading the values after them. The help text and the output's base name are built here too.
 */
#include "obsmerge/lib/args.hpp"

#include "platform/names.hpp"
#include "textio/freeformat.hpp"

namespace obsmerge {

namespace {

// The option matches when the argument begins with its letters all in upper
// case or all in lower case; later characters are ignored.
bool is_option(std::string_view arg, std::string_view upper, std::string_view lower) {
    // substr never reads past the end: an argument shorter than the option gives a shorter string
    // that cannot compare equal. Example: "-Both" matches neither "-BOTH" nor "-both", while
    // "-EDWARDS" matches "-E".
    return arg.substr(0, upper.size()) == upper || arg.substr(0, lower.size()) == lower;
}

bool read_real(const std::string& text, float& v) {
    return textio::read_free(text, {textio::Target(v)}) == textio::ReadStatus::Ok;
}

// A list of integers separated by commas (or blanks).
bool read_int_list(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::string token;
    // Empty tokens, from leading or doubled separators, are skipped; any other token must pass the
    // free-format integer test and read. Example: "2, 5" gives {2, 5}, while "2;5" fails. A tab
    // does not separate.
    auto flush = [&]() {
        if (token.empty()) return true;
        int v = 0;
        if (!textio::is_free_number(token, textio::Target::Kind::Int) ||
            textio::read_free(token, {textio::Target(v)}) != textio::ReadStatus::Ok)
            return false;
        out.push_back(v);
        token.clear();
        return true;
    };
    for (char c : text) {
        if (c == ',' || c == ' ') {
            if (!flush()) return false;
        } else {
            token += c;
        }
    }
    // The last token has no separator after it and is flushed here. A list with no integer at all,
    // such as "" or ",", is refused.
    return flush() && !out.empty();
}

}  // namespace

ArgScan scan_obsmerge_args(const std::vector<std::string>& args, ObsMergeSettings& s) {
    ArgScan r;
    // The options are not scanned here, so the mode and flags keep their current values.
    if (args.size() < 2) {
        r.dialogue = true;
        s.NOPROMPT = false;
        s.NINP = 0;
        return r;
    }
    s.OUTFIL = args[0];
    std::vector<std::string>& names = s.DATFIL;
    names.assign(args.begin() + 1, args.end());
    // count starts at the size of the list and drops by one for each option erased. -M, -T or -R
    // set it to MAX_INPUTS when met, and it is clamped to 0..MAX_INPUTS at the end. Example: "out
    // a b -DC" gives a list of three, -DC is erased, NINP is 2.
    long long count = static_cast<long long>(names.size());
    // A position past the list gives an empty string, so an option at the end is handed an empty
    // value instead of reading out of range.
    auto arg = [&](std::size_t i) { return i < names.size() ? names[i] : std::string(); };

    // Scanning backward means erasing entry n leaves the entries below n, those still to visit, at
    // their positions.
    for (std::size_t n = names.size(); n-- > 0;) {
        const std::string a = names[n];
        bool remove = false;
        if (is_option(a, "-DC", "-dc")) {
            s.mode = DataMode::Res;
            remove = true;
        } else if (is_option(a, "-IP", "-ip")) {
            s.mode = DataMode::IP;
            remove = true;
        } else if (is_option(a, "-BOTH", "-both")) {
            s.mode = DataMode::Both;
            remove = true;
        } else if (is_option(a, "-E", "-e")) {
            s.EDWARDS = true;
            remove = true;
        } else if (is_option(a, "-G", "-g")) {
            s.ISZONGE = false;
            remove = true;
        } else if (is_option(a, "-M", "-m")) {
            s.DOMAXDIFF = true;
            if (!read_real(arg(n + 1), s.XORIGIN) || !read_real(arg(n + 2), s.YORIGIN)) {
                r.ok = false;
                r.error = "the two values after " + a + " are not numbers: \"" + arg(n + 1) + "\" \"" +
                          arg(n + 2) + "\"";
                return r;
            }
            // -M and its two values are not erased and remain in DATFIL.
            count = MAX_INPUTS;
        } else if (is_option(a, "-T", "-t")) {
            s.DOTXDIFF = true;
            if (!read_int_list(arg(n + 1), s.NTXUSE)) {
                r.ok = false;
                r.error = "the value after " + a + " is not a list of integers: \"" + arg(n + 1) + "\"";
                return r;
            }
            count = MAX_INPUTS;
        } else if (is_option(a, "-R", "-r")) {
            s.DORXDIFF = true;
            count = MAX_INPUTS;
        }
        if (remove) {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(n));
            --count;
        }
    }
    s.NOPROMPT = true;
    if (count > MAX_INPUTS) count = MAX_INPUTS;
    if (count < 0) count = 0;
    s.NINP = static_cast<int>(count);
    return r;
}

std::vector<std::string> obsmerge_help_lines() {
    std::vector<std::string> l = {
        " This program reads multiple UBC IP obs files and",
        " creates a merged Geosoft IP data file with the ",
        " merged data and derived error values. The program",
        " also generates Geosoft pseudosection grids.",
        textio::FreeLine().str(),
        textio::free_line({" Command line usage : "}),
        textio::free_line({"  ObsMerge outfile in1.obs {in2.obs in3.obs in4.obs} {-DC|IP|BOTH} {-E} {-G|Z} "
                           "{-M Xor Yor} {-T n} {-R}"}),
        "",
        " If there are less than " + std::to_string(MAX_INPUTS) + " input files, no derived error values are calculated",
        " If there are " + std::to_string(MAX_INPUTS) + " input files, the derived error and z scores are calculated",
        " and files 1 and 2 are assumed to contain potential data",
    };
    for (const char* t : {" If the -DC flag is present for one or two files, then data is interpreted as resistivity",
                          " If the -IP flag is present for one or two files, then data is interpreted as IP",
                          " If the -BOTH flag is present for two files, then the first is res and the second is IP",
                          " If the -E flag is present, depths are converted using Edwards depth scaling",
                          " If the -G flag is present, plot points are calculated using the",
                          "         Geosoft convention. Otherwise the Zonge convention is used.",
                          " If the -M flag is present, the maximum difference is appended to the output file",
                          " If the -T flag is present, only data for the selected Tx are appended to the output file",
                          " If the -R flag is present, the maximum responses are calculated for the receivers"})
        l.push_back(textio::free_line({t}));
    return l;
}

std::string obsmerge_base_name(std::string_view outfil) { return plat::name_stem(outfil); }

}  // namespace obsmerge
