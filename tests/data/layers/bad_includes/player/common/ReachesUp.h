#pragma once
// The shared bottom of the player must not use the modulation above it.
#include "player/modulation/PlayerSampleModulationState.h"
