#pragma once
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerChainSongContext.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/voices/PlayerNoteColumnContext.h"
