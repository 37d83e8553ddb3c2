// The host's speaker: a square wave through SDL2 audio when the build has SDL2 and an
// audio device opens; silent otherwise, or when QUILLON_SOUND=off.
#pragma once

#include <memory>

#include "platform/speaker.h"

namespace quillon {

// Never fails: without sound it returns a silent speaker.
std::unique_ptr<Speaker> MakeHostSpeaker();

}  // namespace quillon
