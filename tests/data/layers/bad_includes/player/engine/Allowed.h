#pragma once
// The engine builds and drives the song side: it may include every layer of it.
#include "player/PlayerSongEngine.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/routing/MultiSendDspDevice.h"
#include "player/song/PlayerSong.h"
