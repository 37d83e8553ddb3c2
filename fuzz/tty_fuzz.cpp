/*
 * Runs the shared emulation fuzz routine with the Tty terminal type.
 */
#include "emulation_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quillon::FuzzEmulation(quillon::terminal::Tty, data, size);
}
