#pragma once
#include "base/core/Ptr.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/voices/PlayerVoiceInstrument.h"
