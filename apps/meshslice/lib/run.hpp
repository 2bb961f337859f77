// meshslice's entry: the whole program, callable with its command line. It runs
// through plat::run_program in a run scope of its own: every end of the run,
// and any exception, unwinds to it, and it returns the run's status (0 a
// normal end, 1 a detected error, 2 a run-time error) for main to return.
// Nothing of the run outlives the call, so a harness may call it again in
// the same process.
#pragma once

namespace meshslice {

int run(int argc, char** argv);

}  // namespace meshslice
