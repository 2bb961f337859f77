// obsadjust's main routine: the program lives in lib/run.cpp.
#include "obsadjust/lib/run.hpp"

int main(int argc, char** argv) { return obsadjust::run(argc, argv); }
