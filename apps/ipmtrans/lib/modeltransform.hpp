// ipmtrans's model transform: the resistivity of an IPM model replaced by
// its base-10 logarithm (shifted so that none is negative), or the
// chargeability columns of a second model merged into the first; and the
// matching IPD data files merged the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "survey/ipdfile.hpp"
#include "survey/ipmfile.hpp"

namespace ipmtrans {

using survey::IpdReading;
using survey::IpmRow;

// Header lines kept at the start of the output model.
inline constexpr std::size_t IPM_KEPT_HEADERS = 16;

// One output model line, 120 characters:
// (3F10.1,1X,F9.2,2F5.1,2(F10.2,F5.1),4F10.2) over columns 1 to 14.
std::string ipm_model_line(const IpmRow& row);

// Log mode: column 11 becomes its base-10 logarithm; when the smallest
// logarithm m is negative, every one is raised by minus the largest whole
// number not above m. Returns false (rows untouched) when a resistivity is
// not above 0; BAD is then its row index.
bool log_transform(std::vector<IpmRow>& rows, std::size_t& bad);

// Merge mode: columns 9, 10, 13 and 14 of each row from the same row of the
// chargeability model.
void merge_chargeability(std::vector<IpmRow>& rows, const std::vector<IpmRow>& chg);

// The data file's name of a model name: from the first ".ipm" (else the
// first ".IPM") of its last path component on replaced by ".ipd"; without
// either, ".ipd" appended.
std::string ipd_name_for(std::string_view model_name);

// One merged data line: the chargeability file's reading with the observed
// resistivity, its error and the modelled resistivity of the resistivity
// file's reading, 120 characters: (F10.1,F10.2,4F10.1,6F10.2).
std::string ipd_merged_line(const IpdReading& res, const IpdReading& chg);

}  // namespace ipmtrans
