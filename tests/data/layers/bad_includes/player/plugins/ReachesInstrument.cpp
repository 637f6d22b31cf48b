// A hosted plug-in's device knows nothing of the instrument that plays it.
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
