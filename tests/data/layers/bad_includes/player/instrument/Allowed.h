#pragma once
#include "player/PlayerNoteInput.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/plugins/AudioPluginDspDevice.h"
