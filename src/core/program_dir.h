// Where the program keeps its files: $QUILLON_HOME, else the per-user data directory.
// A new directory is created and seeded with the default files (key file, help file).
#pragma once

#include <string>

#include "platform/dos.h"

namespace quillon {

// The program directory, ending in "/". Empty when it cannot be made.
std::string FindProgramDir(const Dos& dos);

// Copies every file of dataDir that the program directory lacks (compared without regard
// to case). Existing files are never overwritten.
void SeedProgramDir(const Dos& dos, const std::string& programDir, const std::string& dataDir);

// The folder of default files shipped with the program, or empty.
std::string FindDataDir(const Dos& dos);

}  // namespace quillon
