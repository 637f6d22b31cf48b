/*
 * Builds the Chorus 2 and Flanger 2 views through one shared constructor and keeps the filter part
 * in step with the device. The constructor fills a slider column and a side column, sizes the
 * frame from their widths, and only then subscribes to two notifications. A change of the filter
 * type's value refreshes the menu and shows or hides the three filter controls; a change of the
 * filter's parameters replaces those controls altogether. Both paths end in UpdateFilterControls,
 * which sets visibility and lays the side column out again. The device must outlive the view,
 * since the destructor unsubscribes through it.
 */
#include "views/devices/modulation/Chorus2DeviceView.h"

#include "base/core/WeakPtr.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "model/devices/modulation/SweptFilterDevice.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterBankPopUpMenu.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/modulation/LfoResetControls.h"

#include <cmath>

namespace {

constexpr int kChorus2SideMargin = 2;
constexpr int kChorus2SideBottomMargin = 4;
constexpr int kChorus2SideOverlap = -2;
constexpr int kChorus2PhaseGap = 4;
constexpr int kChorus2PhaseWidth = 64;
constexpr int kChorus2SpacerSize = 8;
constexpr int kChorus2MenuWidth = 99;
constexpr int kChorus2MenuHeight = 18;
constexpr int kChorus2IndicatorMargin = 2;
constexpr int kChorus2BarInset = 4;
constexpr int kChorus2HeaderY = 4;
constexpr int kChorus2TitleReserve = 86;
constexpr int kChorusIndicatorTop = 2;
constexpr int kFlangerIndicatorTop = 4;
constexpr float kChorus2FilterShownAbove = 0.5f;

}  // namespace

TChorus2DeviceView::TChorus2DeviceView(TChorus2Device* device)
    : TChorus2DeviceView(device,
                         {&device->Rate(), &device->Depth(), &device->Feedback(), &device->Delay(),
                          &device->DryWetMix()},
                         device->Dephase(), kChorusIndicatorTop) {}

// The lambda keeps the raw device pointer and is called again for later readings of the LFO, so
// the device has to stay alive as long as the position bar can ask for one.
TChorus2DeviceView::TChorus2DeviceView(TSweptFilterDevice* device, const std::vector<TFilterDeviceParameter*>& sliders,
                                       TFilterDeviceParameter& phase, int indicatorTopMargin)
    : TLfoResetDeviceView(device, device->Reset(), [device] { return device->LfoDisplayValue(); }) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn, sliders);

  mSideColumn = NewEffectControlPanel(kChorus2SideMargin, kChorus2SideMargin, 0, kChorus2SideBottomMargin);
  mSideColumn->SetSpacing(0, kChorus2SideOverlap);

  const TPtr<TColumnRack> resetRack(new TColumnRack());
  resetRack->SetMargins(0, 0, 0, 0);
  resetRack->SetSpacing(0, 0);
  AppendChildView(*resetRack, &BuildResetButton(kResetButtonWidth));
  // The bar is 38 - 4 = 34 wide; its row adds a margin of 2 on each side, which brings it back to
  // the button's 38.
  AppendChildView(*resetRack, BuildLfoBar(kResetButtonWidth - kChorus2BarInset).Get());
  resetRack->LayoutChildren();
  const TPtr<TViewPair> phaseRow(new TViewPair(
      CreateSizedLabelledMiniSlider(&phase, kChorus2PhaseWidth).Get(), resetRack.Get(), kChorus2PhaseGap));
  AppendChildView(*mSideColumn, phaseRow.Get());
  AppendChildView(*mSideColumn, NewEffectGap(kChorus2SpacerSize, kChorus2SpacerSize).Get());

  TFilterDeviceParameter* filterType = &device->FilterType();
  // Reads go through FilterTypeIndex and choices through ChooseFilterType. It has to exist before
  // the menu, which is built on it.
  mFilterTypeIndex = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TChorus2DeviceView::FilterTypeIndex),
                                               TDelegate<void(int)>(this, &TChorus2DeviceView::ChooseFilterType));
  mFilterTypeMenu = new TFilterBankPopUpMenu(mFilterTypeIndex);
  mFilterTypeMenu->SetFirstItemText(ExpandProductPlaceholders(u"No Filter"));
  mFilterTypeMenu->SetSize(kChorus2MenuWidth, kChorus2MenuHeight);
  mFilterTypeMenu->mSelectionAction = [filterType](int button) { NotifyParameterEditHook({filterType}, button != 0); };
  mFilterTypeMenu->SetMappingFrame(new TMidiMappingFrame(filterType));
  mFilterTypeIndicator = NewEffectAutomationIndicator(filterType);
  mFilterTypeIndicator->SetMargins(kChorus2IndicatorMargin, kChorus2IndicatorMargin, indicatorTopMargin,
                                   kChorus2IndicatorMargin);
  mFilterTypeIndicator->LayoutChildren();
  const TPtr<TViewPair> typeRow(new TViewPair(mFilterTypeMenu.Get(), mFilterTypeIndicator.Get(), 0));
  AppendChildView(*mSideColumn, typeRow.Get());

  // Last into the column, because a rebuild appends its new racks at the end; anything added after
  // them would move above the filter controls on the first type change.
  BuildFilterControls();
  mSideColumn->LayoutChildren();

  const int width = mSliderColumn->Width();
  // The side column starts at y = 4, inside the header row, so the header gets only the slider
  // column's width less 86: a column 200 wide leaves 114.
  BuildFrame(width + 4 + mSideColumn->Width(), width - kChorus2TitleReserve);
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  mSideColumn->SetPosition(width, kChorus2HeaderY);
  AddToContent(mSideColumn.Get());

  device->FilterTypeChangedObservable().AddNotifier(this, &TChorus2DeviceView::OnFilterParametersChanged);
  filterType->mValue.AddNotifier(this, &TChorus2DeviceView::OnFilterTypeChanged);
  // The handlers act on kDidChange alone, so the starting visibility is set here.
  UpdateFilterControls();
}

TChorus2DeviceView::~TChorus2DeviceView() {
  Swept()->FilterTypeChangedObservable().RemoveNotifier(this, &TChorus2DeviceView::OnFilterParametersChanged);
  Swept()->FilterType().mValue.RemoveNotifier(this, &TChorus2DeviceView::OnFilterTypeChanged);
}

// The cast is unchecked; it holds because every constructor of this view ends in the one that
// takes a TSweptFilterDevice.
TSweptFilterDevice* TChorus2DeviceView::Swept() const { return static_cast<TSweptFilterDevice*>(Device()); }

std::vector<TColumnRack*> TChorus2DeviceView::FilterControls() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {mFilterFreqRack.Get(), mFilterResoRack.Get(), mFilterDriveRack.Get()};
}

// Overwrites the three members without taking their old racks out of the column, so a rebuild must
// remove those first. Callers lay the column out afterwards.
void TChorus2DeviceView::BuildFilterControls() {
  TSweptFilterDevice* device = Swept();
  mFilterFreqRack = CreateSizedLabelledMiniSlider(&device->FilterFreq(), kFilterControlWidth);
  mFilterResoRack = CreateSizedLabelledMiniSlider(&device->FilterResonance(), kFilterControlWidth);
  mFilterDriveRack = CreateSizedLabelledMiniSlider(&device->FilterDrive(), kFilterControlWidth);
  for (TColumnRack* rack : FilterControls()) {
    AppendChildView(*mSideColumn, rack);
  }
}

void TChorus2DeviceView::UpdateFilterControls() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool shown = Swept()->FilterType().AudioValue().Value() > kChorus2FilterShownAbove;
  for (TColumnRack* rack : FilterControls()) {
    rack->SetVisible(shown);
  }
  mSideColumn->LayoutChildren();
}

void TChorus2DeviceView::OnFilterTypeChanged(TObservable*, int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (code == TObservable::kDidChange) {
    mFilterTypeIndex->Refresh();
    UpdateFilterControls();
  }
}

void TChorus2DeviceView::OnFilterParametersChanged(TObservable*, int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (code != TObservable::kDidChange) {
    return;
  }
  const TWeakPtr<TView> parent(mFilterFreqRack->Parent());
  if (!parent.Get()) {
    return;
  }
  // Remove the old racks while the members still point at them; BuildFilterControls overwrites
  // those members.
  for (TColumnRack* rack : FilterControls()) {
    parent->RemoveChild(rack);
  }
  BuildFilterControls();
  UpdateFilterControls();
}

int TChorus2DeviceView::FilterTypeIndex() const {
  // Rounds instead of truncating: 2.9999 gives entry 3, not 2.
  return int(std::lround(Swept()->FilterType().AudioValue().Value()));
}

void TChorus2DeviceView::ChooseFilterType(int index) { Swept()->FilterType().AudioValue().SetValue(float(index)); }

TFlanger2DeviceView::TFlanger2DeviceView(TFlanger2Device* device)
    : TChorus2DeviceView(device,
                         {&device->Amount(), &device->Rate(), &device->Amplitude(), &device->Feedback(),
                          &device->Delay()},
                         device->Dephase(), kFlangerIndicatorTop) {}
