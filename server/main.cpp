// main.cpp: the entry point of the server program; everything happens in
// run_pbx (startup.cpp). Linked with the real host layer (host_real.cpp).
#include "startup.h"

int main(int argc, char** argv) { return kovo::run_pbx(argc, argv); }
