#pragma once

// TLumboEditorFrameView: the body of the plug-in's editor window, everything beside the disk
// browser that edits the song's selected instrument. From top to bottom: the global properties
// bar, then a left column with the sample navigator (on the MIDI tab the MIDI side pane) and a
// right column with the six editor tabs, the current tab's editors, the phrase generator and the
// status bar. The current tab is never stored: it is read from the instrument and the views on
// every update pass; only the tab to restore after compact mode is kept.
//
// The frame reads two product preferences (whether the editor is shown, the navigator's width)
// through the observables it is given, and reaches the window around it only through the hooks
// its owner sets: the window refit after a compact-mode layout change and the request of the
// "Editor" toggle. Without a request hook the toggle writes the preference itself. The engine,
// the audio and MIDI devices and the live input it reaches only through the editor's doors
// (views/prefs/EditorDoors.h) its owner hands in, which it hands on to the pages and panes it
// builds, each part the doors it uses; without them (a frame on its own, as in a test) the
// editors act as without an engine.
//
//   TPtr<TLumboEditorFrameView> frame = new TLumboEditorFrameView(
//       song, {&prefs.mEditorIsVisible, &prefs.mSampleNavigatorWidth}, status, InstanceEditorDoors());
//   frame->mRefitWindowHook = [this]() { RefitWindow(); };
//
// The newest frame of an instance is Instance(), and the instance's page switcher; closing it
// makes the one before current again.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TBackgroundView;
class TCommentsEditorFrame;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterDeviceParameter;
class TFocusRootView;
class TKorvaneInstrument;
class TKorvaneSong;
class TLumboEditorFrameView;
class TLumboGlobalPropertiesView;
class TLumboPhraseGeneratorView;
class TMidiGeneratorSidepaneView;
class TMidiGeneratorView;
class TObservable;
class TRecolorableBitmapView;
class TResizeSeparator;
class TSampleGeneratorView;
class TSampleNavigatorView;
class TSwitchableView;
template <class T>
class TSwitchButtonField;

// The envelope editor laid over the current tab's editor.
class TLumboEmbeddedEnvelopeEditorView : public TEmbeddedEnvelopeEditorView {
public:
  explicit TLumboEmbeddedEnvelopeEditorView(TLumboEditorFrameView* frame);

  void OnEditorShown() override;
  void OnEditorClosed() override;

private:
  TWeakPtr<TLumboEditorFrameView> mpFrame;
};

// The product preferences the frame follows.
struct TLumboEditorFramePreferences {
  TObservableBaseType<bool>* mEditorIsVisible = nullptr;
  TObservableBaseType<int>* mSampleNavigatorWidth = nullptr;
};

class TLumboEditorFrameView : public TGloballyAccessible<TLumboEditorFrameView>,
                              public TEditorPageSwitcher,
                              public TView {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotLumboEditorFrameView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotLumboEditorFrameViewPrevious;
  // The frame itself (the shell's); the editors below it reach it as TEditorPageSwitcher.
  using TGloballyAccessible<TLumboEditorFrameView>::Instance;
  static constexpr int kMinimumNavigatorWidth = 148;
  static constexpr int kMaximumNavigatorWidth = 260;
  static constexpr int kDividerThickness = 2;
  static constexpr int kStatusBarHeight = 22;
  static constexpr int kTabFieldHeight = 22;

  // The status bar is the owner's (null: an empty strip in its place).
  TLumboEditorFrameView(TKorvaneSong* song, const TLumboEditorFramePreferences& preferences,
                        TView* statusView, const TEditorDoors& doors = {});
  ~TLumboEditorFrameView() override;

  TKorvaneSong* Song() const { return mpSong.Get(); }

  // ---- tabs
  void ShowPhraseEditor();
  // Back to the sample editor page shown last; nothing while the phrase editor is hidden.
  void HidePhraseEditor();
  void ShowKeyzoneEditor() override;
  void ShowKeyzoneEditorUnfocused() override;
  void ShowWaveformEditor() override;
  void ShowModulationEditor() override;
  void ShowEffectsEditor() override;
  void ShowMidiEditor();
  // The Waveform, Modulation or Effects page as its Show...Editor shows it, the keyboard focus
  // left where it is (the disk browser after a load).
  void ShowSampleEditorPageUnfocused(int tab) override;
  void SetCurrentTab(int tab);
  int CurrentTab() const;
  void FocusNavigator();
  int RememberedTab() const { return mRememberedTab; }
  bool IsTabMarked(int tab) const;

  // ---- layout and window support
  int MinimumWidth() const;
  int MinimumHeight() const;
  bool FitNavigatorWidth();
  void CollectFocusViews(std::vector<TFocusRootView*>& views) const;
  void PlaceEmbeddedEnvelopeEditor();
  void RevealParameter(TFilterDeviceParameter* parameter);
  void SetSuspendNavigatorFit(bool suspend) { mSuspendNavigatorFit = suspend; }
  bool IsNavigatorFitSuspended() const { return mSuspendNavigatorFit; }
  bool IsEditorVisible() const;
  // The "Editor" toggle's request: through the owner's hook, else straight to the preference.
  void RequestEditorVisible(bool visible);

  void OnUpdate() override;
  void OnResized() override;
  void OnSkinChanged() override;

  // Set by the owner: refits the window to the content in compact mode.
  std::function<void()> mRefitWindowHook;
  // Set by the owner: shows or hides the editor, negotiating the window's size.
  std::function<void(bool)> mSetEditorVisibleHook;

  // ---- parts (the owner, the disk browser and tests)
  TLumboGlobalPropertiesView& GlobalPropertiesView() const { return *mpGlobalPropertiesView; }
  TSwitchButtonField<int>& TabSwitch() const { return *mpTabSwitch; }
  TSwitchButtonField<int>& PhraseTypeSwitch() const { return *mpPhraseTypeSwitch; }
  TDynamicRowLayoutView& PhraseTypeRow() const { return *mpPhraseTypeRow; }
  TResizeSeparator& ResizeSeparator() const { return *mpResizeSeparator; }
  TSampleNavigatorView& SampleNavigator() const { return *mpSampleNavigator; }
  TMidiGeneratorSidepaneView& MidiSidePane() const { return *mpMidiSidePane; }
  TSampleGeneratorView& SampleGeneratorView() const { return *mpSampleGeneratorView; }
  TMidiGeneratorView& MidiGeneratorView() const { return *mpMidiGeneratorView; }
  TLumboPhraseGeneratorView& PhraseGeneratorView() const { return *mpPhraseGeneratorView; }
  TSwitchableView& PresetChooserSwitch() const { return *mpPresetChooserSwitch; }
  TView& PresetChooser(int tab) const { return *mpPresetChoosers[size_t(tab)]; }
  TView& StatusView() const { return *mpStatusView; }
  TLumboEmbeddedEnvelopeEditorView& EnvelopeEditor() const { return *mpEnvelopeEditor; }
  TDynamicColumnLayoutView& MainColumn() const { return *mpMainColumn; }
  TDynamicRowLayoutView& NavigatorRow() const { return *mpNavigatorRow; }

private:
  TKorvaneInstrument* Instrument() const;
  // The tab of the sample generator view's current page.
  int SamplePageTab() const;
  void BuildTabBar();
  void ApplyEditorVisibility();
  void UpdateGeneratorLayout(bool focus);
  void UpdateTabMarkers();
  void ShowTabPresetChooser();
  void RefitWindow();
  void ShowSampleEditorPage(void (TSampleGeneratorView::*showPage)());
  // The keyboard focus to the shown page of the sample editors.
  void FocusSampleEditorPage();
  void HideVisibleEnvelopeEditor();
  void PlaceVisibleEnvelopeEditor();
  void OnNavigatorDragged(int delta);
  int NavigatorWidth() const;
  bool PhraseTypeRowShown() const;
  bool MarkerCondition(int tab) const;
  int SelectedPhraseType() const;
  void SetSelectedPhraseType(int type);

  bool PhrasesMarked() const { return MarkerCondition(kPhrasesTab); }
  bool KeyzonesMarked() const { return MarkerCondition(kKeyzonesTab); }
  bool WaveformMarked() const { return MarkerCondition(kWaveformTab); }
  bool ModulationMarked() const { return MarkerCondition(kModulationTab); }
  bool EffectsMarked() const { return MarkerCondition(kEffectsTab); }
  bool MidiMarked() const { return MarkerCondition(kMidiTab); }
  bool PhraseEditorVisible() const;

  void OnLayoutChanged();
  void OnCompactHeightChanged();
  void OnPhraseEditorVisibleChanged();
  void OnNavigatorWidthChanged(TObservable* sender, int code);
  void OnEditorIsVisibleChanged();

  TPtr<TDynamicColumnLayoutView> mpMainColumn;
  TPtr<TDynamicRowLayoutView> mpNavigatorRow;
  TPtr<TResizeSeparator> mpResizeSeparator;
  TPtr<TSampleNavigatorView> mpSampleNavigator;
  TPtr<TMidiGeneratorSidepaneView> mpMidiSidePane;
  TPtr<TDynamicColumnLayoutView> mpEditorColumn;
  TPtr<TBackgroundView> mpTopDivider;
  TPtr<TLumboGlobalPropertiesView> mpGlobalPropertiesView;
  TPtr<TBackgroundView> mpColumnDivider;
  TPtr<TDynamicRowLayoutView> mpMainRow;
  TPtr<TDynamicRowLayoutView> mpTabBar;
  TPtr<TSwitchButtonField<int>> mpTabSwitch;
  TPtr<TDynamicRowLayoutView> mpPhraseTypeRow;
  TPtr<TSwitchButtonField<int>> mpPhraseTypeSwitch;
  TPtr<TRecolorableBitmapView> mpPhraseIcon;
  TPtr<TSwitchableView> mpPresetChooserSwitch;
  std::array<TPtr<TView>, kTabCount> mpPresetChoosers;
  TPtr<TBackgroundView> mpDividerBelowTabs;
  TPtr<TBackgroundView> mpDividerAbovePhrases;
  TPtr<TBackgroundView> mpDividerAboveStatus;
  TPtr<TLumboPhraseGeneratorView> mpPhraseGeneratorView;
  TPtr<TSampleGeneratorView> mpSampleGeneratorView;
  TPtr<TMidiGeneratorView> mpMidiGeneratorView;
  int mRememberedTab = kWaveformTab;
  TPtr<TView> mpStatusView;
  TPtr<TLumboEmbeddedEnvelopeEditorView> mpEnvelopeEditor;
  bool mCentrePianoPending = false;
  bool mSuspendNavigatorFit = false;
  TPtr<TKorvaneSong> mpSong;
  // The preferences may go before the frame (the editor releases them first).
  TWeakPtr<TObservableBaseType<bool>> mpEditorIsVisible;
  TWeakPtr<TObservableBaseType<int>> mpSampleNavigatorWidth;
  // Answers the document files while the frame lives: the comments dialogs after a load.
  std::unique_ptr<TCommentsEditorFrame> mpCommentsFrame;
};
