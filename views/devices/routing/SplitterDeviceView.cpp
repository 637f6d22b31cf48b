/*
 * Builds the panel of a device with parallel sub-chains: a settings column beside the macro area
 * and one chain view per sub-chain, of which at most one is visible. The device's mType,
 * mCurrentlyVisibleChain and mMonitorVisibleChain hold the state; widgets write to them and
 * notifiers carry the change back into the view. A change of the visible chain swaps the chain
 * views, takes an active monitor along and then lays out the width again. The settings and the
 * chains show only in edit mode. The chain views must exist before the first layout and before the
 * notifiers are attached.
 */
#include "views/devices/routing/SplitterDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/core/Delegate.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/routing/RodudiDeviceView.h"

#include <algorithm>

namespace {

constexpr int kSplitterRowHeight = 18;
constexpr int kSplitterTypeLabelWidth = 60;
constexpr int kSplitterChoiceWidth = 180;
constexpr int kSplitterChainLabelWidth = 40;
constexpr int kSplitterPrehearKind = 5;

TPtr<TFilterDeviceSlider> NewSplitterSlider(TFilterDeviceParameter& parameter) {
  TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(&parameter, 0);
  slider->SetSliderWidth(TSplitterDeviceView::kSliderWidth);
  return slider;
}

}  // namespace

TSplitterDeviceChainView::TSplitterDeviceChainView(TSplitterDeviceView* owner, TFilterDeviceContainer* chain)
    : TSubChainDeviceChainView(owner, chain) {}

// The widgets come first because the notifiers attached near the end use them at once: FollowType
// needs the frequency slider and the chain selector, FollowMonitor the prehear switch.
TSplitterDeviceView::TSplitterDeviceView(TSplitterDevice* device)
    : TSubChainDeviceView(device, u"Enable/disable editing the Splitter:\nEdit mode allows mapping macro buttons and "
                                  u"its internal devices.") {
  mSettingsRack = new TColumnRack();
  mSettingsRack->SetMargins(4, 4, 0, 0);
  mSettingsRack->SetSpacing(0, 0);

  mTypeMenu = new TPopUpMenu(&device->mType);
  mTypeMenu->SetShowIncDecButtons(true);
  mTypeMenu->SetSize(kSplitterChoiceWidth, kSplitterRowHeight);
  AppendChildView(
      *mSettingsRack,
      TPtr<TViewPair>(new TViewPair(TString(u"Type"), mTypeMenu.Get(), kSplitterTypeLabelWidth)).Get());

  const TPtr<TRowRack> chainRow = new TRowRack();
  chainRow->SetUniformMargin(0);
  chainRow->SetSpacing(0, 0);
  const TPtr<TView> chainLabel = new TView();
  chainLabel->SetSize(kSplitterChainLabelWidth, kSplitterRowHeight);
  chainLabel->AddTextView({0, 0}, {kSplitterChainLabelWidth, kSplitterRowHeight}, TString(u"Chain"), 1, 2, 0);
  AppendChildView(*chainRow, chainLabel.Get());
  // The device monitors a chain by its index: the switch is on while it monitors the shown one.
  mPrehearSwitch = new TButton();
  mPrehearSwitch->mStyle = kSplitterPrehearKind;
  // Without the bitmap the button is still built and works, only with no picture.
  if (TBitmap* prehear = LoadSubChainViewIcon(u"Icons/Prehear.bmp")) {
    mPrehearSwitch->SetBitmaps(prehear, prehear, true);
  }
  mPrehearSwitch->SetSize(kSplitterRowHeight, kSplitterRowHeight);
  mPrehearSwitch->SetTooltip(TString(u"Enable this option to only listen to the selected sub-chain."));
  mPrehearSwitch->mLeftClickAction = [this] { OnPrehearClicked(); };
  AppendChildView(*chainRow, mPrehearSwitch.Get());
  const TPtr<TView> gap = new TView();
  gap->SetSize(2, 1);
  AppendChildView(*chainRow, gap.Get());
  // Bound straight to the device's index, so a click on the selector reaches the view through
  // OnVisibleChainChanged, just like a change made elsewhere.
  mChainSelector = new TSwitchButtonField<int>(&device->mCurrentlyVisibleChain, 2, false);
  mChainSelector->mAcceptsDrops = true;
  mChainSelector->mDropNotification = TDelegate<void(int, int, TDragContent*, int)>(
      this, &TSplitterDeviceView::OnChainSelectorDrop);
  mChainSelector->SetSize(kSplitterChoiceWidth, kSplitterRowHeight);
  AppendChildView(*chainRow, mChainSelector.Get());
  AppendChildView(*mSettingsRack, chainRow.Get());

  mGain1Slider = NewSplitterSlider(device->VolumeChain1());
  mGain2Slider = NewSplitterSlider(device->VolumeChain2());
  mFrequencySlider = NewSplitterSlider(device->SplitFrequency());
  AppendChildView(*mSettingsRack, mGain1Slider.Get());
  AppendChildView(*mSettingsRack, mGain2Slider.Get());
  AppendChildView(*mSettingsRack, mFrequencySlider.Get());
  // The rack sits in a plain view of fixed size, so showing or hiding the frequency slider does
  // not alter the width that UpdateLayout adds up.
  mSettingsColumn = new TView();
  mSettingsColumn->InsertChild(mSettingsRack.Get(), 0);
  mSettingsRack->SetPosition(0, 0);
  mSettingsColumn->SetSize(kSettingsWidth, kMacroAreaHeight);
  mSettingsColumn->SetPosition(MacroArea()->Width(), kContentTop);

  for (int i = 0; i < device->ChainCount(); ++i) {
    const TPtr<TSplitterDeviceChainView> chainView = new TSplitterDeviceChainView(this, &device->Chain(i));
    // The chain views share one position and would overlap if more than one were visible;
    // ShowSelectedChain sees to that.
    chainView->SetPosition(MacroArea()->Width() + kSettingsWidth, 0);
    mChainViews.push_back(chainView);
  }
  ShowSelectedChain();

  // The first frame uses the same sums as UpdateLayout, which cannot do this job yet because it
  // returns early while the view has no size.
  const int areaWidth = MacroArea()->Width();
  const int chainWidth = VisibleChainIndex() >= 0 ? ChainViewAt(VisibleChainIndex())->Width() : 0;
  if (IsEditing()) {
    BuildFrame(areaWidth + kSettingsWidth + chainWidth, areaWidth + kSettingsWidth - kHeaderWidthReserve);
  } else {
    BuildFrame(areaWidth + kEditOffPadding, areaWidth - kHeaderWidthReserve);
  }
  AddToContent(MacroArea());
  AddToContent(mSettingsColumn.Get());
  for (const TPtr<TSplitterDeviceChainView>& chainView : mChainViews) {
    AddToContent(chainView.Get());
  }

  device->mType.AddAttachAndDidChangeNotifier<&TSplitterDeviceView::FollowType>(this);
  // Needs no call on attaching, since ShowSelectedChain has already run above.
  device->mCurrentlyVisibleChain.AddDidChangeNotifier<&TSplitterDeviceView::OnVisibleChainChanged>(this);
  device->mMonitorVisibleChain.AddAttachAndDidChangeNotifier<&TSplitterDeviceView::FollowMonitor>(this);
  AttachSubChainNotifiers();
  UpdateLayout();
}

// The base ends a mapping mode this view runs.
TSplitterDeviceView::~TSplitterDeviceView() {
  // The two notifiers that also fire on attaching are removed through the matching
  // BindAttachAndDidChange form, the third through its plain counterpart.
  TSplitterDevice* device = Splitter();
  device->mType.RemoveNotifier(TObservable::BindAttachAndDidChange<&TSplitterDeviceView::FollowType>(this));
  device->mCurrentlyVisibleChain.RemoveDidChangeNotifier<&TSplitterDeviceView::OnVisibleChainChanged>(this);
  device->mMonitorVisibleChain.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSplitterDeviceView::FollowMonitor>(this));
}

TSplitterDevice* TSplitterDeviceView::Splitter() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The static cast holds because the constructor accepts only a TSplitterDevice and hands that
  // one to the base.
  return static_cast<TSplitterDevice*>(SubChainDevice());
}

// Turns an index outside the existing chain views into -1, which callers treat as no chain. With
// two chain views, 0 and 1 pass and 2 gives -1.
int TSplitterDeviceView::VisibleChainIndex() const {
  const int index = Splitter()->mCurrentlyVisibleChain.Value();
  return index >= 0 && index < ChainViewCount() ? index : -1;
}

void TSplitterDeviceView::ShowSelectedChain() {
  // Outside edit mode -1 matches no index, so the loop hides all the chain views.
  const int visible = IsEditing() ? VisibleChainIndex() : -1;
  for (int i = 0; i < ChainViewCount(); ++i) {
    ChainViewAt(i)->SetVisible(i == visible);
  }
  mSettingsColumn->SetVisible(IsEditing());
}

void TSplitterDeviceView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Layout can only work once each chain has its view and the frame has a size; before that the
  // call does nothing.
  if (mChainViews.size() != static_cast<std::size_t>(Splitter()->ChainCount()) || Width() < 1 || Height() < 1) {
    return;
  }
  const int areaWidth = LayoutMacroArea();
  mSettingsColumn->SetPosition(areaWidth, mSettingsColumn->Position().mY);
  // Hidden chain views are moved as well, so a later switch finds them in the right place. Only
  // the horizontal position changes.
  for (const TPtr<TSplitterDeviceChainView>& chainView : mChainViews) {
    chainView->SetPosition(areaWidth + mSettingsColumn->Width(), chainView->Position().mY);
  }
  const int visible = VisibleChainIndex();
  if (IsEditing()) {
    // In edit mode the content spans the macro area, the settings and the shown chain: widths of
    // 100, 250 and 300 would give 650. With no valid chain the last part is 0.
    const int chainWidth = visible >= 0 ? ChainViewAt(visible)->Width() : 0;
    SetContentWidth(areaWidth + mSettingsColumn->Width() + chainWidth,
                    areaWidth + mSettingsColumn->Width() - kHeaderWidthReserve);
  } else {
    SetContentWidth(areaWidth + kEditOffPadding, areaWidth - kHeaderWidthReserve);
  }
}

// Changes visibility only; the content width is the business of UpdateLayout.
void TSplitterDeviceView::OnEditModeChanged() { ShowSelectedChain(); }

// Only the split by frequency has use for the frequency slider. The other types hide it, and each
// type renames the same two selector buttons; the chains and the chosen index stay as they are.
void TSplitterDeviceView::FollowType() {
  switch (Splitter()->mType.EnumValue()) {
    case TSplitterDevice::kParallel:
      mFrequencySlider->SetVisible(false);
      mChainSelector->SetButtonTexts({TString(u"Layer 1"), TString(u"Layer 2")});
      break;
    case TSplitterDevice::kMidSide:
      mFrequencySlider->SetVisible(false);
      mChainSelector->SetButtonTexts({TString(u"Mid"), TString(u"Side")});
      break;
    case TSplitterDevice::kFrequency:
      mFrequencySlider->SetVisible(true);
      mChainSelector->SetButtonTexts({TString(u"Low"), TString(u"High")});
      break;
  }
}

void TSplitterDeviceView::OnVisibleChainChanged() {
  ShowSelectedChain();
  TSplitterDevice* device = Splitter();
  // Prehear follows the shown chain.
  if (device->mMonitorVisibleChain.Value() >= 0 && device->mMonitorVisibleChain.Value() != VisibleChainIndex()) {
    device->mMonitorVisibleChain = VisibleChainIndex();
  }
  UpdateLayout();
}

void TSplitterDeviceView::FollowMonitor() {
  const int monitored = Splitter()->mMonitorVisibleChain.Value();
  // Base state 0 is on and 1 is off. The test for a negative value matters because a monitor of -1
  // would otherwise equal a visible index of -1 and show the switch as on.
  mPrehearSwitch->SetBaseState(monitored >= 0 && monitored == VisibleChainIndex() ? 0 : 1);
}

void TSplitterDeviceView::OnPrehearClicked() {
  TSplitterDevice* device = Splitter();
  // Monitoring of whichever chain counts as on, so a click then stores -1. From off, the click
  // stores the index of the shown chain.
  const bool on = device->mMonitorVisibleChain.Value() >= 0;
  const TManeuverScope step(device->GetDocumentRoot());
  device->mMonitorVisibleChain = on ? -1 : VisibleChainIndex();
}

void TSplitterDeviceView::RevealMappedDevice(TFilterDeviceParameter* parameter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* device = SubChainParameterOwnerDevice(parameter);
  if (!device) {
    return;
  }
  // Looks for the chain that holds the device owning the parameter. If no chain has it, nothing
  // changes.
  for (int i = 0; i < ChainViewCount(); ++i) {
    TFilterDeviceContainer& chain = Splitter()->Chain(i);
    if (chain.IndexOfDevice(device) >= 0) {
      // The scope lasts until the return, so it covers the index change, the monitor change that
      // may follow from it and the reveal. The chain is selected first so that its view is the
      // shown one when the device is revealed in it.
      const TManeuverScope step(Splitter()->GetDocumentRoot());
      Splitter()->mCurrentlyVisibleChain = i;
      RevealSubChainDevice(*ChainViewAt(i), parameter);
      return;
    }
  }
}

void TSplitterDeviceView::OnChainSelectorDrop(int, int, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int visible = VisibleChainIndex();
  if (visible < 0 || !content) {
    return;
  }
  const TPtr<TSplitterDeviceChainView> chainView = mChainViews[static_cast<std::size_t>(visible)];
  // The device count is the position after the last device: with three devices at 0 to 2 the
  // dropped one goes to 3.
  const int end = Splitter()->Chain(visible).DeviceCount();
  // A new device is inserted, while an existing one is moved or copied according to the operation.
  // Other content, or content without a device, is ignored.
  if (auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content)) {
    if (created->Device()) {
      chainView->InsertNewDevice(created->Device(), created->DeviceInfo(), end);
    }
  } else if (auto* existing = dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
    if (existing->Device()) {
      chainView->MoveOrCopyDevice(existing->Device(), end, operation);
    }
  }
}
