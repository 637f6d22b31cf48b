#pragma once

// TSamplePropertiesView: the panel below the sample navigator's list. Two rows assign a
// modulation set and an effect chain to the selected samples (or create and assign a new one);
// below a header with a collapse button the sample properties follow: volume, panning, pitch,
// beat sync, trigger, loop, mute group, new note action and playback options.
//
// Every control shows the value of the list's current sample and writes into every selected
// sample; after each user action the shown value is written again, so that re-choosing what is
// shown makes all selected samples equal. Edits are grouped into one undo step by the event
// that makes them. Beat sync reads the engine's timing through the door the panel is made with.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"
#include "views/instrument/SampleGeneratorPages.h"

#include <memory>
#include <vector>

class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TEngineTiming;
class TInstrumentSampleGenerator;
class TKorvaneInstrument;
class TKorvaneSong;
class TPopUpMenu;
class TSample;
class TSampleNavigatorListView;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;

class TSamplePropertiesView : public TView {
public:
  static constexpr int kControlHeight = 18;

  // What beat sync and its tooltip read of the player: samples per pattern line, the sample
  // rate and the tempo; false without a player. Null asks the engine behind the panel's timing
  // door; tests install their own.
  using TEngineTimingQuery = bool (*)(double& samplesPerLine, int& sampleRate, float& tempo);
  static void SetEngineTimingQuery(TEngineTimingQuery query);
  // The line between the sample navigator's parts: 2 pixels of background style 23 across the
  // column, 6 pixels clear above and below it.
  static void AppendSeparator(TDynamicColumnLayoutView& column);

  // list: the navigator's sample list, whose current and selected samples the panel edits;
  // pages: the generator view whose modulation and effects pages its choosers open.
  TSamplePropertiesView(TSampleNavigatorListView* list, TSampleGeneratorPages* pages, TKorvaneSong* song,
                        const TDoor<TEngineTiming>& timing = {});
  ~TSamplePropertiesView() override;

  void OnResized() override;

  // Notified with code 2 before and code 3 after the property panel shows or hides.
  TObservableBang& PanelToggledObservable() { return mPanelToggled; }

  // A right-aligned label of the minimum width before the control.
  static TDynamicRowLayoutView* MakeLabelledRow(const TString& label, TView* control, int minimumLabelWidth);

  // ---- state the controls read
  TSample* CurrentSample() const;
  std::vector<TSample*> SelectedSamples() const;
  bool HasCurrentSample() const { return CurrentSample() != nullptr; }
  TInstrumentSampleGenerator* Generator() const;
  bool IsPanelShown() const;

  // ---- the choosers
  void RebuildModulationSetChooser();
  void RebuildEffectChainChooser();
  void OpenModulationEditor();
  void OpenSampleEffectsEditor();

  // ---- beat sync as pitch
  void ApplyBeatSyncAsPitch();
  TString BeatSyncButtonTooltip() const;

  // ---- the warnings
  void ShowAutoseekNnaWarning();
  void UpdateAutoseekTooltip();

  // The update pass brings the set and chain choosers up to date (see the notifiers).
  void OnUpdate() override;

  // ---- the widgets, for the navigator and tests (the choosers brought up to date first)
  TPopUpMenu* ModulationSetChooser() const;
  TPopUpMenu* EffectChainChooser() const;
  TValueBox<float>* VolumeBox() const { return mpVolumeBox.Get(); }
  TValueBox<float>* PanningBox() const { return mpPanningBox.Get(); }
  TValueBox<int>* TransposeBox() const { return mpTransposeBox.Get(); }
  TValueBox<int>* FinetuneBox() const { return mpFinetuneBox.Get(); }
  TValueBox<int>* BeatSyncLinesBox() const { return mpBeatSyncLinesBox.Get(); }
  TSwitchButton<bool>* BeatSyncSwitch() const { return mpBeatSyncSwitch.Get(); }
  TPopUpMenu* BeatSyncModeChooser() const { return mpBeatSyncModeChooser.Get(); }
  TButton* BeatSyncPitchButton() const { return mpBeatSyncPitchButton.Get(); }
  TSwitchButton<bool>* OneShotSwitch() const { return mpOneShotSwitch.Get(); }
  TSwitchButton<bool>* LoopReleaseSwitch() const { return mpLoopReleaseSwitch.Get(); }
  TPopUpMenu* LoopModeChooser() const { return mpLoopModeChooser.Get(); }
  TPopUpMenu* MuteGroupChooser() const { return mpMuteGroupChooser.Get(); }
  TPopUpMenu* NewNoteActionChooser() const { return mpNewNoteActionChooser.Get(); }
  TSwitchButton<bool>* AutoFadeSwitch() const { return mpAutoFadeSwitch.Get(); }
  TSwitchButton<bool>* AutoseekSwitch() const { return mpAutoseekSwitch.Get(); }
  TSwitchButton<bool>* OversampleSwitch() const { return mpOversampleSwitch.Get(); }
  TPopUpMenu* InterpolationChooser() const { return mpInterpolationChooser.Get(); }
  TSwitchButton<bool>* PanelToggle() const { return mpPanelToggle.Get(); }
  TView* PropertyPanel() const;

private:
  // The engine's timing through the installed query, else through the panel's door.
  bool EngineTiming(double& samplesPerLine, int& sampleRate, float& tempo) const;
  // A delegate that calls the function, which the view keeps alive.
  template <class TSignature, class TFunction>
  TDelegate<TSignature> Hold(TFunction function);
  // Writes the value into every selected sample through the member.
  template <class TMember, class TValueType>
  void WriteToSelection(TMember member, TValueType value);
  // A set (or chain) chosen: entry 0 none, the last one creates and assigns a new one.
  struct TSamplePartList;
  static const TSamplePartList kModulationSetList;
  static const TSamplePartList kEffectChainList;
  // "None", a numbered entry per element, then "Create and assign new...".
  void RebuildSamplePartChooser(const TSamplePartList& list);
  // A change of the generator's sets or chains (or their names) rebuilds the chooser while the
  // view shows; a hidden view only marks it, so that a step that changes many of them at once
  // (a preset's chains replacing the instrument's, one after the other) rebuilds it once, at
  // the update pass that shows the view or at its next use, instead of once per element.
  void MarkModulationSetChooserStale();
  void MarkEffectChainChooserStale();
  void RebuildStaleChoosers() const;
  void ChooseSamplePart(int entry, const TSamplePartList& list);
  // The page of the list, showing the selected sample's element.
  void OpenSamplePartEditor(const TSamplePartList& list);
  void ChooseModulationSet(int entry);
  void ChooseEffectChain(int entry);
  void SetAutoseek(bool on);
  void SetLoopMode(int mode);
  void AttachToSelectedInstrument();
  void WatchGenerator(TInstrumentSampleGenerator* generator, bool watch);
  void UpdatePanelVisibility();

  TPtr<TKorvaneSong> mpSong;
  TWeakPtr<TSampleNavigatorListView> mpList;
  TSampleGeneratorPagesRef mpPages;
  TDoor<TEngineTiming> mTiming;
  TObservableBang mPanelToggled;
  TWeakPtr<TKorvaneInstrument> mpInstrument;

  TPtr<TPopUpMenu> mpModulationSetChooser;
  TPtr<TPopUpMenu> mpEffectChainChooser;
  TPtr<TValueBox<float>> mpVolumeBox;
  TPtr<TValueBox<float>> mpPanningBox;
  TPtr<TValueBox<int>> mpTransposeBox;
  TPtr<TValueBox<int>> mpFinetuneBox;
  TPtr<TSwitchButton<bool>> mpBeatSyncSwitch;
  TPtr<TValueBox<int>> mpBeatSyncLinesBox;
  TPtr<TButton> mpBeatSyncPitchButton;
  TPtr<TPopUpMenu> mpBeatSyncModeChooser;
  TPtr<TSwitchButton<bool>> mpOneShotSwitch;
  TPtr<TSwitchButton<bool>> mpLoopReleaseSwitch;
  TPtr<TPopUpMenu> mpLoopModeChooser;
  TPtr<TPopUpMenu> mpMuteGroupChooser;
  TPtr<TPopUpMenu> mpNewNoteActionChooser;
  TPtr<TSwitchButton<bool>> mpAutoFadeSwitch;
  TPtr<TSwitchButton<bool>> mpAutoseekSwitch;
  TPtr<TSwitchButton<bool>> mpOversampleSwitch;
  TPtr<TPopUpMenu> mpInterpolationChooser;
  TPtr<TSwitchButton<bool>> mpPanelToggle;
  TPtr<TDynamicColumnLayoutView> mpPropertyPanel;
  TPtr<TDynamicColumnLayoutView> mpLowerColumn;
  TPtr<TDynamicColumnLayoutView> mpRootColumn;
  std::vector<std::shared_ptr<void>> mHeld;
  // The chooser's list was opened and no choice or step has happened since.
  bool mModulationSetChoiceFromList = false;
  bool mEffectChainChoiceFromList = false;
  mutable bool mModulationSetChooserStale = false;
  mutable bool mEffectChainChooserStale = false;
};

// The box's value dragger has its text field open and editing.
bool IsValueBoxTextEditing(const TValueBox<float>& box);
bool IsValueBoxTextEditing(const TValueBox<int>& box);

// The format with the product placeholders expanded and each "%s" in turn replaced by the
// next of the four strings; a missing "%s" leaves the text as it is for that string.
TString FormatWithFourStrings(const TString& format, const TString& a, const TString& b, const TString& c,
                              const TString& d);
