/*
 * Carries out the three record steps that surround a format reader: grdhdr_entry before the format
 * is recognised, grdhdr_presets once the file is open, and grdhdr_exit after it closes. The
 * templates are instantiated here for the float and double records only.
 */
#include "grid/grdhdr_steps.hpp"
#include "grid/geosoft.hpp"

void grdhdr_entry(Igr& IGR, GrdEdition edition) {
    if (edition == GrdEdition::Isoline) return;
    // Slots 10 and 11 are ROW_PREFIX and ROW_SUFFIX, so this also clears them, along with the
    // unnamed slots 12 and 13.
    for (int slot = 10; slot <= 13; ++slot) IGR(slot) = 0;
}

template <typename Real>
void grdhdr_presets(RgrT<Real>& RGR, GrdEdition edition) {
    RGR(rgr::BASE) = Real(0);
    RGR(rgr::MULT) = Real(1);
    const Real fill = edition == GrdEdition::Isoline ? RGR(rgr::BLANK) : grd_const<Real>(geosoft::BLANK);
    for (int slot = rgr::ZMIN; slot <= rgr::HIST_HI; ++slot) RGR(slot) = fill;
}

template <typename Real>
void grdhdr_exit(Igr& IGR, RgrT<Real>& RGR, GrdEdition edition) {
    // RGR(17) to RGR(22) take XMIN to DY in order. This runs before the contouring edition
    // returns, so both editions save the geometry.
    for (int k = 0; k < 6; ++k) RGR(rgr::SAVED_GEOMETRY + k) = RGR(rgr::XMIN + k);
    IGR(igr::STORED_NCOLS) = IGR(igr::NCOLS);
    IGR(igr::STORED_NROWS) = IGR(igr::NROWS);
    if (edition == GrdEdition::Isoline) {
        for (int slot = 10; slot <= 13; ++slot) IGR(slot) = 0;
        return;
    }
    // A NaN blank value fails the comparison and leaves the range slots alone.
    const Real blank = RGR(rgr::BLANK);
    // With a blank of -1.0E32 the test fails, and unread range slots keep the -1.0E32 preset. With
    // a blank of 0, each slot still at or below -1.0E30 becomes 0.
    if (blank > grd_const<Real>(geosoft::BLANK)) {
        for (int slot = rgr::ZMIN; slot <= rgr::HIST_HI; ++slot)
            if (RGR(slot) <= grd_const<Real>(grdconst::kNullLimit)) RGR(slot) = blank;
    }
}

// Only these four instantiations exist, so another Real fails at link time.
template void grdhdr_presets<float>(RgrT<float>&, GrdEdition);
template void grdhdr_presets<double>(RgrT<double>&, GrdEdition);
template void grdhdr_exit<float>(Igr&, RgrT<float>&, GrdEdition);
template void grdhdr_exit<double>(Igr&, RgrT<double>&, GrdEdition);
