// isoline's main routine: the program lives in lib/run.cpp.
#include "isoline/lib/run.hpp"

int main(int argc, char** argv) { return isoline::run(argc, argv); }
