// The dizazo data file: three header lines, then one row per reading.
#pragma once

#include <span>
#include <string>

#include "textio/layout.hpp"

namespace dizazo {

// The column header (third header line).
extern const std::string COLUMN_HEADER;

// First header line: the dump's name.
std::string header_source(const std::string& dump_name);

// Second header line: line label, array and dizazo spacing.
std::string header_line(const std::string& label, bool pole, float spacing);

struct Row {
    float C1 = 0, C2 = 0, P1 = 0, P2 = 0, VP = 0, TxI = 0, K = 0, Tau = 0, Rho = 0, Mx = 0, Mu = 0;
};

// A row: (6F10.1,F12.1,30F9.2) for dizazo-dizazo, (F10.1,A10,4F10.1,F12.1,30F9.2)
// for pole-dizazo (C2 shown as an asterisk); the channels follow Mu, and a
// row of more than 26 channels goes on in a further record that takes the
// layout up again from its start (in a pole-dizazo row its second field shows
// the asterisk again).
textio::Records row_records(bool pole, const Row& r, std::span<const float> channels);

}  // namespace dizazo
