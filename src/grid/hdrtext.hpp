// Text helpers for the grid header readers.
//
// Texts are blank-padded buffers: the length of the std::string is the
// buffer length L, positions count from 1 in the descriptions below. Numbers
// are converted with the C library's atof/atoi rules (longest valid
// beginning, 0 when there is none) from the whole field; an integer outside
// the 32-bit range is clamped to it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// NULs become blanks, the text is left-justified, NC = its significant length.
void FTRIM(std::string& STR, int& NC);
// NC = position of the last character that is neither blank nor NUL, 0 if
// none: the header readers' name for TAIL.
void FTAIL(std::string_view STR, int& NC);

// Convert the first NVAL blank- or comma-separated fields of LINE. IERR = -1
// when fewer fields are found (the values found are stored) or when the array
// holds fewer than NVAL elements; otherwise IERR keeps the caller's value.
void FDCDARR(std::string_view LINE, std::span<double> DARR, int NVAL, int& IERR);
void FDCRARR(std::string_view LINE, std::span<float> RARR, int NVAL, int& IERR);
void FDCIARR(std::string_view LINE, std::span<std::int32_t> IARR, int NVAL, int& IERR);
// Copy words of LINE into CARR (each element keeps its length W when it has
// one, the word's own length otherwise). NVAL = 0 asks for every word and
// returns the count. IERR = 0 on success, -1 for too few words, a negative
// NVAL, or more words than CARR holds.
void FDCCARR(std::string_view LINE, std::span<std::string> CARR, int& NVAL, int& IERR);
// Take the first field off LINE and convert it into RVAL (unchanged, and LINE
// blank, when there is none).
void GETFLD(std::string& LINE, float& RVAL);

// Letters a to z in positions 1 to NC become upper case.
void FUPPER(std::string& STRING, int NC);
// Every LF and CR in positions 1 to NC becomes a blank.
void CLEANUP(std::string& LINE, int NC);

// Read the next line from the byte-stream handle into LINE (blank-filled; its
// length is the buffer length). NC = number of characters stored. A line
// ends at LF, CR LF or CR; a line longer than the buffer comes back in
// pieces. The handle is left just after the last byte consumed.
void RDLINE(int LGRFL, std::string& LINE, int& NC);
// The same, with a status: 0 a line was read (possibly empty), 1 end of data
// before any byte of the line, -1 a read or positioning error.
void RDLINE(int LGRFL, std::string& LINE, int& NC, int& IOST);
// Read the next field (separated by comma, blank, LF, TAB, CR or NUL) and
// convert it. IERR = 0, or -1 when the data end before a field begins or a
// read fails (RVAL unchanged). A field ended by the end of the data converts.
void RDFLD(int LGRFL, float& RVAL, int& IERR);

// First free buffered-file slot number, counting from 100.
int FREEFILE();

// Helpers shared by the header readers (C conversion rules).
namespace hdrtext {
// atof of the text (whole text, NUL-terminated copy).
double to_double(std::string_view text);
// atoi of the text, clamped to the 32-bit range.
std::int32_t to_int(std::string_view text);
// Text without trailing blanks and NULs.
std::string_view rtrim(std::string_view text);
// Text without leading and trailing blanks.
std::string_view trim(std::string_view text);
// Upper-case copy.
std::string upper(std::string_view text);

// A keyword line made ready for its tests: every TAB becomes a blank, the
// line is left-justified (FTRIM) and upper-cased (FUPPER). Returns its
// significant length.
int keyword_line(std::string& line);

// The next line through RDLINE into LINE, NC its characters; false at the
// end of the data, on a failed read or for an empty line.
bool next_line(int fd, std::string& line, int& nc);

// The first field of TEXT converted by the field routine of the reader's
// precision: FDCDARR for double, FDCRARR for float, FDCIARR for integers. A
// blank is put after the text so that a number in its last column is found.
// False, with OUT unchanged, when the text holds no field.
bool first_field(std::string_view text, double& out);
bool first_field(std::string_view text, float& out);
bool first_field(std::string_view text, std::int32_t& out);
}  // namespace hdrtext
