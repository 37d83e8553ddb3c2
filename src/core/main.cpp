/*
 * Hands the arguments to RunProgram and returns its exit code.
 */
#include "core/program.h"

int main(int argc, char** argv) { return quillon::RunProgram(argc, argv); }
