#pragma once

// TPatternEditorPrefs: how the pattern editors look and behave: the pattern matrix, the
// pattern editor's number format, spacing, font, navigation and track display, the edit step
// and the advanced-edit panes. The phrase editor follows the font, spacing, number format,
// highlighting and navigation members and steps by the edit step; the rest is stored, saved
// and loaded for the panes that edit it. One per plug-in instance, kept in the product's
// preferences; every member is saved, none is undoable. GUI thread.

#include "base/globals/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

enum TPatternFontSize : int {
  kPatternFontSmall = 0,
  kPatternFontNormal = 1,
  kPatternFontBig = 2,
  kPatternFontHuge = 3,
};

template <>
struct TEnumValueNames<TPatternFontSize> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Small", "Normal", "Big", "Huge"};
    return kNames;
  }
};

class TPatternEditorPrefs : public TSingleton<TPatternEditorPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPatternEditorPrefs;
  using TSingleton<TPatternEditorPrefs>::CreateInstance;

  TPatternEditorPrefs();

  // "Pattern Sequencer / Matrix"
  TObservableBaseType<bool> mPatternMatrixIsVisible{false};
  TObservableBaseType<bool> mPatternMatrixShowTrackNames{true};
  TObservableBaseType<bool> mPatternMatrixShowTrackMeters{true};
  TObservableBaseType<bool> mPatternMatrixShowTrackColors{true};
  TObservableBaseType<bool> mPatternMatrixShowContentRepeats{false};
  TObservableBaseType<bool> mPatternMatrixOrientationFlipped{false};
  // "Pattern Editor"
  TObservableBaseType<bool> mPatternNrFormatIsHex{false};
  TObservableBaseType<bool> mHideZeroPatternEffects{true};
  TObservableBaseType<bool> mContinuesPatternEditing{false};
  TObservableBaseType<bool> mShowPreviousAndNextPattern{true};
  TObservableBaseType<bool> mSyntaxHighlightingInPattern{true};
  TObservableBaseType<int> mPatternVSpacing{1};
  TObservableBaseType<int> mPatternHSpacing{1};
  TObservableEnum<TPatternFontSize> mPatternFont{kPatternFontNormal};
  TObservableBaseType<bool> mSingleClickNavigationInPatternEditor{true};
  TObservableBaseType<bool> mInstantDragAndDropInPatternEditor{true};
  TObservableBaseType<bool> mPatternEditorShowTrackColors{true};
  TObservableBaseType<bool> mPatternEditorViewRouting{false};
  TObservableBaseType<bool> mPatternEditorViewPanning{false};
  TObservableBaseType<bool> mPatternEditorSingleTrackModeInMatrix{false};
  TObservableBaseType<int> mPatternEditStep{1};
  TObservableBaseType<bool> mRecordParameterTweaksToEnvelopes{false};
  TObservableBaseType<bool> mAdvancedEditIsVisible{false};
  TObservableBaseType<bool> mAdvancedEditMaskPaneIsVisible{false};
  TObservableBaseType<bool> mAdvancedEditCutCopyPaneIsVisible{true};
  TObservableBaseType<bool> mAdvancedEditEffectPaneIsVisible{false};
  TObservableBaseType<bool> mAdvancedEditInstrumentPaneIsVisible{false};
  TObservableBaseType<bool> mAdvancedEditNotePaneIsVisible{false};
};
