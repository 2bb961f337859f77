// polymask's entry: the whole program, callable with its command line. Ends the
// run through plat::finish() or plat::fail() (which a harness can redirect).
#pragma once

namespace polymask {

int run(int argc, char** argv);

}  // namespace polymask
