#pragma once

// TPlayerInstrumentPhraseTriggerOptions: the audio side's copy of how a phrase (or a phrase map
// entry) starts and loops: key tracking, base note and loop. The phrase player reads the values
// when it starts and loops a phrase; the document's changes reach them on the Audio role.
//
// Built and destroyed on the GUI role, read on the Audio role.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

class TInstrumentPhraseTriggerOptions;

class TPlayerInstrumentPhraseTriggerOptions : public TAudioObject {
public:
  explicit TPlayerInstrumentPhraseTriggerOptions(TInstrumentPhraseTriggerOptions* options);

  // TInstrumentTypes::TPhraseKeyTrackingMode: 0 none, 1 transpose, 2 offset.
  int KeyTracking() const { return mKeyTracking; }
  int BaseNote() const { return mBaseNote; }
  bool Loop() const { return mLoop; }
  // Lines; the end is the line after the loop.
  int LoopStart() const { return mLoopStart; }
  int LoopEnd() const { return mLoopEnd; }

private:
  TAudioValue<int> mKeyTracking;
  TAudioValue<int> mBaseNote;
  TAudioValue<bool> mLoop;
  TAudioValue<int> mLoopStart;
  TAudioValue<int> mLoopEnd;
  TPtr<TInstrumentPhraseTriggerOptions> mpDocument;
};
