// polymask's main routine: the program lives in lib/run.cpp.
#include "polymask/lib/run.hpp"

int main(int argc, char** argv) { return polymask::run(argc, argv); }
