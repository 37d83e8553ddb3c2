// Defdump: prints a protocol-definitions file as a text listing.
#include <iostream>
#include <string>
#include <vector>

#include "defdump/defdump.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quillon::defdump::RunDefdump(args, std::cout);
}
