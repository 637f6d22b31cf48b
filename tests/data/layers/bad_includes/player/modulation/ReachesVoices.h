#pragma once
// Modulation sits below the voices that play it.
#include "player/voices/PlayerSample.h"
