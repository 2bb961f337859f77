/*
 * Classifies and decodes the lines of IPD files. IpdReader wraps plat::TextReader and passes each
 * line, with its number, through decode_ipd_line; next_data skips header lines. ipd_problem words
 * a result that ended the reading. blank_missing_readings replaces the 9999 markers, which
 * decoding leaves as written.
 */
#include "survey/ipdfile.hpp"

#include <cmath>
#include <span>

#include "platform/blanks.hpp"
#include "textio/freeformat.hpp"

namespace survey {

bool is_ipd_header(std::string_view line) {
    // The blank test comes first, so front() is never taken on an empty line.
    if (plat::is_blank(line)) return true;
    const char first = line.front();
    if (first == '!' || first == '"' || first == '\\') return true;
    // Only all-lower or all-upper case counts: "Plt" does not make a header.
    return line.find("plt") != std::string_view::npos || line.find("PLT") != std::string_view::npos;
}

IpdRead decode_ipd_line(std::string_view line, IpdReading& reading, std::string* problem) {
    if (is_ipd_header(line)) return IpdRead::Header;
    reading = IpdReading{};
    std::string why;
    // Running out of the line before twelve values gives Eof, which is reported as Short.
    switch (textio::read_free(line, {textio::Target(std::span<float>(reading.value))}, &why)) {
    case textio::ReadStatus::Ok: return IpdRead::Data;
    case textio::ReadStatus::Eof: return IpdRead::Short;
    case textio::ReadStatus::Error: break;
    }
    if (problem) *problem = why;
    return IpdRead::NotNumber;
}

bool IpdReader::open(const std::string& path) { return in_.open(path); }

IpdRead IpdReader::next(IpdLine& line) {
    line.problem.clear();
    switch (in_.read_line(line.text)) {
    case plat::LineResult::Eof: line.number = in_.line_number(); return IpdRead::End;
    // A failed read is given the number one past the reader's line count.
    case plat::LineResult::Error: line.number = in_.line_number() + 1; return IpdRead::Error;
    case plat::LineResult::Ok: break;
    }
    line.number = in_.line_number();
    return decode_ipd_line(line.text, line.reading, &line.problem);
}

IpdRead IpdReader::next_data(IpdLine& line) {
    IpdRead r;
    do {
        r = next(line);
    } while (r == IpdRead::Header);
    return r;
}

std::string ipd_problem(const std::string& path, IpdRead what, const IpdLine& line) {
    const std::string where = path + ", line " + std::to_string(line.number) + ": ";
    switch (what) {
    case IpdRead::Short: return where + "fewer than twelve numbers on a data line";
    case IpdRead::NotNumber: return where + line.problem;
    case IpdRead::Error: return where + "the file cannot be read";
    case IpdRead::Header:
    case IpdRead::Data:
    case IpdRead::End: break;
    }
    return {};
}

// 9999.005 is the marker; 9998.9 is not.
bool is_ipd_missing_marker(float v) { return std::fabs(v - 9999.0f) < 0.01f; }

void blank_missing_readings(IpdReading& r) {
    // Only the error column is tested: 9999 in column 8 sets columns 7 and 11 to -99999.0 and
    // column 8 to 0.0, whatever they held.
    if (is_ipd_missing_marker(r(ipdc::RES_ERR))) {
        r(ipdc::RES_OBS) = r(ipdc::RES_MOD) = IPD_MISSING_VALUE;
        r(ipdc::RES_ERR) = 0.0f;
    }
    if (is_ipd_missing_marker(r(ipdc::IP_ERR))) {
        r(ipdc::IP_OBS) = r(ipdc::IP_MOD) = IPD_MISSING_VALUE;
        r(ipdc::IP_ERR) = 0.0f;
    }
}

}  // namespace survey
