/*
 * Logs the processor's feature mask, then sets up the comb delay-line pool, so the log line stands
 * even when the pool throws.
 */
#include "dsp/startup/AudioEngineStartUp.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "base/vector/VectorDispatch.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"

#include <cstdio>

void InitializeAudioEngine() {
  char line[64];
  std::snprintf(line, sizeof(line), "Detected CPU type: 0x%x", static_cast<unsigned>(ProcessorFeatureMask()));
  WriteLogEntry(TString("IPP"), TString(line));
  TVACombFilterDelayLineAllocator::Register()->OnCreated();
}
