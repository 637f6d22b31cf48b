// Voices read their instrument only through the voice-side view.
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
