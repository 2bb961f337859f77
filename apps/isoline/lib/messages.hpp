// isoline's failure messages: the message and its status as the run has
// always printed them, then the reason in words and the file's name, as
// " The grid could not be converted :          -31 (reason) : name".
#pragma once

#include <string>

#include "grid/grdhdr.hpp"

namespace isoline {

// The header of GRID could not be read (a status of GRDRDH_ISOLINE).
std::string format_failure(int status, const std::string& grid);

// GRID could not be converted (a status of GRDRDG or of its conversion into
// memory). IGR and RGR as the header reader left them: the reason of the
// catch-all status -1 depends on the format and the header's geometry.
std::string conversion_failure(int status, const Igr& IGR, const Rgr& RGR, const std::string& grid);

// The contour file OUTPUT could not be written (a status of CONTGRID).
std::string contour_failure(int status, const std::string& output);

}  // namespace isoline
