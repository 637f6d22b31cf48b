/*
 * Binds the pattern matrix and pattern editor settings to the XML. Each registration takes the
 * element name from the member's own name, so renaming a member also renames its element, and a
 * value saved under the former name no longer reaches it.
 */
#include "views/prefs/PatternEditorPrefs.h"

#include "views/prefs/PreferenceMembers.h"

TPatternEditorPrefs::TPatternEditorPrefs() {
  // The defaults are not set here: the member initialisers in the class have run before this body,
  // so each member is registered with its default already in place.
  AddXmlComment(TString(u"Pattern Sequencer / Matrix"));
  LUMBO_SAVED_PREF(mPatternMatrixIsVisible);
  LUMBO_SAVED_PREF(mPatternMatrixShowTrackNames);
  LUMBO_SAVED_PREF(mPatternMatrixShowTrackMeters);
  LUMBO_SAVED_PREF(mPatternMatrixShowTrackColors);
  LUMBO_SAVED_PREF(mPatternMatrixShowContentRepeats);
  LUMBO_SAVED_PREF(mPatternMatrixOrientationFlipped);
  // Starts the second group; the comment carries no setting.
  AddXmlComment(TString(u"Pattern Editor"));
  LUMBO_SAVED_PREF(mPatternNrFormatIsHex);
  LUMBO_SAVED_PREF(mHideZeroPatternEffects);
  LUMBO_SAVED_PREF(mContinuesPatternEditing);
  LUMBO_SAVED_PREF(mShowPreviousAndNextPattern);
  LUMBO_SAVED_PREF(mSyntaxHighlightingInPattern);
  LUMBO_SAVED_PREF(mPatternVSpacing);
  LUMBO_SAVED_PREF(mPatternHSpacing);
  LUMBO_SAVED_PREF(mPatternFont);
  LUMBO_SAVED_PREF(mSingleClickNavigationInPatternEditor);
  LUMBO_SAVED_PREF(mInstantDragAndDropInPatternEditor);
  LUMBO_SAVED_PREF(mPatternEditorShowTrackColors);
  LUMBO_SAVED_PREF(mPatternEditorViewRouting);
  LUMBO_SAVED_PREF(mPatternEditorViewPanning);
  LUMBO_SAVED_PREF(mPatternEditorSingleTrackModeInMatrix);
  LUMBO_SAVED_PREF(mPatternEditStep);
  LUMBO_SAVED_PREF(mRecordParameterTweaksToEnvelopes);
  LUMBO_SAVED_PREF(mAdvancedEditIsVisible);
  LUMBO_SAVED_PREF(mAdvancedEditMaskPaneIsVisible);
  LUMBO_SAVED_PREF(mAdvancedEditCutCopyPaneIsVisible);
  LUMBO_SAVED_PREF(mAdvancedEditEffectPaneIsVisible);
  LUMBO_SAVED_PREF(mAdvancedEditInstrumentPaneIsVisible);
  LUMBO_SAVED_PREF(mAdvancedEditNotePaneIsVisible);
  InitTypeName();
}
