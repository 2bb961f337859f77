// The hook of the gridder call minc_make_grid makes, for the tests' seams
// only (to give the statuses a healthy run cannot provoke): no program sets
// it.
#pragma once

#include "minc/gridcall.hpp"
#include "platform/runscope.hpp"

// The gridder call made in SCOPE and the scopes opened inside it (a setting
// of plat::RunScope); an empty function: MINC. Returns the call SCOPE had.
MincGridder minc_set_gridder_for_testing(plat::RunScope& scope, MincGridder gridder);
