/*
 * Writes the gridding log through the context's output (IODEV.ILOGF) and keeps, in log_failed, the
 * shown name of a log that could not be created or put in place. minc_log_open sets log_shown
 * first, so that a failure at close names the same log. The writers return at once when no log is
 * open, so a run without a log goes on.
 */
#include "minc/minclog.hpp"

#include "textio/fields.hpp"
#include "textio/real2char.hpp"

bool minc_log_open(MincContext& C, const std::string& name, const std::string& shown) {
    C.IODEV.log_shown = shown.empty() ? name : shown;
    if (C.IODEV.ILOGF.create(name)) return true;
    C.IODEV.log_failed = C.IODEV.log_shown;
    return false;
}

void minc_log_close(MincContext& C) {
    // A log that was never created is not open and was already recorded by minc_log_open, so only
    // a failed commit records it here.
    if (C.IODEV.ILOGF.is_open() && !C.IODEV.ILOGF.commit()) C.IODEV.log_failed = C.IODEV.log_shown;
}

const std::string& minc_log_failure(const MincContext& C) { return C.IODEV.log_failed; }

void minc_log_forget_failure(MincContext& C) { C.IODEV.log_failed.clear(); }

void minc_log_text(MincContext& C, std::string_view text) {
    if (!C.IODEV.ILOGF.is_open()) return;
    std::string line(text);
    line += "\r\n";
    C.IODEV.ILOGF.write_all(line.data(), line.size());
}

std::string minc_log_value_line(std::string_view label, float value, int w, int d) {
    std::string field;
    REAL2CHAR(value, w, d, field);
    std::string line(label);
    // The label is padded or cut to 28 - w characters so that the w-wide field ends in column 28;
    // for w = 12, the 16-character label " rotation angle " is kept whole, and the line, with CR
    // LF, is 30 bytes.
    const std::size_t start = static_cast<std::size_t>(28 - w);
    if (line.size() < start) line.resize(start, ' ');
    line.resize(start);
    line += field;
    line += "\r\n";
    return line;
}

void minc_log_value(MincContext& C, std::string_view label, float value, int w, int d) {
    if (!C.IODEV.ILOGF.is_open()) return;
    const std::string line = minc_log_value_line(label, value, w, d);
    C.IODEV.ILOGF.write_all(line.data(), line.size());
}

std::string minc_log_rotation_line(float grdrot) {
    std::string line = minc_log_value_line(" rotation angle ", grdrot, 12, 3);
    // Index 28 is just after the value field and before CR LF, so column 29 is blank and the line
    // is 31 bytes.
    line.insert(28, " ");
    return line;
}

std::string minc_block_header(const MincEdition& ed) {
    return ed.earlier ? " tier  sect   init err    end err    #iterations"
                      : " tier  sect      init err       end err    #iterations";
}

std::string minc_block_line(const MincEdition& ed, int tier, int sect, float eps1, float dn1, int ni, float w,
                            int status) {
    if (ed.earlier) {
        std::string a, b, c, d, e;
        REAL2CHAR(static_cast<float>(tier), 4, 0, a);
        REAL2CHAR(static_cast<float>(sect), 4, 0, b);
        REAL2CHAR(eps1, 10, 4, c);
        REAL2CHAR(dn1, 10, 4, d);
        REAL2CHAR(static_cast<float>(ni), 4, 0, e);
        // 1 + 4 + 2 + 4 + 1 + 10 + 1 + 10 + 4 + 4 gives the 41 characters of the earlier edition's
        // line.
        return " " + a + "  " + b + " " + c + " " + d + "    " + e;
    }
    // The 1P scale factor stays in force for the F8.2 field: W is written
    // multiplied by ten.
    return " " + textio::fmt_I(tier, 4) + "  " + textio::fmt_I(sect, 4) + "  " +
           textio::fmt_E(static_cast<double>(eps1), 12, 4, 1) + "  " + textio::fmt_E(static_cast<double>(dn1), 12, 4, 1) +
           "    " + textio::fmt_I(ni, 3) + textio::fmt_F(static_cast<double>(w), 8, 2, 1) + textio::fmt_I(status, 6);
}
