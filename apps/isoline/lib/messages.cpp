/*
 * Turns the integer statuses of isoline's three failing stages (recognising the grid's header,
 * converting the grid, writing the contour file) into one line each for the run to print. Each
 * public function pairs a fixed message with a private mapping from status to reason, and `line`
 * joins them with the file's name. Conversion reasons also read the format and header geometry
 * from IGR and RGR, so these must be as the header reader left them. A status that no mapping
 * knows gets a generic reason instead of an error.
 */
#include "isoline/lib/messages.hpp"

#include <cstdint>

#include "contour/contgrid.hpp"
#include "contour/contseg.hpp"
#include "contour/grdrdg.hpp"
#include "grid/formats/table.hpp"
#include "textio/freeformat.hpp"

namespace {

// The message and status as one free-format line, then the reason and the name.
std::string line(const char* message, int status, const std::string& reason, const std::string& name) {
    // Only the message and status go through the free-format writer, so the status is spaced as
    // the run always printed it; the reason and name are then appended as plain text, giving
    // "<message><status> (<reason>) : <name>".
    return (textio::FreeLine() << message << status).str() + " (" + reason + ") : " + name;
}

std::string header_reason(int status) {
    using namespace grdfmt;
    // Checked before the switch, so any status from -2714 through -2701 gets this reason even if a
    // case label below names one of them.
    if (status <= -2701 && status >= -2714) return "a keyword of its GXF header has no value line";
    switch (status) {
        case kErrBlankName:
        case kErrShortName: return "the name is blank or one character long";
        case kErrIsolineNul: return "the name begins with a NUL";
        case kErrNoFile: return "the file does not exist";
        case kErrIsolineText: return "its text header holds fewer than four numbers";
        case kErrUnknown: return "its contents match no grid format";
        case kErrShortFile:
            // The byte count is taken from kGridProbeBytes, so the message follows that constant
            // if it changes.
            return "the file holds fewer than " + std::to_string(kGridProbeBytes) + " bytes or cannot be read";
        case kStageSideFile: return "its header file (.hdr) cannot be read";
        case kErrNoSideFile: return "its header file (.hdr) does not exist";
        case kStageTextOpen:
        case kStageBinaryOpen: return "the file cannot be opened";
        case -2004: return "its ER Mapper header cannot be read";
        case -2005: return "its ER Mapper header lacks a count, a cell size or the origin, or one is not positive";
        case -2006: return "its GXF header ends before the GRID line, or a POINTS, ROWS or TRANSF line has no value";
        case -2007: return "its PCIDSK file or channel headers cannot be read";
        case -2008: return "its PCIDSK file has no usable georeferencing segment";
        case -2009: return "its PCIDSK georeferencing segment is not polynomial in pixel units";
        case -2019: return "its header gives no positive column or row count";
        case -2020: return "its cell size is zero or negative";
        case -2021: return "its band count is missing or below 1";
        case -2022: return "its skip count is negative";
        case -2023: return "its first line is missing or empty";
        case -2024: return "its second line is missing or empty";
        case -2025: return "one of its further header lines is missing or empty";
        case -2026: return "its last header line is missing or empty";
        case -2027: return "its characters per value are not 1, 2 or 3";
        case -2030: return "its header ends before the values, or lacks a usable column count, row count or cell size";
        case -2040: return "its Geosoft header ends before the fields it needs";
        case -2041: return "its header's extent gives no usable node count";
        case kErrBinaryShort: return "the file ends inside its header";
        case kErrBadCount: return "a count or size in its header is not finite or out of range";
        default: return "its header cannot be read";
    }
}

// The catch-all status of the conversion: formats it cannot read, a header
// without a window, a file it cannot open, or text values that end early.
std::string failed_reason(const Igr& IGR, const Rgr& RGR) {
    // These three formats explain the catch-all status on their own, before any geometry is looked
    // at.
    switch (IGR(igr::FORMAT)) {
        case 4: return "PCIDSK grids cannot be contoured";
        case 5: return "BIL grids cannot be contoured";
        case 6: return "BIP grids cannot be contoured";
        default: break;
    }
    // Each comparison is negated rather than inverted so that a NaN spacing or bound also fails.
    // For example, DX = NaN gives !(NaN > 0) = true, which selects the extent reason.
    if (IGR(igr::NCOLS) < 1 || IGR(igr::NROWS) < 1 || !(RGR(rgr::DX) > 0.0f) || !(RGR(rgr::DY) > 0.0f) ||
        !(RGR(rgr::XMAX) > RGR(rgr::XMIN)) || !(RGR(rgr::YMAX) > RGR(rgr::YMIN)))
        return "its header gives no extent of two nodes or more each way with a positive spacing";
    // Reached only when the format and geometry both look usable, so the failure is put down to
    // opening or reading the data.
    switch (IGR(igr::FORMAT)) {
        case 1: return "its ER Mapper data file cannot be opened";
        case 3:
        case 7:
        case 9: return "its values end early or a line of them cannot be read";
        default: return "the file cannot be opened";
    }
}

std::string conversion_reason(int status, const Igr& IGR, const Rgr& RGR) {
    using namespace grdrdg;
    // Formats 2, 10 and 11 stored by rows name the stored row that failed.
    const int format = IGR(igr::FORMAT);
    // Only these row-stored formats encode a row in the status. The row is kRowSeekBase minus the
    // status, so a status three below the base reports stored row 3. The subtraction is done in 64
    // bits so that it cannot overflow for a status far below the base.
    if ((format == 2 || format == 10 || format == 11) && status < kRowSeekBase)
        return "stored row " + std::to_string(std::int64_t{kRowSeekBase} - status) + " cannot be read";
    switch (status) {
        // The catch-all status has no single meaning here, so the reason is worked out from the
        // header that was read.
        case kFailed: return failed_reason(IGR, RGR);
        case kFormat: return "its format cannot be converted";
        case kElement: return "its values are stored in a type that cannot be converted";
        case kGxfNoGrid: return "no line holds GRID";
        case kEsriHeader: return "the file ends inside its header";
        case kChargridHeader: return "the file ends inside its header lines";
        case kWriteFailed: return "the work grid cannot be written";
        case kShortData: return "the file is too short for the values its header announces";
        case kNoMemory: return "its values do not fit in memory";
        case kValueSeek: return "a value cannot be read";
        case kBlockSeek: return "a row cannot be read";
        default: return "its values cannot be read";
    }
}

std::string contour_reason(int status) {
    // The work grid's read status comes from the contour namespace and the others from contgrid.
    // All of them share one switch because CONTGRID and contour_values report through the same
    // status.
    switch (status) {
        case contgrid::kCannotOpen: return "the contour file cannot be created";
        case contour::kReadFailed: return "the work grid cannot be read";
        case contgrid::kWriteFailed: return "a record cannot be written";
        case contgrid::kNoMemory: return "the grid and its tables do not fit in memory";
        default: return "the grid cannot be traced";
    }
}

}  // namespace

namespace isoline {

std::string format_failure(int status, const std::string& grid) {
    return line(" The grid format could not be determined : ", status, header_reason(status), grid);
}

// IGR and RGR are passed through only so that failed_reason can explain the catch-all status.
std::string conversion_failure(int status, const Igr& IGR, const Rgr& RGR, const std::string& grid) {
    return line(" The grid could not be converted : ", status, conversion_reason(status, IGR, RGR), grid);
}

std::string contour_failure(int status, const std::string& output) {
    return line(" The contour file could not be written : ", status, contour_reason(status), output);
}

}  // namespace isoline
