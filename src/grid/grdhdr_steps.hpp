// Entry presets and exit steps of the grid header record that every header
// reader runs (GRDRDH, READ_GRID_HEADER and the contouring program's edition).
//
// The record's thresholds are single-precision constants; the double-precision
// record holds them widened (-1.0E32 as -1.0000000331813535E32), so that a
// blank value read as a float from a file compares equal to the preset.
#pragma once

#include "grid/formats/format.hpp"
#include "grid/grdhdr.hpp"

namespace grdconst {
inline constexpr float kNullLimit = -1.0E30f; // at or below: null / range unknown
}  // namespace grdconst

// A single-precision constant in the record's precision.
template <typename Real>
constexpr Real grd_const(float value) { return static_cast<Real>(value); }

// Entry, once the name has passed its blank test: IGR(10) to IGR(13) = 0.
// The contouring edition clears them at exit instead (grdhdr_exit).
void grdhdr_entry(Igr& IGR, GrdEdition edition = GrdEdition::Current);

// Presets once the file is recognised and opened for its header:
// RGR(8) = 0 (base), RGR(9) = 1 (multiplier), RGR(10) to RGR(15) = -1.0E32.
// The contouring edition presets RGR(10) to RGR(15) to the blank value RGR(7)
// as the caller left it.
template <typename Real>
void grdhdr_presets(RgrT<Real>& RGR, GrdEdition edition = GrdEdition::Current);

// Exit steps after the file is closed, on every return (failures included):
// RGR(17..22) = RGR(1..6), IGR(14) = IGR(8), IGR(15) = IGR(9); then, when the
// blank value RGR(7) is greater than -1.0E32, each of RGR(10) to RGR(15) at or
// below -1.0E30 becomes RGR(7) (not in the contouring edition, which sets
// IGR(10) to IGR(13) to 0 here instead).
template <typename Real>
void grdhdr_exit(Igr& IGR, RgrT<Real>& RGR, GrdEdition edition = GrdEdition::Current);
