#include "core/program.h"

namespace quillon {
int RunProgram(int, char**) { return 0; }
}  // namespace quillon
