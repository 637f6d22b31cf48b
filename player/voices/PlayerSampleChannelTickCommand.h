#pragma once

// Private to the sample voice's sources: the voice's modulation tick command, which lives inside
// the voice (TPlayerSampleChannel::TModulationTickCommand in PlayerSampleChannel.h).

#include "base/threads/Command.h"
#include "player/voices/PlayerSampleChannel.h"
