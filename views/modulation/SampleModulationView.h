#pragma once

// The editing half of the instrument editor's modulation page. From left to right:
// - the list of the modulation kinds that can be added (collapsible, resizable by the
//   separator beside it, its width the preference mModulationListWidth, 0 = collapsed);
// - six target buttons (Volume ... Drive) with the selected set's filter type chooser and the
//   "Upgrade Filters" button of sets with an old filter bank;
// - the set view of the selected instrument: the initial-value slider of the current target
//   and the chain of the selected set's devices of that target.
//
//   TPtr<TSampleModulationView> page = new TSampleModulationView(song);
//   page->CurrentTarget().SetEnumValue(TInstrumentTypes::kModulationTargetPitch);
//
// The page owns the current target; the matrix and the preview observe it, the matrix and the
// editor frame set it. Every edit goes through the song's undoable operations. Whether the user
// agreed to upgrade legacy devices is remembered per plug-in instance (shared with the legacy
// device view), so one instance's answer never silences another's question. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "model/InstrumentTypes.h"
#include "views/devices/chain/FilterDeviceChainView.h"

#include <array>
#include <typeindex>
#include <typeinfo>
#include <vector>

class TButton;
struct TDeviceDescription;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterBankPopUpMenu;
class TFilterDevice;
class TFilterDeviceListView;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
class TFocusRootView;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TResizeSeparator;
class TSampleModulationSet;
class TSampleModulationView;
class TSwitchableView;
template <class T>
class TLinkedViewValue;
template <class T>
class TConstLinkedViewValue;
template <class T>
class TSwitchButton;

using TModulationTargetValue = TObservableEnum<TInstrumentTypes::TModulationTarget>;

// The chain of one set, showing only the devices of the page's current target.
class TSampleModulationChainView : public TFilterDeviceChainView {
public:
  TSampleModulationChainView(TSampleModulationSet* set, TSampleModulationView* page);
  ~TSampleModulationChainView() override;

  // The keyboard focus treats it as any device chain, so the chain's key bindings apply.
  std::type_index FocusTypeId() const override { return std::type_index(typeid(TFilterDeviceChainView)); }
  bool ContainsFocusPoint(int x, int y, int modifiers) const override { return ContainsPoint(x, y); }
  bool IsDeviceVisible(TFilterDevice* device, int index) override;
  // A dropped kind takes the current target's defaults and target; the selection stays.
  void InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) override;

  TSampleModulationSet* Set() const { return mSet.Get(); }
  // The page goes first: stops observing it.
  void DetachFromPage();

private:
  void FollowTarget();

  TWeakPtr<TSampleModulationView> mPage;
  TPtr<TSampleModulationSet> mSet;
};

// One instrument's part of the page: always its selected set's sliders and chain.
class TSampleModulationSetView : public TView {
public:
  TSampleModulationSetView(TKorvaneInstrument* instrument, TSampleModulationView* page);
  ~TSampleModulationSetView() override;

  void OnResized() override;

  TKorvaneInstrument* Instrument() const { return mInstrument.Get(); }
  // Null while the instrument has no selected set.
  TSampleModulationChainView* ChainView() const { return mChainView.Get(); }
  TFilterDeviceSlider* Slider(int target) const { return mSliders[size_t(target)].Get(); }
  TDynamicRowLayoutView* SliderRow() const { return mSliderRow.Get(); }
  // The page goes first: this view and its chain stop observing it.
  void DetachFromPage();

private:
  void Rebuild();
  void BuildSliders(TSampleModulationSet& set);
  void BuildChainView(TSampleModulationSet& set);
  void UpdateSliderVisibility();

  TPtr<TDynamicRowLayoutView> mContentRow;
  TPtr<TDynamicRowLayoutView> mSliderRow;
  std::array<TPtr<TFilterDeviceSlider>, 6> mSliders;
  TPtr<TSampleModulationChainView> mChainView;
  TWeakPtr<TSampleModulationView> mPage;
  TWeakPtr<TKorvaneInstrument> mInstrument;
};

class TSampleModulationView : public TView {
public:
  static constexpr int kMinimumListWidth = 40;
  static constexpr int kMaximumListWidth = 320;
  static constexpr int kTargetButtonWidth = 98;
  static constexpr int kTargetButtonHeight = 20;

  explicit TSampleModulationView(TKorvaneSong* song);
  ~TSampleModulationView() override;

  void OnTimerTick() override;
  void OnUpdate() override;
  void OnResized() override;

  // The editor frame, after it selected the device's set: the device's target becomes the
  // current one and its view is scrolled into sight (nothing more for a device of no target).
  void ShowDevice(TFilterDevice* device);
  // The editor frame's request for a parameter of a modulation device (once the page is in
  // front): selects the device's instrument, set and device; a Mixer parameter selects its
  // target, any other parameter shows its device.
  void ShowParameterInEditor(TFilterDeviceParameter* parameter);
  // The device list and the selected instrument's chain; empty without a chain.
  std::vector<TFocusRootView*> GetFocusViews() const;

  TModulationTargetValue& CurrentTarget() { return mCurrentTarget; }
  const TModulationTargetValue& CurrentTarget() const { return mCurrentTarget; }
  TObservableBang& ActiveTargetsChanged() { return mActiveTargetsChanged; }
  bool IsTargetActive(int target) const { return mActiveTargets[size_t(target)] != 0; }

  // ---- what the page shows
  TFilterDeviceListView* DeviceList() const { return mDeviceList.Get(); }
  TView* ListPanel() const;
  TResizeSeparator* ListSeparator() const { return mListSeparator.Get(); }
  TSwitchButton<bool>* TargetButton(int target) const { return mTargetButtons[size_t(target)].Get(); }
  TFilterBankPopUpMenu* FilterChooser() const { return mFilterChooser.Get(); }
  TButton* UpgradeFiltersButton() const { return mUpgradeFiltersButton.Get(); }
  TView* MainRow() const;
  TSwitchableView* SetSwitcher() const { return mSetSwitcher.Get(); }
  TSampleModulationSetView* SetViewOf(const TKorvaneInstrument* instrument) const;
  const std::vector<TPtr<TSampleModulationSetView>>& SetViews() const { return mSetViews; }
  // The selected instrument's set view, or null.
  TSampleModulationSetView* SelectedSetView() const;

  // ---- the page's operations (the list's activation and the buttons)
  // Inserts a new device of the kind for the current target into the selected chain, asking
  // first to upgrade a set of legacy devices; refusals are warnings and insert nothing.
  void InsertDeviceFromList(const TDeviceDescription& description);
  void ResizeListPanel(int delta);
  void UpgradeFilters();

private:
  template <int kTarget>
  bool IsCurrentTarget() const {
    return mCurrentTarget.Value() == kTarget;
  }
  template <int kTarget>
  void SelectTarget(bool) {
    mCurrentTarget.SetValue(kTarget);
  }
  TSampleModulationSet* SelectedSet() const;
  TKorvaneInstrument* SelectedInstrument() const;
  void BuildTargetColumn();
  void SyncSetViews();
  void UpdateFilterControls();
  void UpdateFilterButtonTexts();
  void UpdateMainRowVisibility();
  void UpdateActiveTargets();
  void ApplyListWidth(int width);
  int FilterType();
  void SetFilterType(int type);
  int FilterBankVersion();
  void FollowInstruments();
  void FollowSelectedSet();
  void UpdateFilterControlsAndTexts();
  void FollowCurrentTarget();

  TPtr<TDynamicRowLayoutView> mSetArea;
  TPtr<TSwitchableView> mSetSwitcher;
  std::vector<TPtr<TSampleModulationSetView>> mSetViews;
  TPtr<TDynamicRowLayoutView> mListPanel;
  TPtr<TFilterDeviceListView> mDeviceList;
  TPtr<TResizeSeparator> mListSeparator;
  TPtr<TDynamicColumnLayoutView> mTargetColumn;
  std::array<TPtr<TSwitchButton<bool>>, 6> mTargetButtons;
  TPtr<TFilterBankPopUpMenu> mFilterChooser;
  TPtr<TButton> mUpgradeFiltersButton;
  TPtr<TDynamicRowLayoutView> mMainRow;
  std::array<char, 6> mActiveTargets{};
  TObservableBang mActiveTargetsChanged;
  TModulationTargetValue mCurrentTarget{TInstrumentTypes::kModulationTargetVolume};
  TPtr<TKorvaneSong> mSong;
  TConstLinkedViewValue<int>* mFilterTypeWatch = nullptr;
  TConstLinkedViewValue<int>* mFilterBankVersionWatch = nullptr;
  TLinkedViewValue<int>* mFilterTypeValue = nullptr;
  std::array<TLinkedViewValue<bool>*, 6> mTargetValues{};
};
