// ipdgrids's main routine: the program lives in lib/run.cpp.
#include "ipdgrids/lib/run.hpp"

int main(int argc, char** argv) { return ipdgrids::run(argc, argv); }
