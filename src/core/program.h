#pragma once

namespace quillon {
int RunProgram(int argc, char** argv);
}
