// ipmtrans's main routine: the program lives in lib/run.cpp.
#include "ipmtrans/lib/run.hpp"

int main(int argc, char** argv) { return ipmtrans::run(argc, argv); }
