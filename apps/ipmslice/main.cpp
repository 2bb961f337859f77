// ipmslice's main routine: the program lives in lib/run.cpp.
#include "ipmslice/lib/run.hpp"

int main(int argc, char** argv) { return ipmslice::run(argc, argv); }
