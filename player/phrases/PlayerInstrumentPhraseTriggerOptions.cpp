/*
 * Binds each audio-side trigger value to its matching document value on construction, so later
 * reads of the getters need no document lookup.
 */
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"

#include "model/phrase/InstrumentPhraseTriggerOptions.h"

TPlayerInstrumentPhraseTriggerOptions::TPlayerInstrumentPhraseTriggerOptions(TInstrumentPhraseTriggerOptions* options)
    : mKeyTracking(this, &options->mKeyTracking),
      mBaseNote(this, &options->mBaseNote),
      mLoop(this, &options->mLoop),
      mLoopStart(this, &options->mLoopStart),
      mLoopEnd(this, &options->mLoopEnd),
      mpDocument(options) {}
