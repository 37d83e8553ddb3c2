// The platform services one run of the program uses, handed to every routine that needs
// them. The program object owns the real ones; tests build fakes (tests/support/).
#pragma once

#include "platform/child_runner.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text_console.h"
#include "platform/video.h"

namespace quillon {

struct Platform {
  Clock& clock;
  Video& video;
  TextConsole& console;
  Keyboard& keyboard;
  Fossil& fossil;
  Idle& idle;
  Speaker& speaker;
  ChildRunner& child;
  const Dos& dos;
};

}  // namespace quillon
