// The seams the tests put into the suite's code, all in one place: a fault
// on the file calls by handle, the pauses of the rotation routines, the form
// of the gridder's relaxation sweep, and the gridder call itself. No program
// turns any of them on. A test sets one through an object named for testing
// whose end takes it away again (the earlier setting holds once more), so
// that a failed assertion between a set and a reset cannot leave a seam on
// for the rest of a test program.
//
// The setters behind the objects are declared here only, for the modules
// that define them (the platform's in testing/platform_seams.hpp, which this
// header includes).
#pragma once

#include <utility>

#include "minc/curvmn.hpp"
#include "minc/gridcall.hpp"
#include "platform/runscope.hpp"
#include "testing/platform_seams.hpp"

// The form of the relaxation sweep, when not Auto, over the processor's and
// IPS_MINC_SWEEP's choice (sweep_kernel); the form forced before.
SweepKernel set_sweep_kernel_for_testing(SweepKernel k);

// The gridder call minc_make_grid makes, for the current scope (a setting of
// plat::RunScope) and the runs opened inside it; an empty function: MINC.
void minc_set_gridder_for_testing(MincGridder gridder);

namespace seams {

// A seam set to a value while the object lasts: SET sets it and returns the
// value it had, which the object's end sets again.
template <class Value, Value (*Set)(Value)>
class SeamForTesting {
public:
    explicit SeamForTesting(Value v) : earlier_(Set(v)) {}
    ~SeamForTesting() { Set(earlier_); }
    SeamForTesting(const SeamForTesting&) = delete;
    SeamForTesting& operator=(const SeamForTesting&) = delete;

private:
    Value earlier_;
};

// The fault on the handle calls while the object lasts.
using IoFaultForTesting = SeamForTesting<plat::IoFault, plat::set_io_fault_for_testing>;

// The sweep's form forced while the object lasts.
using SweepKernelForTesting = SeamForTesting<SweepKernel, set_sweep_kernel_for_testing>;

// No pauses while the object lasts.
class NoPausesForTesting : SeamForTesting<bool, plat::set_sleep_enabled_for_testing> {
public:
    NoPausesForTesting() : SeamForTesting(false) {}
};

// A scope of its own (plat::RunScope) in which the gridder call is replaced,
// for the calls made in it and the runs opened inside it; the call is MINC's
// again when the object ends.
class GridderForTesting {
public:
    explicit GridderForTesting(MincGridder gridder) { minc_set_gridder_for_testing(std::move(gridder)); }
    GridderForTesting(const GridderForTesting&) = delete;
    GridderForTesting& operator=(const GridderForTesting&) = delete;

private:
    plat::RunScope scope_;
};

}  // namespace seams
