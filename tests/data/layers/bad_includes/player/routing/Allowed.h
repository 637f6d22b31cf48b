#pragma once
#include "player/chains/DspDevice.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
