#include "dizazo/lib/datafile.hpp"

#include <vector>

#include "platform/names.hpp"

namespace dizazo {

const std::string COLUMN_HEADER =
    "        C1        C2        P1        P2        VP       TxI      K-fact      Tau      Rho       Mx       Mu"
    "      IP1      IP2      IP3      IP4      IP5      IP6      IP7      IP8      IP9     IP10     IP11     IP12"
    "     IP13     IP14";

std::string header_source(const std::string& dump_name) {
    return "IP data from dump file : " + plat::name_trimmed(dump_name);
}

std::string header_line(const std::string& label, bool pole, float spacing) {
    const std::string array = pole ? " ARRAY:PLDP DIZAZO:" : " ARRAY:DPDP DIZAZO:";
    return textio::format("(A,F6.0,A)", {"LINE:" + label + array, spacing, " UNITS:M"}).lines.front();
}

textio::Records row_records(bool pole, const Row& r, std::span<const float> channels) {
    static const textio::Layout dpdp("(6F10.1,F12.1,30F9.2)");
    static const textio::Layout pldp("(F10.1,A10,4F10.1,F12.1,30F9.2)");
    std::vector<textio::Item> items;
    items.reserve(11 + channels.size());
    items.emplace_back(r.C1);
    if (pole) items.emplace_back("         *");
    else items.emplace_back(r.C2);
    for (float v : {r.P1, r.P2, r.VP, r.TxI, r.K, r.Tau, r.Rho, r.Mx, r.Mu}) items.emplace_back(v);
    for (float v : channels) items.emplace_back(v);
    // A continuation record takes the layout up again from its start; in
    // the pole layout its second field is the C2 marker, which it keeps, so
    // that no channel lands in a text field.
    constexpr std::size_t kFirstRecord = 37;
    if (pole && items.size() > kFirstRecord + 1) items.insert(items.begin() + kFirstRecord + 1, "         *");
    return (pole ? pldp : dpdp).format(items);
}

}  // namespace dizazo
