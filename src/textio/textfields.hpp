// Text-field decoders: left-justify a text, find its significant length, and
// decode integers and reals from fields separated by blanks or commas.
//
// A text argument is the whole fixed-length buffer, trailing blanks included;
// positions in statuses are 1-based within that text. The number decoders
// return, on success, the position just after the decoded text as a positive
// status, and a negative status on failure. Nothing is written anywhere else.
#pragma once

#include <span>
#include <string>
#include <string_view>

// Which generation of DCINT and DCRARR to use. Early is the older one that
// dizazo uses: DCINT reads any number of digits (failing when the value leaves
// the 32-bit range), skips blanks and commas only before the number, and
// returns -1 for every failure; DCRARR knows only the exact mode (an NVAL of
// zero or less decodes one value and leaves NVAL alone) and does not test for
// a blank rest.
enum class DcEdition { Current, Early };

// TRIM: left-justify STR (NUL counts as a blank) and give its significant
// length in NC; 0 for a text without significant characters.
void TRIM(std::span<char> STR, int& NC);
void TRIM(std::string& STR, int& NC);

// TAIL: NC = position of the last character that is neither blank nor NUL.
void TAIL(std::string_view STR, int& NC);

// DCINT: one 32-bit integer after optional blanks and commas.
// Statuses: -1 blank text; -(L+1) only separators up to the last significant
// position L; -N the first other character at N is not a sign or digit;
// -(position after the sign) no digit follows the sign; -(position of the
// first digit) more than ten digits or a value beyond the 32-bit range.
void DCINT(std::string_view STRING, int& IVALUE, int& IERR, DcEdition ED = DcEdition::Current);

// DCDOUB: one double (at most 17 significant digits, exponent letter E or D,
// decimal exponent window of +-300). IERR = position after it, or -1.
void DCDOUB(std::string_view STRING, double& VALUE, int& IERR);

// DCREAL: as DCDOUB, rounded to single precision; |value| must be below
// 1.0E28 in single precision. RVAL untouched on failure.
void DCREAL(std::string_view STR, float& RVAL, int& IERR);

// DCRARR: NVAL > 0 decodes exactly NVAL values; NVAL < 0 up to -NVAL values,
// returning the count in NVAL; NVAL = 0 decodes one value. IERR = position
// after the last value, -1 on failure, -2 when VALUE has fewer elements than
// the values the call must store (nothing beyond VALUE is touched).
void DCRARR(std::string_view STRING, std::span<float> VALUE, int& NVAL, int& IERR,
            DcEdition ED = DcEdition::Current);

// The two further array decoders and the upper-casing routine of the older
// generation's toolset (no program's flow calls them). DCDARR decodes exactly
// NVAL doubles with DCDOUB, DCIARR exactly NVAL integers with DCINT (of the
// edition ED), separated by blanks or commas; after each number the rest of
// its field up to the next blank or comma is passed over. An NVAL of zero or
// less decodes one value. IERR: the position just after the last number, -1
// for a blank STRING, a number that cannot be decoded or a text that ends
// before NVAL numbers, -2 when VALUE has fewer elements than NVAL.
void DCDARR(std::string_view STRING, std::span<double> VALUE, int NVAL, int& IERR);
void DCIARR(std::string_view STRING, std::span<int> VALUE, int NVAL, int& IERR, DcEdition ED = DcEdition::Current);

// UPPER: the lower-case letters a to z among the first N characters of STRING
// become upper case.
void UPPER(std::span<char> STRING, int N);
void UPPER(std::string& STRING, int N);
