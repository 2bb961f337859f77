/*
 * Keeps the table of electrode configurations in key order and fills in its readings. SAVE_IP
 * finds or inserts the record for a source number and eight coordinates, keeping IPDATA and IPTXID
 * in step and NIPDATA equal to their size, and returns the record's 1-based position.
 * store_reading then puts a datum into that record's fields, chosen by the file's place, the file
 * count and the mode.
 */
#include "survey/ipconfig.hpp"

#include <cmath>

namespace {

constexpr float MISSING = -99999.0f;

enum class Place { Here, Before, After };

// Where the new key stands against record i: after it, before it, or equal.
Place compare(const std::array<float, 8>& key, int NTXID, const IpRecord& rec, int rec_tx) {
    // Source numbers decide first, and must match exactly. The coordinates then decide in key
    // order, with a tolerance: against a stored 100.0, a key of 100.9 is equal, 101.5 is after and
    // 99.0 is before.
    if (rec_tx < NTXID) return Place::After;
    if (rec_tx > NTXID) return Place::Before;
    for (std::size_t c = 0; c < key.size(); ++c) {
        const float stored = rec.f[c];
        if (key[c] > stored + 1.0f) return Place::After;
        if (key[c] <= stored - 1.0f) return Place::Before;
    }
    return Place::Here;
}

}  // namespace

void SAVE_IP(float C1, float C1Y, float C2, float C2Y, float P1, float P1Y, float P2, float P2Y,
             int& NIPDATA, std::vector<IpRecord>& IPDATA, int NTXID, std::vector<int>& IPTXID, int& IPOS) {
    const std::array<float, 8> key{C1, C1Y, C2, C2Y, P1, P1Y, P2, P2Y};
    // NIPDATA sets the table's size on entry: both vectors are cut to it, or padded to it with
    // zero records.
    IPDATA.resize(static_cast<std::size_t>(NIPDATA));
    IPTXID.resize(static_cast<std::size_t>(NIPDATA));

    // Search from the end: readings that arrive in key order are placed after
    // one comparison.
    int pos = 1;
    // A source number below the first record's goes to position 1 without a search. A search that
    // meets only Before also leaves pos at 1.
    if (NIPDATA > 0 && NTXID >= IPTXID[0]) {
        for (int i = NIPDATA; i >= 1; --i) {
            const auto k = static_cast<std::size_t>(i - 1);
            const Place p = compare(key, NTXID, IPDATA[k], IPTXID[k]);
            if (p == Place::Here) {
                IPOS = i;
                return;
            }
            if (p == Place::After) {
                pos = i + 1;
                break;
            }
        }
    }

    IpRecord rec;
    for (std::size_t c = 0; c < key.size(); ++c) rec.f[c] = key[c];
    for (int f = ipf::RES_OBS; f <= ipf::NFIELDS; ++f) rec(f) = MISSING;
    IPDATA.insert(IPDATA.begin() + (pos - 1), rec);
    IPTXID.insert(IPTXID.begin() + (pos - 1), NTXID);
    NIPDATA = static_cast<int>(IPDATA.size());
    IPOS = pos;
}

namespace survey {

bool present(float v) { return std::fabs(v - MISSING) > 0.1f; }

void store_reading(IpRecord& rec, int k, int ninp, DataMode mode, float V, float SD) {
    // With four files in Both mode, files 1 to 4 land in RES_OBS/RES_ERR, RES_MOD, IP_OBS/IP_ERR
    // and IP_MOD. With two files in IP mode they land in IP_OBS/IP_ERR and IP_MOD. A k outside 1
    // to 4 stores nothing.
    const bool few = ninp <= 2;
    switch (k) {
    case 1:
        if (few && mode == DataMode::IP) {
            rec(ipf::IP_OBS) = V;
            rec(ipf::IP_ERR) = SD;
        } else {
            rec(ipf::RES_OBS) = V;
            rec(ipf::RES_ERR) = SD;
        }
        break;
    case 2:
        if (ninp == 2 && mode == DataMode::IP) {
            rec(ipf::IP_MOD) = V;
        } else if (ninp == 2 && mode == DataMode::Both) {
            rec(ipf::IP_OBS) = V;
        } else {
            rec(ipf::RES_MOD) = V;
        }
        break;
    case 3:
        rec(ipf::IP_OBS) = V;
        rec(ipf::IP_ERR) = SD;
        break;
    case 4:
        rec(ipf::IP_MOD) = V;
        break;
    default:
        break;
    }
}

}  // namespace survey
