// meshexport's main routine: the program lives in lib/run.cpp.
#include "meshexport/lib/run.hpp"

int main(int argc, char** argv) { return meshexport::run(argc, argv); }
