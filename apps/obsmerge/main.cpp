// obsmerge's main routine: the program lives in lib/run.cpp.
#include "obsmerge/lib/run.hpp"

int main(int argc, char** argv) { return obsmerge::run(argc, argv); }
