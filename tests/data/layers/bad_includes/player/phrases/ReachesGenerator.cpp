// A phrase reads the generator that owns it only through TPlayerPhraseOwner.
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
