#pragma once

// TBaseViewsPrefs: the toolkit's user settings that belong to no one editor, one per plug-in
// instance, kept in the product's preferences (element "BaseViewsPrefs"): the MIDI and macro
// mapping overlay and MIDI-learn options, the envelope editor's and preset chooser's dialog
// state, tooltips, keyboard focus and mouse and keyboard repeat periods (milliseconds),
// find-and-replace options, the script editor's and tool browser's settings and the colour
// picker's user colours.
//
// Every member but the mapping overlay's mode is saved, grouped under XML comments; none is
// undoable. The mapping mode is never stored, so it is "None" after every start. A stored
// position or size of (-1, -1) means none: the dialog chooses its own. After loading, a stored
// script dialog or tool browser position that lies on no screen any more reads back as
// (-1, -1) (kept as stored while the screen is unknown). Readers take the values directly;
// writers go through SetValue so that observers hear of it. GUI thread.

#include "base/globals/Singleton.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

#include <vector>

class TBaseViewsPrefs : public TSingleton<TBaseViewsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotBaseViewsPrefs;
  using TSingleton<TBaseViewsPrefs>::CreateInstance;

  enum TMappingMode : int {
    kMappingModeNone = 0,
    kMappingModeMidi = 1,
    kMappingModeMacro = 2,
  };
  enum TScriptingEditorCompletionMode : int {
    kCompletionWhileTyping = 0,
    kCompletionManual = 1,
  };
  // The colour picker's default user colours.
  static constexpr int kDefaultUserColorCount = 32;

  TBaseViewsPrefs();

  // The user colours as they are after construction: four shades of seven hues, then four greys.
  static std::vector<TColor> DefaultUserColors();

  void OnAfterLoading(bool succeeded) override;

  TObservableEnum<TMappingMode> mMappingFrameMode{kMappingModeNone};
  TObservableBaseType<bool> mMidiLearnModeAllowMultiAssignment{false};
  TObservableBaseType<bool> mMidiLearnModePreferSecondaryMappings{true};
  TObservableBaseType<bool> mShowTooltips{true};
  TObservableBaseType<int> mLastShownPreferencePane{0};
  TObservableBaseType<bool> mWarpCursorOnDrag{true};
  TObservableBaseType<bool> mLockFocusToMiddleFrame{true};
  TObservableBaseType<int> mRightMouseButtonRepeatRate{60};
  TObservableBaseType<int> mLeftMouseButtonRepeatRate{20};
  TObservableBaseType<int> mKeyboardRepeatRate{40};
  TObservableBaseType<bool> mFindAndReplaceCaseSensitive{false};
  TObservableBaseType<bool> mFindAndReplaceMatchWholeWord{false};
  TObservableBaseType<bool> mScriptingDialogMaximized{false};
  TObservableBaseType<TPointT<int>> mScriptingDialogPosition{TPointT<int>{-1, -1}};
  TObservableBaseType<TPointT<int>> mScriptingDialogSize{TPointT<int>{-1, -1}};
  TObservableBaseType<int> mScriptingDialogSplitterSize{240};
  TObservableEnum<TScriptingEditorCompletionMode> mScriptingEditorCompletionMode{kCompletionWhileTyping};
  TObservableBaseType<bool> mScriptingEditorHoverTips{true};
  TObservableBaseType<int> mScriptingEditorFontSize{11};
  TObservableList<TObservableBaseType<TString>> mScriptTerminalHistory;
  TObservableBaseType<bool> mScriptingToolBrowserMaximized{false};
  TObservableBaseType<TPointT<int>> mScriptingToolBrowserPosition{TPointT<int>{-1, -1}};
  TObservableBaseType<TPointT<int>> mScriptingToolBrowserSize{TPointT<int>{-1, -1}};
  TObservableBaseType<bool> mCreateEnvelopePointsWithSingleClicks{false};
  TObservableBaseType<bool> mEnvelopeEditorDialogMaximized{false};
  TObservableBaseType<TPointT<int>> mEnvelopeEditorDialogPosition{TPointT<int>{-1, -1}};
  TObservableBaseType<TPointT<int>> mEnvelopeEditorDialogSize{TPointT<int>{-1, -1}};
  TObservableBaseType<bool> mEnvelopeEditorViewDrawModeEnabled{false};
  TObservableBaseType<bool> mEnvelopeEditorViewSnapXEnabled{false};
  TObservableBaseType<int> mEnvelopeEditorViewSnapXQuantum{16};
  TObservableBaseType<bool> mEnvelopeEditorViewSnapYEnabled{false};
  TObservableBaseType<int> mEnvelopeEditorViewSnapYQuantum{24};
  TObservableBaseType<bool> mEnvelopeEditorIsDetached{false};
  TObservableBaseType<bool> mPresetChooserDialogAutoClose{true};
  TObservableBaseType<TPointT<int>> mPresetChooserDialogSize{TPointT<int>{-1, -1}};
  TObservableList<TObservableBaseType<TColor>> mColorPickerUserColors;
  TObservableBaseType<bool> mColorPickerApplyAll{false};
};

template <>
struct TEnumValueNames<TBaseViewsPrefs::TMappingMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Midi Mapping", "Macro Mapping"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TBaseViewsPrefs::TScriptingEditorCompletionMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"While Typing", "Manual"};
    return kNames;
  }
};
