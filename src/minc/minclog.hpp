// The gridding log (MINCLOG): fixed-width lines ending in CR LF, written
// through an output held in the context (IODEV.ILOGF): written beside its
// name and put in place when the run closes it.
//
// Parameter lines: the label from column 1, blank padded, the number as
// Fw.d (REAL2CHAR) ending in column 28, then CR LF (30 bytes). The rotation
// line keeps column 29 blank (31 bytes). A log that cannot be created leaves
// the run without log; the log never decides the gridder's status, but a log
// not made whole is recorded (minc_log_failure) for the program to say.
#pragma once

#include <string>
#include <string_view>

#include "minc/context.hpp"

// Starts the log (it replaces a file of its name when closed); false when it
// cannot be made or its name leads to an input of the run. A failure of the
// log names it as 'shown' (the log's name after the folder its "Path:" line
// gives), when given.
bool minc_log_open(MincContext& C, const std::string& name, const std::string& shown = "");
// Closes the log and puts it in place under its name.
void minc_log_close(MincContext& C);
// The name of a log that could not be created, written or put in place in
// C since minc_log_forget_failure, or "" when none. A gridding run starts
// its context afresh, so after a MINC call the driver's context
// (minc_context()) tells that call's log failure.
const std::string& minc_log_failure(const MincContext& C);
void minc_log_forget_failure(MincContext& C);

// A text line followed by CR LF.
void minc_log_text(MincContext& C, std::string_view text);
// The parameter line of a label and a value written as Fw.d.
std::string minc_log_value_line(std::string_view label, float value, int w, int d);
void minc_log_value(MincContext& C, std::string_view label, float value, int w, int d);
// The rotation line (31 bytes).
std::string minc_log_rotation_line(float grdrot);

// Block lines of the tier stage: an empty line and the header, then the
// block line (current edition: (1X,I4,2X,I4,2X,1P,E12.4,2X,1P,E12.4,4X,I3,
// F8.2,I6); earlier edition: REAL2CHAR fields, 41 characters).
std::string minc_block_header(const MincEdition& ed);
std::string minc_block_line(const MincEdition& ed, int tier, int sect, float eps1, float dn1, int ni, float w,
                            int status);
