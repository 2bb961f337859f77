// Numbers as text with a width and decimals chosen at run time.
#pragma once

#include <string>

// REAL2CHAR: RVAL written as Fortran's Fw.d with w = NWID and d = NDIG:
// right-justified in NWID characters, rounded to NDIG decimals, a decimal point
// always present, asterisks when the value does not fit. CHFIELD receives the
// NWID characters; the result is its length without trailing blanks. NWID must
// lie in 1..99 and NDIG in 0..99; outside that CHFIELD is emptied and 0 is
// returned.
int REAL2CHAR(float RVAL, int NWID, int NDIG, std::string& CHFIELD);

// INT2CHAR: INUM as a decimal integer without blanks; returns its length.
int INT2CHAR(int INUM, std::string& CHSTRF);
