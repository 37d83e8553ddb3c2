// The program's entry: builds the real platform, runs the program object, and restores
// the host terminal on every way out.
#pragma once

#include <string>

namespace quillon {

// The text `quillon --help` prints.
std::string HelpText();

int RunProgram(int argc, char** argv);

}  // namespace quillon
