/*
 * Registers the toolkit's settings as document members, fills in the default user colours and
 * tidies restored window positions. The constructor ties each member to an XML element and access
 * flags, so a new setting has to be added here as well as declared. Plain defaults come from the
 * member initialisers in the header, while the colour list is filled here, after registration.
 * OnAfterLoading then works on the values that a load left behind.
 */
#include "gui/core/BaseViewsPrefs.h"

#include "app/graphics/port/ScreenGeometry.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"

namespace {

// A stored position that lies on no screen's work area any more is forgotten; while the
// screen is unknown it is kept (an assumed screen must not destroy a real placement).
void PrefsForgetOffscreenPosition(TObservableBaseType<TPointT<int>>& position) {
  const TPointT<int> point = position.Value();
  // Only the pair (-1, -1) means no position: (-1, 300) can be a real place on a screen left of
  // the main one and goes on to the test.
  if ((point.mX == -1 && point.mY == -1) || !IsScreenKnown()) {
    return;
  }
  const TRectT<int> area = GetScreenWorkArea(point);
  // The far edges are exclusive: in an area from 0 with width 1920, x = 1919 is kept and x = 1920
  // is forgotten. Just the stored point is tested, so a dialog whose far side reaches past the
  // edge keeps its place.
  if (point.mX < area.mX || point.mX >= area.mX + area.mWidth || point.mY < area.mY ||
      point.mY >= area.mY + area.mHeight) {
    position.SetValue(TPointT<int>{-1, -1});
  }
}

}  // namespace

TBaseViewsPrefs::TBaseViewsPrefs() {
// One token gives both the member and its element name, so the two cannot drift apart.
#define LUMBO_BASE_VIEWS_PREF(member) AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), kXmlReadWrite)
  AddXmlComment(TString(u"MIDI Mapping"));
  // The overlay's mode starts at "None" at every start: never written, never read.
  AddObservableMember(mMappingFrameMode, LUMBO_MEMBER_ELEMENT_NAME(mMappingFrameMode), 0);
  LUMBO_BASE_VIEWS_PREF(mMidiLearnModeAllowMultiAssignment);
  LUMBO_BASE_VIEWS_PREF(mMidiLearnModePreferSecondaryMappings);
  AddXmlComment(TString(u"Envelope Editing"));
  LUMBO_BASE_VIEWS_PREF(mCreateEnvelopePointsWithSingleClicks);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorDialogMaximized);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorDialogPosition);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorDialogSize);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorViewDrawModeEnabled);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorViewSnapXEnabled);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorViewSnapXQuantum);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorViewSnapYEnabled);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorViewSnapYQuantum);
  LUMBO_BASE_VIEWS_PREF(mEnvelopeEditorIsDetached);
  AddXmlComment(TString(u"Preset Chooser"));
  LUMBO_BASE_VIEWS_PREF(mPresetChooserDialogAutoClose);
  LUMBO_BASE_VIEWS_PREF(mPresetChooserDialogSize);
  AddXmlComment(TString(u"GUI"));
  LUMBO_BASE_VIEWS_PREF(mShowTooltips);
  LUMBO_BASE_VIEWS_PREF(mLastShownPreferencePane);
  AddXmlComment(TString(u"Keyboard Focus"));
  LUMBO_BASE_VIEWS_PREF(mLockFocusToMiddleFrame);
  AddXmlComment(TString(u"Keyboard/Mouse"));
  LUMBO_BASE_VIEWS_PREF(mWarpCursorOnDrag);
  LUMBO_BASE_VIEWS_PREF(mRightMouseButtonRepeatRate);
  LUMBO_BASE_VIEWS_PREF(mLeftMouseButtonRepeatRate);
  LUMBO_BASE_VIEWS_PREF(mKeyboardRepeatRate);
  AddXmlComment(TString(u"Find And Replace"));
  LUMBO_BASE_VIEWS_PREF(mFindAndReplaceCaseSensitive);
  LUMBO_BASE_VIEWS_PREF(mFindAndReplaceMatchWholeWord);
  AddXmlComment(TString(u"Scripting Dialog"));
  LUMBO_BASE_VIEWS_PREF(mScriptingDialogMaximized);
  LUMBO_BASE_VIEWS_PREF(mScriptingDialogPosition);
  LUMBO_BASE_VIEWS_PREF(mScriptingDialogSize);
  LUMBO_BASE_VIEWS_PREF(mScriptingDialogSplitterSize);
  AddXmlComment(TString(u"Scripting Editor"));
  LUMBO_BASE_VIEWS_PREF(mScriptingEditorCompletionMode);
  LUMBO_BASE_VIEWS_PREF(mScriptingEditorHoverTips);
  LUMBO_BASE_VIEWS_PREF(mScriptingEditorFontSize);
  AddObservableListMember(mScriptTerminalHistory, LUMBO_MEMBER_ELEMENT_NAME(mScriptTerminalHistory), kXmlReadWrite);
  AddXmlComment(TString(u"Tool Browser"));
  LUMBO_BASE_VIEWS_PREF(mScriptingToolBrowserMaximized);
  LUMBO_BASE_VIEWS_PREF(mScriptingToolBrowserPosition);
  LUMBO_BASE_VIEWS_PREF(mScriptingToolBrowserSize);
  AddXmlComment(TString(u"Color Picker"));
  AddObservableListMember(mColorPickerUserColors, LUMBO_MEMBER_ELEMENT_NAME(mColorPickerUserColors), kXmlReadWrite);
  LUMBO_BASE_VIEWS_PREF(mColorPickerApplyAll);
#undef LUMBO_BASE_VIEWS_PREF
  InitTypeName();

  // Emptied before the defaults go in, so that the list holds exactly those entries, in the order
  // of DefaultUserColors.
  while (mColorPickerUserColors.Count() > 0) {
    mColorPickerUserColors.RemoveAt(mColorPickerUserColors.Count() - 1);
  }
  for (const TColor& colour : DefaultUserColors()) {
    mColorPickerUserColors.Append(colour);
  }
}

std::vector<TColor> TBaseViewsPrefs::DefaultUserColors() {
  // Hues are fractions of a full turn: 1/12 is 30 degrees, 1/6 is 60. Seven hues in four shades
  // plus four greys give the 32 of kDefaultUserColorCount; the constant only reserves room here,
  // so it has to change together with these tables.
  static constexpr float kHues[] = {0.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.3611f, 0.6111f, 0.7583f, 0.8889f};
  std::vector<TColor> colours;
  colours.reserve(kDefaultUserColorCount);
  for (const float hue : kHues) {
    colours.push_back(ColorFromHsv(hue, 1.0f, 1.0f));
    colours.push_back(ColorFromHsv(hue, 1.0f, 0.6f));
    colours.push_back(ColorFromHsv(hue, 0.35f, 0.6f));
    colours.push_back(ColorFromHsv(hue, 0.5f, 1.0f));
  }
  // With saturation 0 the hue has no effect, so these run from black to white.
  for (const float value : {0.0f, 0.33f, 0.66f, 1.0f}) {
    colours.push_back(ColorFromHsv(0.0f, 0.0f, value));
  }
  return colours;
}

// The checks run whether or not the load succeeded. They go through SetValue, so observers hear of
// a forgotten position.
void TBaseViewsPrefs::OnAfterLoading(bool succeeded) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PrefsForgetOffscreenPosition(mScriptingDialogPosition);
  PrefsForgetOffscreenPosition(mScriptingToolBrowserPosition);
}
