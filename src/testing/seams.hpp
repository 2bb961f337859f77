// The objects through which the tests set the suite's hooks: a fault on the
// file calls by handle, a fault on the calls by name, the pauses of the rotation routines, the form of the
// gridder's relaxation sweep, the gridder call itself, and the largest grid
// isoline contours in memory. Each module declares its own hook beside its
// code (platform/file_hooks.hpp, platform/system_hooks.hpp,
// minc/curvmn_hooks.hpp, minc/gridcall_hooks.hpp,
// apps/isoline/lib/run_hooks.hpp) and no program sets any. A test sets one through an object named for
// testing whose end takes it away again (the earlier setting holds once
// more), so that a failed assertion between a set and a reset cannot leave a
// hook set for the rest of a test program.
#pragma once

#include <cstdint>
#include <utility>

#include "isoline/lib/run_hooks.hpp"
#include "minc/curvmn_hooks.hpp"
#include "minc/gridcall_hooks.hpp"
#include "platform/file_hooks.hpp"
#include "platform/runscope.hpp"
#include "platform/system_hooks.hpp"

namespace seams {

// A hook set to a value while the object lasts: SET sets it and returns the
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

// The Nth read by handle of the process (1 the first; 0: none) failed while
// the object lasts, every read counted (reads()): a reader's failed read at
// its first refill, or at the one that would find the end once a whole
// reading has counted them. One at a time.
class NthReadFailsForTesting {
public:
    explicit NthReadFailsForTesting(int nth) : seam_((count() = {nth, 0}, fails)) {}
    int reads() const { return count().reads; }

private:
    struct Count {
        int nth = 0, reads = 0;
    };
    static Count& count() {
        static Count c;
        return c;
    }
    static bool fails(plat::IoCall call, int) { return call == plat::IoCall::Read && ++count().reads == count().nth; }
    IoFaultForTesting seam_;
};

// The fault on the calls by name (the looks at a name, the deletions, a
// replaced file's permissions and owner) while the object lasts.
using NameFaultForTesting = SeamForTesting<plat::NameFault, plat::set_name_fault_for_testing>;

// The sweep's form forced while the object lasts.
using SweepKernelForTesting = SeamForTesting<SweepKernel, set_sweep_kernel_for_testing>;

// isoline's largest work grid kept in memory, in bytes, while the object
// lasts (0: every grid goes through a work grid file).
using IsolineMemoryGridForTesting = SeamForTesting<std::int64_t, isoline::set_memory_grid_for_testing>;

// No pauses while the object lasts.
class NoPausesForTesting : SeamForTesting<bool, plat::set_sleep_enabled_for_testing> {
public:
    NoPausesForTesting() : SeamForTesting(false) {}
};

// The gridder call replaced in a run scope the test opened (and the runs
// opened inside it) while the object lasts; the scope's call is the one it
// had again when the object ends. Declared after its scope, so that it ends
// first:
//     plat::RunScope scope;
//     const seams::GridderForTesting gridder(scope, replacement);
class GridderForTesting {
public:
    GridderForTesting(plat::RunScope& scope, MincGridder gridder)
        : scope_(scope), earlier_(minc_set_gridder_for_testing(scope, std::move(gridder))) {}
    ~GridderForTesting() { minc_set_gridder_for_testing(scope_, std::move(earlier_)); }
    GridderForTesting(const GridderForTesting&) = delete;
    GridderForTesting& operator=(const GridderForTesting&) = delete;

private:
    plat::RunScope& scope_;
    MincGridder earlier_;
};

}  // namespace seams
