// obsmerge's command line: output name, input names and options, with the
// options scanned from the last argument backward.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "survey/ipconfig.hpp"

namespace obsmerge {

using survey::DataMode;

// The most input files a run reads; with this many (and with -M, -T or -R)
// the derived errors and z scores are made.
inline constexpr int MAX_INPUTS = 4;

struct ObsMergeSettings {
    std::string OUTFIL;
    std::vector<std::string> DATFIL;  // names (and options left in the list) after the output name
    int NINP = 0;                     // number of inputs, 0 to MAX_INPUTS
    DataMode mode = DataMode::Res;
    bool EDWARDS = false;
    bool ISZONGE = true;
    bool DOMAXDIFF = false;
    bool DOTXDIFF = false;
    bool DORXDIFF = false;
    float XORIGIN = 0.0f;
    float YORIGIN = 0.0f;
    std::vector<int> NTXUSE;  // source numbers given with -T
    bool NOPROMPT = false;
};

struct ArgScan {
    bool dialogue = false;  // fewer than two arguments: ask for the names
    bool ok = true;         // false: a value after -M or -T could not be read
    std::string error;      // what could not be read
};

// Scan the arguments that follow the command.
ArgScan scan_obsmerge_args(const std::vector<std::string>& args, ObsMergeSettings& s);

// The help text of the dialogue, line by line as printed.
std::vector<std::string> obsmerge_help_lines();

// The output name up to its first full stop in the last path component
// (without trailing blanks); names of grids and colour tables start with it.
std::string obsmerge_base_name(std::string_view outfil);

}  // namespace obsmerge
