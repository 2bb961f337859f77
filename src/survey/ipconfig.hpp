// The table of electrode configurations that obsmerge merges its input files
// into: one record of 20 single-precision fields per configuration, kept in
// ascending order of (source number, C1, C1Y, C2, C2Y, P1, P1Y, P2, P2Y).
#pragma once

#include <array>
#include <vector>

// Field numbers of a record (1-based, as the table is documented).
namespace ipf {
inline constexpr int C1 = 1, C1Y = 2, C2 = 3, C2Y = 4, P1 = 5, P1Y = 6, P2 = 7, P2Y = 8;
inline constexpr int RES_OBS = 9, RES_MOD = 10, RES_ERR = 11;
inline constexpr int IP_OBS = 12, IP_MOD = 13, IP_ERR = 14;
inline constexpr int RES_MAXDIFF = 15, RES_MAXX = 16, RES_MAXY = 17;
inline constexpr int IP_MAXDIFF = 18, IP_MAXX = 19, IP_MAXY = 20;
inline constexpr int NFIELDS = 20;
}  // namespace ipf

struct IpRecord {
    std::array<float, ipf::NFIELDS> f{};
    float& operator()(int field) { return f[static_cast<std::size_t>(field - 1)]; }
    float operator()(int field) const { return f[static_cast<std::size_t>(field - 1)]; }
};

// SAVE_IP: find the record of a configuration, or insert a new one (fields 9
// to 20 missing) at its sorted place. Two coordinates match when the new one
// lies above the stored one minus 1.0 and at most at the stored one plus 1.0;
// source numbers must match exactly. IPOS is the record's 1-based position.
// The table grows as needed; NIPDATA follows its size.
void SAVE_IP(float C1, float C1Y, float C2, float C2Y, float P1, float P1Y, float P2, float P2Y,
             int& NIPDATA, std::vector<IpRecord>& IPDATA, int NTXID, std::vector<int>& IPTXID, int& IPOS);

namespace survey {

enum class DataMode { Res, IP, Both };

// Is a field present (farther than 0.1 from the missing marker -99999.0)?
bool present(float v);

// Store a datum V and its error SD from input file k (1 to 4) of ninp files
// into its record, in the fields that the file's place and the mode assign.
void store_reading(IpRecord& rec, int k, int ninp, DataMode mode, float V, float SD);

}  // namespace survey
