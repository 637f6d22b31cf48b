/*
 * Builds the modulation page: a list of device kinds, a column of target buttons with the filter
 * controls, and for the selected instrument a row with the input slider and device chain of its
 * selected modulation set. The page's current target is the shared state: buttons and ShowDevice
 * change it, set views and chain views follow by notification, and the chain view copies it into
 * the set, where insertions read it. The page keeps one set view per instrument of the song, and
 * OnUpdate shows the selected one and links the list to its chain. A set view replaces its sliders
 * and chain when its instrument selects another set. The children subscribe to a value that lives
 * in the page, so the page detaches them before it goes.
 */
#include "views/modulation/SampleModulationView.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/FilterBankPopUpMenu.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceListView.h"
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <utility>

namespace {

// The name tables below, the getters and setters in BuildTargetColumn and the flags in
// UpdateActiveTargets are indexed by target up to this count, so a further target needs an entry
// in each of them.
constexpr int kSampleModulationTargetCount = TInstrumentTypes::kNumberOfModulationTargets;
constexpr const char16_t* kSampleModulationTargetNames[] = {u"Volume", u"Panning",   u"Pitch",
                                                            u"Cutoff", u"Resonance", u"Drive"};
// Lower-case forms for use inside a sentence: target 2 gives "Set the initial value for the pitch
// modulation chain." in BuildSliders.
constexpr const char16_t* kSampleModulationTargetLowerNames[] = {u"volume", u"panning",   u"pitch",
                                                                 u"cutoff", u"resonance", u"drive"};

TPtr<TSizePolicy> SampleModulationPolicy(TLengthPolicy* horizontal, TLengthPolicy* vertical) {
  return TPtr<TSizePolicy>(new TSizePolicy(horizontal, vertical));
}

TPtr<TSizePolicy> SampleModulationFlexible() {
  return SampleModulationPolicy(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
}

TPtr<TSizePolicy> SampleModulationFixed(int width, int height) {
  return SampleModulationPolicy(new TFixedLength(width), new TFixedLength(height));
}

// This is a range test, so it holds as long as Cutoff, Resonance and Drive stay consecutive in the
// target numbering. In the order of the name tables, targets 3 to 5 pass and 0 to 2 do not.
bool SampleModulationIsFilterTarget(int target) {
  return target >= TInstrumentTypes::kModulationTargetCutoff && target <= TInstrumentTypes::kModulationTargetDrive;
}

// The cast gives null both for a null pointer and for a device of another kind, and either way the
// result is -1. Callers that index an array with the result check its range first.
int SampleModulationTargetOf(const TFilterDevice* device) {
  const auto* modulation = dynamic_cast<const TSampleModulationDevice*>(device);
  return modulation ? modulation->mTarget.Value() : -1;
}

// A child's place in its parent, or -1.
int SampleModulationChildIndex(const TView& parent, const TView* child) {
  // A linear search by pointer; the result is good until the parent's children change, so callers
  // use it at once.
  for (int i = 0; i < parent.ChildCount(); ++i) {
    if (parent.ChildAt(i) == child) {
      return i;
    }
  }
  return -1;
}

TKorvaneSongViewsPrefs* SampleModulationPrefs() { return TKorvaneSongViewsPrefs::Instance(); }

}  // namespace

// ---- TSampleModulationChainView

TSampleModulationChainView::TSampleModulationChainView(TSampleModulationSet* set, TSampleModulationView* page)
    : TFilterDeviceChainView(set), mPage(page), mSet(set) {
  page->CurrentTarget().AddDidChangeNotifier<&TSampleModulationChainView::FollowTarget>(
      this, TObservable::kDeliverDirect);
  // The notifier reports later changes, so the starting target is copied by hand. Otherwise a
  // device inserted before the first change of target would be set up for whatever target the set
  // last held.
  mSet->mCurrentTarget = page->CurrentTarget().Value();
  // The Mixer's initial values are the set view's sliders.
  HideMixerDevice();
  Content()->SetTitle(TString(u"Modulation Set"));
  // The set view's slider row beside it keeps the distance already.
  Content()->SetMargin(0);
  Content()->SetSpacing(6);
}

TSampleModulationChainView::~TSampleModulationChainView() { DetachFromPage(); }

// Runs from the destructor and also from the set view when the page goes first. Clearing mPage
// makes a second call do nothing, so the notifier is removed once whichever side goes first.
void TSampleModulationChainView::DetachFromPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleModulationView* page = mPage.Get()) {
    page->CurrentTarget().RemoveDidChangeNotifier<&TSampleModulationChainView::FollowTarget>(this);
  }
  mPage = nullptr;
}

// Narrows the chain to the devices of the page's current target; the set itself still holds those
// of the other targets. After DetachFromPage no device counts as visible.
bool TSampleModulationChainView::IsDeviceVisible(TFilterDevice* device, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleModulationView* page = mPage.Get();
  return page && SampleModulationTargetOf(device) == page->CurrentTarget().Value();
}

// Sets a device up for the current target before it enters the set, so that the set receives it
// complete. A device that is no modulation device, or that the set does not accept, is turned away
// before anything is changed and without a message.
void TSampleModulationChainView::InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* modulation = dynamic_cast<TSampleModulationDevice*>(device);
  if (!modulation || !mSet->AcceptsDevice(device)) {
    return;
  }
  // Keeps a reference to the device while it is prepared and until the set has taken it.
  const TPtr<TFilterDevice> held(device);
  const TManeuverScope step(mSet->GetDocumentRoot());
  // The target's defaults come before the preset, so that values from the preset win. In the
  // opposite order the defaults could overwrite what the preset has just loaded.
  modulation->ApplyTargetDefaults(mSet->mCurrentTarget);
  if (!preset.IsEmpty()) {
    device->ApplyPresetByName(preset.mPresetName, preset.mLibraryName);
  }
  // The place is forced into 0 to DeviceCount: with 3 devices an index of 7 appends at 3, and -1
  // inserts at the front.
  mSet->InsertDevice(device, std::clamp(index, 0, mSet->DeviceCount()), true);
}

// The set learns the new target before the layout runs again, and the layout then picks up the
// devices for which IsDeviceVisible now answers true.
void TSampleModulationChainView::FollowTarget() {
  if (const TSampleModulationView* page = mPage.Get()) {
    mSet->mCurrentTarget = page->CurrentTarget().Value();
  }
  Content()->Relayout(false);
}

// ---- TSampleModulationSetView

TSampleModulationSetView::TSampleModulationSetView(TKorvaneInstrument* instrument, TSampleModulationView* page)
    : mContentRow(new TDynamicRowLayoutView()), mPage(page), mInstrument(instrument) {
  mContentRow->SetSpacing(4);
  InsertChild(mContentRow.Get(), 0);
  // The first build is made by hand, because the notifiers added below report later changes of the
  // target and of the selected set.
  Rebuild();
  page->CurrentTarget().AddDidChangeNotifier<&TSampleModulationSetView::UpdateSliderVisibility>(
      this, TObservable::kDeliverDirect);
  instrument->SampleGenerator().SelectedModulationSetChangedObservable()
      .AddDidChangeNotifier<&TSampleModulationSetView::Rebuild>(this, TObservable::kDeliverDirect);
}

TSampleModulationSetView::~TSampleModulationSetView() {
  DetachFromPage();
  // The instrument is held weakly and may have gone before this view. In that case there is no
  // observable left to unsubscribe from.
  if (TKorvaneInstrument* instrument = mInstrument.Get()) {
    instrument->SampleGenerator().SelectedModulationSetChangedObservable()
        .RemoveDidChangeNotifier<&TSampleModulationSetView::Rebuild>(this);
  }
}

// Cuts this view and its chain view off from the page together. The page's destructor calls it
// because mCurrentTarget is a member of the page, and the views could otherwise be left subscribed
// to a value that no longer exists.
void TSampleModulationSetView::DetachFromPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleModulationView* page = mPage.Get()) {
    page->CurrentTarget().RemoveDidChangeNotifier<&TSampleModulationSetView::UpdateSliderVisibility>(this);
  }
  mPage = nullptr;
  if (mChainView) {
    mChainView->DetachFromPage();
  }
}

void TSampleModulationSetView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mContentRow->SetPosition(0, 0);
  mContentRow->SetSize(Width(), Height());
}

// Tears down whatever was built for the previous set and starts again, since sliders and chain are
// bound to one particular set. It runs from the constructor and whenever the instrument selects
// another set, so it has to cope with nothing being there yet.
void TSampleModulationSetView::Rebuild() {
  if (mSliderRow) {
    mContentRow->RemoveChild(mSliderRow.Get());
    mSliderRow = nullptr;
    // The row's sliders are also referenced by target here. Clearing the array keeps
    // UpdateSliderVisibility from working on sliders of the old set.
    mSliders = {};
  }
  if (mChainView) {
    mContentRow->RemoveChild(mChainView.Get());
    mChainView = nullptr;
  }
  TKorvaneInstrument* instrument = mInstrument.Get();
  TSampleModulationSet* set = instrument ? instrument->SampleGenerator().GetSelectedModulationSet() : nullptr;
  // Without a selected set, or once detached from the page, the row stays empty. The members are
  // null by now, which the users of ChainView check for.
  if (!set || !mPage.Get()) {
    return;
  }
  BuildSliders(*set);
  BuildChainView(*set);
}

// Makes one slider for each target that has an initial value in the set's Mixer and puts them all
// in the same row. UpdateSliderVisibility then shows the one of the current target, so a change of
// target needs no rebuild. A set without a Mixer gets no slider row at all.
void TSampleModulationSetView::BuildSliders(TSampleModulationSet& set) {
  TSampleMixerModulationDevice* mixer = set.GetMixerDevice();
  if (!mixer) {
    return;
  }
  mSliderRow = new TDynamicRowLayoutView();
  mSliderRow->SetBackgroundStyle(6);
  mSliderRow->SetMargins(4, 4, 4, 4);
  for (int i = 0; i < kSampleModulationTargetCount; ++i) {
    TFilterDeviceParameter* initial = mixer->GetParameterForTarget(i);
    // A target without a parameter leaves its place in mSliders null. The places stay indexed by
    // target, not by position in the row.
    if (!initial) {
      continue;
    }
    const TPtr<TFilterDeviceSlider> slider(new TFilterDeviceSlider(initial, 1));
    slider->SetLabelWidth(34);
    slider->SetSliderWidth(100);
    slider->SetValueWidth(34);
    slider->SetLabelText(TString(u"Input"));
    slider->SetFixedLabel(true);
    slider->SetSizePolicy(SampleModulationFixed(34, 136).Get());
    slider->SetTooltip(
        FormatWithString(ExpandProductPlaceholders(u"Set the initial value for the %s modulation chain."),
                         TString(kSampleModulationTargetLowerNames[i])));
    mSliderRow->InsertChild(slider.Get(), mSliderRow->ChildCount());
    mSliders[size_t(i)] = slider;
  }
  // Called before the row is inserted, so that the row does not appear with all its sliders
  // showing at once.
  UpdateSliderVisibility();
  // The slider row belongs in front of the chain view. If there is no chain view yet, as during
  // Rebuild, it is appended and BuildChainView places the chain behind it.
  const int chainIndex = mChainView ? SampleModulationChildIndex(*mContentRow, mChainView.Get()) : -1;
  mContentRow->InsertChild(mSliderRow.Get(), chainIndex >= 0 ? chainIndex : mContentRow->ChildCount());
}

void TSampleModulationSetView::BuildChainView(TSampleModulationSet& set) {
  mChainView = new TSampleModulationChainView(&set, mPage.Get());
  mChainView->SetSizePolicy(SampleModulationFlexible().Get());
  // The chain goes directly behind the slider row: with the row at 0 it is inserted at 1. Without
  // a slider row it goes to the front.
  const int sliderIndex = mSliderRow ? SampleModulationChildIndex(*mContentRow, mSliderRow.Get()) : -1;
  mContentRow->InsertChild(mChainView.Get(), sliderIndex >= 0 ? sliderIndex + 1 : 0);
}

// After the page is detached the target counts as -1, which equals no index, so all sliders are
// hidden. Empty places from targets without a parameter are skipped.
void TSampleModulationSetView::UpdateSliderVisibility() {
  const TSampleModulationView* page = mPage.Get();
  const int target = page ? page->CurrentTarget().Value() : -1;
  for (int i = 0; i < kSampleModulationTargetCount; ++i) {
    if (mSliders[size_t(i)]) {
      mSliders[size_t(i)]->SetVisible(i == target);
    }
  }
}

// ---- TSampleModulationView

TSampleModulationView::TSampleModulationView(TKorvaneSong* song)
    : mSetArea(new TDynamicRowLayoutView()),
      mSetSwitcher(new TSwitchableView()),
      mListPanel(new TDynamicRowLayoutView()),
      mListSeparator(new TResizeSeparator(1, 4)),
      mTargetColumn(new TDynamicColumnLayoutView()),
      mMainRow(new TDynamicRowLayoutView()),
      mSong(song) {
  using TSelf = TSampleModulationView;
  mMainRow->SetVerticalAlignment(0);
  InsertChild(mMainRow.Get(), 0);

  // The kinds' list.
  TKorvaneSongViewsPrefs* prefs = SampleModulationPrefs();
  // Without preferences the list starts 150 wide. A stored width of 0 stands for a hidden list,
  // see ApplyListWidth.
  const int listWidth = prefs ? prefs->mModulationListWidth.Value() : 150;
  mListPanel->SetMargins(4, 4, 4, 4);
  mListPanel->SetBackgroundStyle(2);
  mDeviceList = new TFilterDeviceListView(TString(u"Modulation"), nullptr, nullptr);
  mDeviceList->mMenuName = TString(u"Modulation Set List");
  // An entry chosen in the list carries no position, so it takes the path through
  // InsertDeviceFromList, which inserts by target. InsertNewDevice in the chain view is the path
  // with an index.
  mDeviceList->mActivationHandler = [this](const TFilterDeviceListView::TDeviceSelection& chosen) {
    InsertDeviceFromList(chosen.mDescription);
  };
  mDeviceList->SetSizePolicy(SampleModulationFlexible().Get());
  mListPanel->InsertChild(mDeviceList.Get(), 0);
  mMainRow->InsertChild(mListPanel.Get(), mMainRow->ChildCount());

  mListSeparator = new TResizeSeparator(1, listWidth != 0 ? 4 : 2);
  mListSeparator->mThickness = 2;
  mListSeparator->SetSizePolicy(SampleModulationPolicy(new TFixedLength(6), new TDynamicLength(0, -1)).Get());
  mListSeparator->mOnDrag = [this](int delta, int, int) { ResizeListPanel(delta); };
  mMainRow->InsertChild(mListSeparator.Get(), mMainRow->ChildCount());
  // Applied while the page is being built, so that a list stored with width 0 starts out hidden.
  // The separator stays in the row either way and can be dragged to bring the list back.
  ApplyListWidth(listWidth);

  BuildTargetColumn();
  mMainRow->InsertChild(mTargetColumn.Get(), mMainRow->ChildCount());
  const TPtr<TView> spacer(new TView());
  spacer->SetSizePolicy(SampleModulationFixed(6, 6).Get());
  mMainRow->InsertChild(spacer.Get(), mMainRow->ChildCount());
  mSetArea->SetSizePolicy(SampleModulationPolicy(new TDynamicLength(0, -1), new TDynamicLength(144, -1)).Get());
  mSetSwitcher->SetSizePolicy(SampleModulationFlexible().Get());
  mSetArea->InsertChild(mSetSwitcher.Get(), 0);
  mMainRow->InsertChild(mSetArea.Get(), mMainRow->ChildCount());
  // Measured after all children are in the row, since the page takes its starting size from their
  // content.
  const TPointT<int> size = mMainRow->ContentSize();
  SetSize(size.mX, size.mY);

  // Without a song there are no set views and no subscriptions to it. SyncSetViews uses mSong
  // unchecked, so its callers depend on this condition.
  if (song) {
    SyncSetViews();
    song->Instruments().GetAddedRemovedOrSwappedObservable().AddDidChangeNotifier<&TSelf::FollowInstruments>(
        this, TObservable::kDeliverDirect);
    song->SelectedModulationSetChangedObservable().AddDidChangeNotifier<&TSelf::FollowSelectedSet>(
        this, TObservable::kDeliverDirect);
  }
  mCurrentTarget.AddDidChangeNotifier<&TSelf::FollowCurrentTarget>(this, TObservable::kDeliverDirect);
  // Filter type and bank version are read through getters that look up the selected set on each
  // call. The watches turn a change of the result into an update of the filter controls, whichever
  // set it comes from.
  mFilterTypeWatch = new TConstLinkedViewValue<int>(this, {this, &TSelf::FilterType});
  mFilterTypeWatch->AddDidChangeNotifier<&TSelf::UpdateFilterControlsAndTexts>(this, TObservable::kDeliverDirect);
  mFilterBankVersionWatch = new TConstLinkedViewValue<int>(this, {this, &TSelf::FilterBankVersion});
  mFilterBankVersionWatch->AddDidChangeNotifier<&TSelf::UpdateFilterControlsAndTexts>(
      this, TObservable::kDeliverDirect);
  StartFrameTimer(1);

  // The notifiers report later changes, so the starting state of the row, the filter controls and
  // the shown set view is brought about by these calls.
  UpdateMainRowVisibility();
  UpdateFilterControls();
  UpdateFilterButtonTexts();
  OnUpdate();
}

TSampleModulationView::~TSampleModulationView() {
  // The set views are still referenced by mSetViews and the switcher at this point. They have to
  // let go of mCurrentTarget now, while it still exists; their own destructors run later and then
  // find no page.
  for (const TPtr<TSampleModulationSetView>& view : mSetViews) {
    view->DetachFromPage();
  }
  if (mSong) {
    mSong->Instruments().GetAddedRemovedOrSwappedObservable()
        .RemoveDidChangeNotifier<&TSampleModulationView::FollowInstruments>(this);
    mSong->SelectedModulationSetChangedObservable().RemoveDidChangeNotifier<&TSampleModulationView::FollowSelectedSet>(
        this);
  }
  mCurrentTarget.RemoveDidChangeNotifier<&TSampleModulationView::FollowCurrentTarget>(this);
}

void TSampleModulationView::BuildTargetColumn() {
  using TSelf = TSampleModulationView;
  using TGetter = bool (TSelf::*)() const;
  using TSetter = void (TSelf::*)(bool);
  // The position in both arrays is the target number given to the template, so button i reads and
  // selects target i. A changed order here would make a button select a target other than the one
  // it names.
  const TGetter getters[] = {&TSelf::IsCurrentTarget<0>, &TSelf::IsCurrentTarget<1>, &TSelf::IsCurrentTarget<2>,
                             &TSelf::IsCurrentTarget<3>, &TSelf::IsCurrentTarget<4>, &TSelf::IsCurrentTarget<5>};
  const TSetter setters[] = {&TSelf::SelectTarget<0>, &TSelf::SelectTarget<1>, &TSelf::SelectTarget<2>,
                             &TSelf::SelectTarget<3>, &TSelf::SelectTarget<4>, &TSelf::SelectTarget<5>};
  for (int i = 0; i < kSampleModulationTargetCount; ++i) {
    mTargetValues[size_t(i)] = new TLinkedViewValue<bool>(this, {this, getters[i]}, {this, setters[i]});
    const TPtr<TSwitchButton<bool>> button(new TSwitchButton<bool>(mTargetValues[size_t(i)], 5));
    const TString name = ExpandProductPlaceholders(kSampleModulationTargetNames[i]);
    button->SetTexts(name, name);
    button->SetSizePolicy(SampleModulationFixed(kTargetButtonWidth, kTargetButtonHeight).Get());
    mTargetButtons[size_t(i)] = button;
  }
  // Targets 0 to 2 stand at the top. The filter controls follow after the stretching space, with
  // the filter targets from 3 on below the filter chooser.
  for (int i = 0; i < 3; ++i) {
    mTargetColumn->InsertChild(mTargetButtons[size_t(i)].Get(), mTargetColumn->ChildCount());
  }
  const TPtr<TView> spring(new TView());
  spring->SetSizePolicy(SampleModulationPolicy(new TFixedLength(kTargetButtonWidth), new TDynamicLength(0, -1)).Get());
  mTargetColumn->InsertChild(spring.Get(), mTargetColumn->ChildCount());

  mUpgradeFiltersButton = new TButton();
  mUpgradeFiltersButton->SetText(ExpandProductPlaceholders(u"Upgrade Filters"));
  mUpgradeFiltersButton->SetTooltip(ExpandProductPlaceholders(
      u"The modulation set is using old, deprecated filters. Click to enable the most recent ones."));
  mUpgradeFiltersButton->SetSizePolicy(SampleModulationFixed(kTargetButtonWidth, kTargetButtonHeight).Get());
  // Starts hidden; UpdateFilterControls shows it when the selected set's filter bank version is
  // older than the current one.
  mUpgradeFiltersButton->SetVisible(false);
  mUpgradeFiltersButton->mLeftClickAction = [this] { UpgradeFilters(); };
  mTargetColumn->InsertChild(mUpgradeFiltersButton.Get(), mTargetColumn->ChildCount());

  mFilterTypeValue = new TLinkedViewValue<int>(this, {this, &TSampleModulationView::FilterType},
                                               {this, &TSampleModulationView::SetFilterType});
  mFilterChooser = new TFilterBankPopUpMenu(mFilterTypeValue);
  mFilterChooser->SetSizePolicy(SampleModulationFixed(kTargetButtonWidth, 18).Get());
  mTargetColumn->InsertChild(mFilterChooser.Get(), mTargetColumn->ChildCount());
  for (int i = 3; i < kSampleModulationTargetCount; ++i) {
    mTargetColumn->InsertChild(mTargetButtons[size_t(i)].Get(), mTargetColumn->ChildCount());
  }
}

TView* TSampleModulationView::ListPanel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mListPanel.Get();
}

TView* TSampleModulationView::MainRow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mMainRow.Get();
}

TKorvaneInstrument* TSampleModulationView::SelectedInstrument() const {
  return mSong ? mSong->SelectedInstrument() : nullptr;
}

TSampleModulationSet* TSampleModulationView::SelectedSet() const {
  TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->SampleGenerator().GetSelectedModulationSet() : nullptr;
}

// A search by instrument among the views in mSetViews. A null instrument gives null even if a view
// has lost its own instrument and would compare equal.
TSampleModulationSetView* TSampleModulationView::SetViewOf(const TKorvaneInstrument* instrument) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TSampleModulationSetView>& view : mSetViews) {
    if (instrument && view->Instrument() == instrument) {
      return view.Get();
    }
  }
  return nullptr;
}

TSampleModulationSetView* TSampleModulationView::SelectedSetView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SetViewOf(SelectedInstrument());
}

int TSampleModulationView::FilterType() {
  const TSampleModulationSet* set = SelectedSet();
  // No set reads as type 0, which UpdateFilterControls takes as no filter and answers by disabling
  // the filter targets.
  return set ? set->mFilterType.Value() : 0;
}

// The change is made inside a maneuver scope of the set's document. Without a selected set the
// choice is ignored.
void TSampleModulationView::SetFilterType(int type) {
  if (TSampleModulationSet* set = SelectedSet()) {
    const TManeuverScope step(set->GetDocumentRoot());
    set->mFilterType.SetValue(type);
  }
}

int TSampleModulationView::FilterBankVersion() {
  const TSampleModulationSet* set = SelectedSet();
  // Falling back to the current version keeps the upgrade button hidden while no set is selected.
  return set ? set->mFilterBankVersion.Value() : TSampleModulationSet::kCurrentFilterBankVersion;
}

// The set views follow the song's instruments: kept by instrument, in the song's order.
void TSampleModulationView::SyncSetViews() {
  std::vector<TPtr<TSampleModulationSetView>> views;
  const TDocumentList<TKorvaneInstrument>& instruments = mSong->Instruments();
  for (int i = 0; i < instruments.Count(); ++i) {
    TKorvaneInstrument* instrument = instruments.At(i);
    // SetViewOf searches mSetViews, which still holds the previous list here. An instrument that
    // was there before keeps its view, and with it the built sliders and chain; a new one gets a
    // fresh view.
    TPtr<TSampleModulationSetView> view(SetViewOf(instrument));
    if (!view) {
      view = new TSampleModulationSetView(instrument, this);
    }
    views.push_back(view);
  }
  // Views of removed instruments leave the switcher while the old list still keeps them
  // referenced. The list is replaced after that.
  for (const TPtr<TSampleModulationSetView>& old : mSetViews) {
    if (std::find(views.begin(), views.end(), old) == views.end()) {
      mSetSwitcher->RemoveView(old.Get());
    }
  }
  mSetViews = views;
  // Brings the switcher into the song's order from the front, so that places below i are already
  // right. If A, B, C became C, B, A, then at i = 0 view C is found at 2 and swapped with A, after
  // which B and A are in place and nothing more moves.
  for (int i = 0; i < int(mSetViews.size()); ++i) {
    TSampleModulationSetView* view = mSetViews[size_t(i)].Get();
    const int at = mSetSwitcher->IndexOf(view);
    if (at < 0) {
      mSetSwitcher->InsertView(view, i);
    } else if (at != i) {
      mSetSwitcher->SwapViews(view, mSetSwitcher->ViewAt(i));
    }
  }
}

void TSampleModulationView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The device states are looked at on each timer tick, but a page that nobody can see skips the
  // work.
  if (IsVisibleInTree()) {
    UpdateActiveTargets();
  }
}

// Brings the switcher and the device list in line with the selected instrument. It can be called
// at any time: when the right view is shown and linked already, it goes on to the active targets
// alone. With no selected instrument the switcher keeps what it shows.
void TSampleModulationView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleModulationSetView* shown = SelectedSetView();
  if (shown && mSetSwitcher->CurrentView() != shown) {
    auto* old = dynamic_cast<TSampleModulationSetView*>(mSetSwitcher->CurrentView());
    // The focus is noted before the switch and handed to the new chain at the end, so keyboard
    // work goes on in the chain of the newly selected instrument.
    const bool hadFocus = old && old->ChainView() && old->ChainView()->HasFocus();
    mSetSwitcher->ShowView(shown);
    if (TSampleModulationChainView* chain = shown->ChainView()) {
      // The link is made in both directions: the list has to know the chain, and the chain the
      // list. The branch below recognises a chain that Rebuild has replaced by its missing link
      // back.
      mDeviceList->SetLinkedChainView(chain);
      chain->SetDeviceList(mDeviceList.Get(), mDeviceList->Path());
      if (hadFocus) {
        chain->TakeFocus();
      }
    }
  } else if (shown && shown->ChainView() && shown->ChainView()->DeviceList() != mDeviceList.Get()) {
    // The shown instrument got a chain since it was shown.
    mDeviceList->SetLinkedChainView(shown->ChainView());
    shown->ChainView()->SetDeviceList(mDeviceList.Get(), mDeviceList->Path());
  }
  UpdateActiveTargets();
}

void TSampleModulationView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mMainRow->SetPosition(0, 0);
  mMainRow->SetSize(Width(), Height());
}

// Marks each target that has at least one switched-on device. With an active Pitch device and a
// switched-off Volume device, only place 2 becomes 1. Devices without a valid target or without an
// active parameter do not count.
void TSampleModulationView::UpdateActiveTargets() {
  std::array<char, 6> active{};
  if (const TSampleModulationSet* set = SelectedSet()) {
    for (int i = 0; i < set->DeviceCount(); ++i) {
      const TFilterDevice* device = set->GetDevice(i);
      const int target = SampleModulationTargetOf(device);
      const TFilterDeviceIsActiveParameter* on = device->IsActiveParameter();
      if (target >= 0 && target < kSampleModulationTargetCount && on && on->mValue.Value() > 0.5f) {
        active[size_t(target)] = 1;
      }
    }
  }
  // This runs on every tick of a visible page, so an unchanged result ends here without notifying
  // or touching the buttons.
  if (active == mActiveTargets) {
    return;
  }
  // One notification goes out while mActiveTargets still holds the old flags and one after it
  // holds the new ones. The assignment has to stay between the two.
  mActiveTargetsChanged.Notify(2);
  mActiveTargets = active;
  mActiveTargetsChanged.Notify(3);
  for (int i = 0; i < kSampleModulationTargetCount; ++i) {
    mTargetButtons[size_t(i)]->SetButtonsHighlight(mActiveTargets[size_t(i)] != 0);
  }
}

// Follows the selected set's filter type and bank version. An older version offers the upgrade and
// hides Drive; the current version shows Drive and hides the upgrade.
void TSampleModulationView::UpdateFilterControls() {
  const int version = FilterBankVersion();
  mFilterChooser->SetGeneration(version);
  mUpgradeFiltersButton->SetVisible(version < TSampleModulationSet::kCurrentFilterBankVersion);
  mTargetButtons[TInstrumentTypes::kModulationTargetDrive]->SetVisible(
      version == TSampleModulationSet::kCurrentFilterBankVersion);
  // Disabled buttons stay visible, so a set with filter type 0 still shows its filter targets but
  // they cannot be clicked. The current target is left as it is.
  const bool hasFilter = FilterType() != 0;
  for (int i = 0; i < kSampleModulationTargetCount; ++i) {
    if (SampleModulationIsFilterTarget(i)) {
      mTargetButtons[size_t(i)]->SetEnabled(hasFilter);
    }
  }
}

void TSampleModulationView::UpdateFilterButtonTexts() {
  // These names stand in when no set is selected. Otherwise the set supplies its own names for the
  // two targets.
  std::pair<TString, TString> names{TString(u"Cutoff"), TString(u"Resonance")};
  if (const TSampleModulationSet* set = SelectedSet()) {
    names = set->FilterTargetNames();
  }
  mTargetButtons[TInstrumentTypes::kModulationTargetCutoff]->SetTexts(names.first, names.first);
  mTargetButtons[TInstrumentTypes::kModulationTargetResonance]->SetTexts(names.second, names.second);
}

void TSampleModulationView::UpdateMainRowVisibility() { mMainRow->SetVisible(SelectedSet() != nullptr); }

void TSampleModulationView::FollowInstruments() {
  SyncSetViews();
  OnUpdate();
}

void TSampleModulationView::FollowSelectedSet() {
  UpdateMainRowVisibility();
  // The watched set changed: its values come from another set now.
  mFilterTypeWatch->Refresh();
  mFilterBankVersionWatch->Refresh();
  mFilterTypeValue->Refresh();
  UpdateFilterControls();
  UpdateFilterButtonTexts();
  OnUpdate();
}

void TSampleModulationView::UpdateFilterControlsAndTexts() {
  UpdateFilterControls();
  UpdateFilterButtonTexts();
}

void TSampleModulationView::FollowCurrentTarget() {
  // Refreshes all the values, since a change of target concerns two buttons: the one that was on
  // and the one that comes on.
  for (TLinkedViewValue<bool>* value : mTargetValues) {
    value->Refresh();
  }
}

void TSampleModulationView::ApplyListWidth(int width) {
  // The style is remembered so that the separator is redrawn only if this call has changed it, and
  // not at each step of a drag that keeps the list open.
  const int oldStyle = mListSeparator->Style();
  if (width == 0) {
    mListPanel->SetVisible(false);
    mListSeparator->SetStyle(2);
  } else {
    // The policy is set before the panel is shown, so that a list that was hidden comes back with
    // its new width. For width 0 the old policy stays, as a hidden panel does not need one.
    mListPanel->SetSizePolicy(SampleModulationPolicy(new TFixedLength(width), new TDynamicLength(0, -1)).Get());
    mListPanel->SetVisible(true);
    mListSeparator->SetStyle(4);
  }
  if (mListSeparator->Style() != oldStyle) {
    mListSeparator->Invalidate();
  }
}

// Turns a drag of the separator into a new list width and stores it in the preferences, from where
// the next drag step starts. Without preferences there is no stored width to work from and the
// drag does nothing.
void TSampleModulationView::ResizeListPanel(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSongViewsPrefs* prefs = SampleModulationPrefs();
  if (!prefs) {
    return;
  }
  const int stored = prefs->mModulationListWidth.Value();
  const int wanted = std::clamp(stored + delta, 0, kMaximumListWidth);
  if (wanted == stored) {
    return;
  }
  int width = 0;
  // The list snaps between closed and its minimum width. If it is not visible, a stored 0 and a
  // drag of 1 open it at kMinimumListWidth at once; if it is visible, a wanted width below the
  // minimum closes it.
  if (!mDeviceList->IsVisibleInTree()) {
    width = wanted > 0 ? kMinimumListWidth : 0;
  } else {
    width = wanted >= kMinimumListWidth ? wanted : 0;
  }
  prefs->mModulationListWidth.SetValue(width);
  ApplyListWidth(width);
}

void TSampleModulationView::UpgradeFilters() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = SelectedInstrument();
  if (!instrument || !SelectedSet()) {
    return;
  }
  // One scope around the loop puts the upgrade of all the instrument's modulation sets, not just
  // the selected one, into a single step.
  const TManeuverScope step(mSong.Get());
  TDocumentList<TSampleModulationSet>& sets = instrument->SampleGenerator().ModulationSets();
  for (int i = 0; i < sets.Count(); ++i) {
    sets.At(i)->UpgradeFilters();
  }
}

// Creates the chosen device and inserts it at the set's current target. If the set still has
// compatibility devices, the user may first be asked to upgrade them. A failed creation or a
// refused device ends in a status message; a missing set or a cancelled question ends without one.
void TSampleModulationView::InsertDeviceFromList(const TDeviceDescription& description) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  // The pointer keeps the new device alive through the question and the upgrade. If the function
  // returns before the insertion, the device is released with it.
  const TPtr<TFilterDevice> created =
      factory ? factory->CreateDevice(description.mDevicePath, description.mDeviceName, false) : TPtr<TFilterDevice>();
  auto* device = dynamic_cast<TSampleModulationDevice*>(created.Get());
  if (!device) {
    ShowStatusMessage(ExpandProductPlaceholders(u"Inserting device failed: Failed to create device."), 1);
    return;
  }
  TSampleModulationSetView* setView = SelectedSetView();
  TSampleModulationChainView* chainView = setView ? setView->ChainView() : nullptr;
  TSampleModulationSet* set = chainView ? chainView->Set() : nullptr;
  if (!set) {
    return;
  }
  const TString kindName = description.mDeviceName;
  // A device of the kind named "Modulation" goes into such a set without an upgrade, so neither
  // the question nor the upgrade applies to it.
  if (set->HasCompatibilityDevices() && kindName != TString(u"Modulation")) {
    TModulationUpgradeConfirmation* confirmation = TModulationUpgradeConfirmation::Instance();
    // An earlier OK skips the question but not the upgrade, which still runs below for each set
    // that needs it.
    if (!confirmation || !confirmation->mConfirmed) {
      if (!confirmation) {
        confirmation = TModulationUpgradeConfirmation::CreateInstance();
      }
      if (confirmation) {
        confirmation->mConfirmed = true;
      }
      if (AskOkCancel(UpgradeWarningText(), ExpandProductPlaceholders(u"Modulation upgrade")) != 1) {
        if (confirmation) {
          // Cancel takes the confirmation back, so the question comes again at the next attempt,
          // and the set is left unchanged.
          confirmation->mConfirmed = false;
        }
        return;
      }
    }
    // Its own step, unless the user's gesture holds one open for both.
    const TManeuverScope upgrade(set->GetDocumentRoot());
    set->UpgradeDevices();
  }
  // Read from the set, where the chain view keeps it equal to the page's current target.
  const int target = set->mCurrentTarget;
  if (set->AcceptsDevice(device)) {
    const TManeuverScope step(set->GetDocumentRoot());
    set->InsertDeviceAtTarget(device, target);
    set->SelectDevice(device);
    chainView->Content()->ScrollDeviceIntoView(device, false);
    return;
  }
  TString reason = ExpandProductPlaceholders(u"Unknown reason.");
  TString refusal;
  // Asked after the refusal, to get a reason for the message. If the set gives no text, the
  // general reason stays.
  if (!set->CanInsertDevice(kindName, target, &refusal) && !refusal.IsEmpty()) {
    reason = refusal;
  }
  ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(u"Inserting device failed: %s"), reason), 1);
}

// Shows a device of the selected instrument's selected set. OnUpdate comes first so that the right
// set view is in front, and the target changes before scrolling because the chain leaves out
// devices of other targets. A null device or one without a valid target changes no target.
void TSampleModulationView::ShowDevice(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OnUpdate();
  const int target = SampleModulationTargetOf(device);
  if (target < 0 || target >= kSampleModulationTargetCount) {
    return;
  }
  mCurrentTarget.SetValue(target);
  if (TSampleModulationSetView* view = SelectedSetView(); view && view->ChainView()) {
    view->ChainView()->Content()->ScrollDeviceIntoView(device, true);
  }
}

// Works back from the parameter to its device, set and instrument, and then selects them from the
// outside in. If a link is missing, for instance because the device is in no set, nothing is
// selected.
void TSampleModulationView::ShowParameterInEditor(TFilterDeviceParameter* parameter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  auto* modulation = dynamic_cast<TSampleModulationDevice*>(device);
  TSampleModulationSet* set = modulation ? modulation->OwningModulationSet() : nullptr;
  TKorvaneInstrument* instrument = set ? set->OwningInstrument() : nullptr;
  if (!instrument || !mSong) {
    return;
  }
  const int instrumentIndex = mSong->Instruments().IndexOf(instrument);
  if (instrumentIndex >= 0 && instrumentIndex != mSong->mSelectedInstrumentIndex.Value()) {
    mSong->SetSelectedInstrumentIndex(instrumentIndex);
  }
  // The set has to be selected before the page updates, because OnUpdate and ShowDevice work with
  // the selected set of the selected instrument.
  instrument->SampleGenerator().SelectModulationSet(set->SetIndex());
  set->SelectDevice(device);
  // The Mixer is hidden in the chain, so there is no device to scroll to. Its parameters are the
  // input sliders, and the page switches to the target whose slider belongs to this parameter; a
  // parameter that fits no target leaves the target as it is.
  if (auto* mixer = dynamic_cast<TSampleMixerModulationDevice*>(device)) {
    OnUpdate();
    for (int target = 0; target < kSampleModulationTargetCount; ++target) {
      if (mixer->GetParameterForTarget(target) == parameter) {
        mCurrentTarget.SetValue(target);
      }
    }
    return;
  }
  ShowDevice(device);
}

// The list comes before the chain. Without a chain view the result is empty, so the list is not
// offered alone either.
std::vector<TFocusRootView*> TSampleModulationView::GetFocusViews() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleModulationSetView* view = SelectedSetView();
  if (!view || !view->ChainView()) {
    return {};
  }
  return {mDeviceList.Get(), view->ChainView()};
}
