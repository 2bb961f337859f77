// The hook of the relaxation sweep's form, for the tests' seams only: no
// program sets it.
#pragma once

#include "minc/curvmn.hpp"

// The form of the relaxation sweep, when not Auto, over the processor's and
// IPS_MINC_SWEEP's choice (sweep_kernel); the form forced before.
SweepKernel set_sweep_kernel_for_testing(SweepKernel k);
