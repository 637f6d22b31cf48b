/*
 * Registers the trigger options as saved and undoable members and copies them between instances,
 * as when a mapping takes over its phrase's settings.
 */
#include "model/phrase/InstrumentPhraseTriggerOptions.h"

#include "document/NamingRules.h"

TInstrumentPhraseTriggerOptions::TInstrumentPhraseTriggerOptions() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mBaseNote, LUMBO_MEMBER_ELEMENT_NAME(mBaseNote), kSavedAndUndone);
  AddObservableMember(mKeyTracking, LUMBO_MEMBER_ELEMENT_NAME(mKeyTracking), kSavedAndUndone);
  AddObservableMember(mLoop, LUMBO_MEMBER_ELEMENT_NAME(mLoop), kSavedAndUndone);
  AddObservableMember(mLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mLoopStart), kSavedAndUndone);
  AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kSavedAndUndone);
  InitTypeName();
}

// Assigns values into the existing members, which stay registered with this node. The loop is
// taken as it is, without a check against any phrase's length.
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
