// meshtrans's main routine: the program lives in lib/run.cpp.
#include "meshtrans/lib/run.hpp"

int main(int argc, char** argv) { return meshtrans::run(argc, argv); }
