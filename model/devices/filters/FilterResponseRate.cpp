/*
 * Picks the engine's sample rate when it is positive and 44100 otherwise.
 */
#include "model/devices/filters/FilterResponseRate.h"

#include "model/hooks/PlayerEngineHook.h"

double FilterResponseSampleRate() {
  if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && engine->SampleRate() > 0) {
    return engine->SampleRate();
  }
  return 44100.0;
}
