#pragma once
#include "dsp/audio/Rampable.h"
#include "model/InstrumentTypes.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/VoiceFilterBank.h"
