// An instrument plays live notes only through the player's note input.
#include "player/live/NoteOnOffInputHandler.h"
