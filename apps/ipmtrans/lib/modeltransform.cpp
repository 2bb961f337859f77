/*
 * Edits and formats ipmtrans data: log_transform and merge_chargeability change IPM row columns in
 * place, ipm_model_line and ipd_merged_line each render one fixed-layout output line, and
 * ipd_name_for derives the data file's name.
 */
#include "ipmtrans/lib/modeltransform.hpp"

#include <algorithm>
#include <cmath>

#include "platform/names.hpp"
#include "textio/layout.hpp"

namespace ipmtrans {

namespace ipdc = survey::ipdc;

std::string ipm_model_line(const IpmRow& r) {
    static const textio::Layout layout("(3F10.1,1X,F9.2,2F5.1,2(F10.2,F5.1),4F10.2)");
    return layout
        .format({r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8), r(9), r(10), r(11), r(12), r(13), r(14)})
        .lines.at(0);
}

bool log_transform(std::vector<IpmRow>& rows, std::size_t& bad) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The negated test also rejects NaN, and every row is checked before any is changed, so a
        // refusal leaves the rows untouched.
        if (!(rows[k](11) > 0.0f)) {
            bad = k;
            return false;
        }
    }
    if (rows.empty()) return true;
    float m = 0.0f;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k](11) = std::log10(rows[k](11));
        m = k == 0 ? rows[k](11) : std::min(m, rows[k](11));
    }
    // f is the floor of m: trunc rounds toward zero, so m = -1.3 gives -1, which is lowered to -2,
    // and the smallest logarithm becomes 0.7.
    float f = std::trunc(m);
    if (f > m) f -= 1.0f;
    if (f < 0.0f)
        for (IpmRow& r : rows) r(11) -= f;
    return true;
}

void merge_chargeability(std::vector<IpmRow>& rows, const std::vector<IpmRow>& chg) {
    // Stops at the shorter list; run refuses models of different lengths before calling this.
    for (std::size_t k = 0; k < rows.size() && k < chg.size(); ++k)
        for (int c : {9, 10, 13, 14}) rows[k](c) = chg[k](c);
}

std::string ipd_name_for(std::string_view model_name) {
    // A name without ".ipm" first gets one, so that it is replaced too.
    const std::string model = plat::name_with_extension(plat::name_trimmed(model_name), ".ipm");
    return plat::name_replace_extension(model, ".ipm", ".ipd");
}

std::string ipd_merged_line(const IpdReading& res, const IpdReading& chg) {
    static const textio::Layout layout("(F10.1,F10.2,4F10.1,6F10.2)");
    // Every column not overwritten below comes from the chargeability reading.
    IpdReading out = chg;
    for (int c : {ipdc::RES_OBS, ipdc::RES_ERR, ipdc::RES_MOD}) out(c) = res(c);
    std::vector<textio::Item> items(out.value.begin(), out.value.end());
    return layout.format(items).lines.at(0);
}

}  // namespace ipmtrans
