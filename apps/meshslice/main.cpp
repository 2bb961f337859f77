// meshslice's main routine: the program lives in lib/run.cpp.
#include "meshslice/lib/run.hpp"

int main(int argc, char** argv) { return meshslice::run(argc, argv); }
