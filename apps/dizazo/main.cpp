// dizazo's main routine: the program lives in lib/run.cpp.
#include "dizazo/lib/run.hpp"

int main(int argc, char** argv) { return dizazo::run(argc, argv); }
