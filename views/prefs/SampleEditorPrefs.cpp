/*
 * Lists which sample editor settings go into the preference file and which last for the instance
 * alone, and keeps the object in the sample operations' hook from construction to destruction.
 */
#include "views/prefs/SampleEditorPrefs.h"

#include "base/threads/ThreadManager.h"
#include "views/prefs/PreferenceMembers.h"

TSampleEditorPrefs::TSampleEditorPrefs() {
  LUMBO_SAVED_PREF(mUpperRulerFormat);
  LUMBO_SAVED_PREF(mLowerRulerFormat);
  LUMBO_SAVED_PREF(mSnappingEnabled);
  LUMBO_SAVED_PREF(mSnapMode);
  LUMBO_SAVED_PREF(mRecordDialogPosition);
  LUMBO_SAVED_PREF(mUndoInSampleEditor);
  LUMBO_SAVED_PREF(mRenderSlicesUseInstrumentColumn);
  LUMBO_SAVED_PREF(mRenderSlicesLinesPerBeat);
  LUMBO_SAVED_PREF(mRenderSlicesDelayValueQuantum);
  LUMBO_SAVED_PREF(mRenderSampleFxUseTrackDsps);
  LUMBO_UNSAVED_PREF(mDrawToolEnabled);
  LUMBO_UNSAVED_PREF(mShowOnsetDetectionGraph);
  LUMBO_UNSAVED_PREF(mOnsetDetectionSensitivity);
  LUMBO_UNSAVED_PREF(mAdjustSampleVolume);
  LUMBO_UNSAVED_PREF(mInsertSilenceMode);
  LUMBO_UNSAVED_PREF(mInsertSilenceSeconds);
  LUMBO_UNSAVED_PREF(mInsertSilenceSamples);
  LUMBO_UNSAVED_PREF(mMixPasteMode);
  LUMBO_UNSAVED_PREF(mMixPasteVolume);
  InitTypeName();
  // Comes last, so a sample operation that asks through the hook meets an object whose members are
  // already listed.
  TSampleEditingPrefs::Register(this);
}

TSampleEditorPrefs::~TSampleEditorPrefs() { TSampleEditingPrefs::Unregister(this); }

void TSampleEditorPrefs::OnAfterLoading(bool succeeded) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDocumentNode::OnAfterLoading(succeeded);
  // Runs after the base class step and whatever succeeded says, so the position is checked after a
  // failed load too.
  ForgetPositionOutsideWorkArea(mRecordDialogPosition);
}
