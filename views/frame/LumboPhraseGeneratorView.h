#pragma once

// TLumboPhraseGeneratorView: the phrase page of the editor frame. Top to bottom: the phrase
// editor with the phrase properties bar, then the bottom strip with the three controller macros,
// the octave and velocity of computer-keyboard note input, the phrase map over its piano (or,
// while a pattern phrase is open, the computer keyboard in the piano's place), and the phrase
// grid with the preview transport and the playback-mode switch.
//
//   TPtr<TLumboPhraseGeneratorView> page = new TLumboPhraseGeneratorView(
//       song, reveal, &prefs.mEditorIsVisible, {frame, &TFrame::ShowPhraseEditor}, doors);
//   frame->SetLengthPolicies(..., new TFixedLength(page->CompactHeight()));   // compact mode
//
// Collapsed (compact mode) it is CompactHeight high; CompactHeightChanged tells the frame
// (code 3) that the collapsed height changed. Everything shown is read from the song's selected
// instrument and phrase on each update pass, through the page's linked values; nothing is
// cached. In edit mode the computer keyboard's keys carry what typing them would enter at the
// phrase editor's cursor, and a click on such a key enters it. The editor's doors the page is
// made with go on to the phrase editor, the map and piano, the properties bar and the grid; the
// preview transport reads the engine's audition through its own. GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/common/ComputerKeyboardView.h"
#include "views/prefs/EditorDoors.h"

#include <array>
#include <vector>

template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonField;
template <class T>
class TValueBox;
class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterDeviceParameter;
class TFocusRootView;
class TInstrumentMacroKnobView;
class TInstrumentPhrase;
class TInstrumentPhraseEditorView;
class TInstrumentPhraseGenerator;
class TInstrumentPhraseGridView;
class TInstrumentPhraseMapAndPianoContentView;
class TInstrumentPhraseMapAndPianoScrollerView;
class TInstrumentPhraseMapPropertiesView;
class TKorvaneInstrument;
class TKorvaneSong;

class TLumboPhraseGeneratorView : public TView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  // Brings the phrase page to the front: the frame that shows the page passes its own.
  using TShowPhraseEditor = TDelegate<void()>;
  using TKeyLabel = TComputerKeyboardView::TKeyLabel;

  // editorIsVisible: the product preference of compact mode; null reads as always visible.
  // showPhraseEditor: runs first when the grid or its identicon opens the phrase editor;
  // empty, the page only marks the editor visible.
  TLumboPhraseGeneratorView(TKorvaneSong* song, TRevealParameter revealParameter,
                            TObservableBaseType<bool>* editorIsVisible = nullptr,
                            TShowPhraseEditor showPhraseEditor = {}, const TEditorDoors& doors = {});
  ~TLumboPhraseGeneratorView() override;

  // The bottom strip's content height with the page's top and bottom margins.
  int CompactHeight() const;
  TObservableBang& CompactHeightChanged() { return mCompactHeightChanged; }
  // The view that takes the keyboard focus when the phrase page comes to front, or null.
  TFocusRootView* FocusTargetView() const;
  void FocusableViews(std::vector<TFocusRootView*>& views) const;

  // ---- derived conditions
  bool IsPhraseEditorShown() const;
  bool HasPhrases() const;
  bool HasSelectedPhrase() const;
  bool IsComputerKeyboardShown() const;

  // ---- the passes the watchers run
  void UpdateLayout();
  void UpdateScaleHighlights();
  void UpdateKeyLabels();
  // The labels for the phrase editor's cursor; empty outside edit mode or without a phrase.
  std::vector<TKeyLabel> KeyLabels() const;
  // What a click on a key with a label does (the keyboard's override action).
  void EnterKey(int keyCode);

  // ---- view operations
  void OnResized() override;
  void OnSkinChanged() override;

  // ---- children, for the frame and the tests
  TInstrumentPhraseEditorView& PhraseEditor() const { return *mpPhraseEditor; }
  TDynamicColumnLayoutView& PhraseEditorColumn() const { return *mpPhraseEditorColumn; }
  TView& EditorGap() const { return *mpEditorGap; }
  TDynamicRowLayoutView& BottomStrip() const { return *mpBottomStrip; }
  TInstrumentMacroKnobView& Macro(int index) const { return *mpMacros[size_t(index)]; }
  TDynamicColumnLayoutView& InputColumn() const { return *mpInputColumn; }
  TValueBox<int>& OctaveBox() const { return *mpOctaveBox; }
  TSwitchButton<bool>& VelocitySwitch() const { return *mpVelocitySwitch; }
  TValueBox<int>& VelocityBox() const { return *mpVelocityBox; }
  TInstrumentPhraseMapAndPianoScrollerView& MapScroller() const { return *mpMapScroller; }
  TInstrumentPhraseMapAndPianoContentView& MapContent() const { return *mpMapContent; }
  TDynamicRowLayoutView& KeyboardRow() const { return *mpKeyboardRow; }
  TComputerKeyboardView& ComputerKeyboard() const { return *mpComputerKeyboard; }
  TView& GridSeparator() const { return *mpGridSeparator; }
  TDynamicRowLayoutView& GridColumnRow() const { return *mpGridColumnRow; }
  TInstrumentPhraseGridView& Grid() const { return *mpGrid; }
  TSwitchButton<bool>& PlayButton() const { return *mpPlayButton; }
  TButton& StopButton() const { return *mpStopButton; }
  TSwitchButton<bool>& SyncSwitch() const { return *mpSyncSwitch; }
  TSwitchButtonField<int>& PlaybackModeSwitch() const { return *mpPlaybackModeSwitch; }
  TInstrumentPhraseMapPropertiesView& PropertiesBar() const { return *mpPropertiesBar; }

private:
  void BuildEditorColumn();
  void BuildMacroArea();
  void BuildInputColumn();
  void BuildMapColumn();
  void BuildGridColumn();
  void InstallWatchers();

  TKorvaneInstrument* Instrument() const;
  TInstrumentPhraseGenerator* Generator() const;
  TInstrumentPhrase* OpenPhrase() const;
  bool EditorIsVisible() const;
  bool IsEditModeOn() const;
  bool IsPianoStripPlain() const;
  bool IsMapFocusable() const;
  // Which list of labels the cursor asks for (-1 none); what the cursor watcher follows.
  int KeyLabelKind() const;
  int ScaleState() const;

  // ---- linked-value getters and setters
  int PlaybackMode() const;
  void SetPlaybackMode(int mode);
  bool PlaybackSync() const;
  void SetPlaybackSync(bool sync);
  bool IsPreviewPlaying() const;
  void StartPreview(bool);
  void OnPlayClicked(int);
  int Velocity() const;
  void SetVelocity(int velocity);
  bool VelocityEnabled() const;
  void SetVelocityEnabled(bool enabled);

  // ---- watchers, each on code 3
  void FitGridPage();
  void FollowPhraseEditorShown();
  void FollowVelocityEnabled();
  void FollowSelectedPhrase();

  TPtr<TKorvaneSong> mpSong;
  TEditorDoors mDoors;
  TRevealParameter mRevealParameter;
  TShowPhraseEditor mShowPhraseEditor;
  TWeakPtr<TObservableBaseType<bool>> mpEditorIsVisible;
  TObservableBang mCompactHeightChanged;

  TPtr<TDynamicColumnLayoutView> mpPageColumn;
  TPtr<TDynamicColumnLayoutView> mpPhraseEditorColumn;
  TPtr<TView> mpEditorGap;
  TPtr<TDynamicRowLayoutView> mpBottomStrip;
  std::array<TPtr<TInstrumentMacroKnobView>, 3> mpMacros;
  TPtr<TDynamicColumnLayoutView> mpInputColumn;
  TPtr<TValueBox<int>> mpOctaveBox;
  TPtr<TSwitchButton<bool>> mpVelocitySwitch;
  TPtr<TValueBox<int>> mpVelocityBox;
  // The map area: mpMapScroller above mpKeyboardRow.
  TPtr<TDynamicColumnLayoutView> mpMapColumn;
  TPtr<TInstrumentPhraseMapAndPianoScrollerView> mpMapScroller;
  TPtr<TInstrumentPhraseMapAndPianoContentView> mpMapContent;
  TPtr<TDynamicRowLayoutView> mpKeyboardRow;
  TPtr<TComputerKeyboardView> mpComputerKeyboard;
  TPtr<TView> mpGridSeparator;
  TPtr<TDynamicRowLayoutView> mpGridColumnRow;
  TPtr<TInstrumentPhraseGridView> mpGrid;
  TPtr<TSwitchButton<bool>> mpPlayButton;
  TPtr<TButton> mpStopButton;
  TPtr<TSwitchButton<bool>> mpSyncSwitch;
  TPtr<TSwitchButtonField<int>> mpPlaybackModeSwitch;
  TPtr<TInstrumentPhraseEditorView> mpPhraseEditor;
  TPtr<TInstrumentPhraseMapPropertiesView> mpPropertiesBar;
  // The linked values the watchers follow; the page owns them.
  TObservable* mpVelocityEnabledValue = nullptr;
};
