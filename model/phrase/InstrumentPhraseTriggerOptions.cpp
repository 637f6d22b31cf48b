#include "model/phrase/InstrumentPhraseTriggerOptions.h"

#include "document/NamingRules.h"
#include "model/phrase/InstrumentPhrase.h"

#include <algorithm>

TInstrumentPhraseTriggerOptions::TInstrumentPhraseTriggerOptions() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mBaseNote, LUMBO_MEMBER_ELEMENT_NAME(mBaseNote), kSavedAndUndone);
  AddObservableMember(mKeyTracking, LUMBO_MEMBER_ELEMENT_NAME(mKeyTracking), kSavedAndUndone);
  AddObservableMember(mLoop, LUMBO_MEMBER_ELEMENT_NAME(mLoop), kSavedAndUndone);
  AddObservableMember(mLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mLoopStart), kSavedAndUndone);
  AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kSavedAndUndone);
  InitTypeName();
}

TInstrumentPhraseTriggerOptions::~TInstrumentPhraseTriggerOptions() = default;

void TInstrumentPhraseTriggerOptions::CopyFrom(const TInstrumentPhraseTriggerOptions& other) {
  if (&other == this) {
    return;
  }
  mBaseNote = other.mBaseNote.Value();
  mKeyTracking.SetValue(other.mKeyTracking.Value());
  mLoop = other.mLoop.Value();
  mLoopStart = other.mLoopStart.Value();
  mLoopEnd = other.mLoopEnd.Value();
}

void TInstrumentPhraseTriggerOptions::ClampLoopToPhrase(const TInstrumentPhrase& phrase) {
  mLoopEnd = std::min(mLoopEnd.Value(), phrase.NumberOfLines());
  if (mLoopStart.Value() >= mLoopEnd.Value()) {
    mLoopStart = std::max(mLoopEnd.Value() - 1, 0);
  }
}
