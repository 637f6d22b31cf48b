/*
 * Builds the Chorus, Flanger and Phaser views: sliders on the left, a control panel on the right,
 * and a frame sized from both. Chorus and Flanger only hand their parameters and margins to a
 * shared base, which also listens for changes of the filter's parameters and then swaps the
 * frequency and resonance columns for new ones. The base keeps its own copy of the parameter
 * pointers for that rebuild and for unsubscribing, so the device must outlive the view. The Phaser
 * has no such listener and gets its stages box from NewPhaserStagesBlock, which sets a pointer of
 * the caller's.
 */
#include "views/devices/modulation/ModulationDeviceViews.h"

#include "base/core/WeakPtr.h"
#include "base/text/Placeholders.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/FlangerDevice.h"
#include "model/devices/modulation/PhaserDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"

namespace {

constexpr int kPanelY = 4;
constexpr TPointT<int> kPhaseGapSize{6, 6};
constexpr TPointT<int> kFilterTypeMenuSize{80, 18};
constexpr int kFrameExtra = 4;

constexpr TFilteredModulationDeviceView::TMargins kChorusMargins{4, 4, 4, 4};
// The order is left, right, top, bottom: the flanger's panel has 2 on three sides and 4 at the
// bottom.
constexpr TFilteredModulationDeviceView::TMargins kFlangerMargins{2, 2, 2, 4};

constexpr int kPhaserPanelY = 22;
constexpr int kPhaserPhaseSliderWidth = 67;
constexpr TPointT<int> kPhaserGapSize{6, 20};
constexpr TPointT<int> kStagesLabelSize{40, 18};
constexpr TPointT<int> kStagesBoxSize{64, 18};
// Whole stages, however the box is dragged or stepped.
constexpr float kStagesStep = 1.0f;

}  // namespace

// ---- TFilteredModulationDeviceView

std::vector<TString> TFilteredModulationDeviceView::FilterTypeEntries() {
  // A local copy, so dropping the first entry cannot alter the list it came from. Each remaining
  // name moves down by one: the name at index 1 becomes entry 0.
  TStringDeque names = LegacyFilterTypeNames();
  // The effects always filter: "None" is no choice.
  names.pop_front();
  return std::vector<TString>(names.begin(), names.end());
}

TFilteredModulationDeviceView::TFilteredModulationDeviceView(TFilterDevice* device, const TParameters& parameters,
                                                             const TMargins& margins)
    : TFilterDeviceView(device), mParameters(parameters) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn, parameters.mSliders);

  mPanel = NewEffectControlPanel(margins.mLeft, margins.mRight, margins.mTop, margins.mBottom);
  mPhaseColumn = CreateParameterMiniSliderColumn(parameters.mPhase);
  AppendChildView(*mPanel, mPhaseColumn.Get());
  AppendChildView(*mPanel, NewEffectGap(kPhaseGapSize.mX, kPhaseGapSize.mY).Get());
  mFilterTypeMenu = new TFilterDevicePopUpMenu(parameters.mFilterType);
  mFilterTypeMenu->SetItems(FilterTypeEntries());
  mFilterTypeMenu->SetSize(kFilterTypeMenuSize.mX, kFilterTypeMenuSize.mY);
  const TPtr<TViewPair> menuPair(
      new TViewPair(mFilterTypeMenu.Get(), NewEffectAutomationIndicator(parameters.mFilterType).Get(), 0));
  AppendChildView(*mPanel, menuPair.Get());
  // Frequency and resonance go in last, since RebuildFilterParameterColumns puts their
  // replacements at the end; a control added below them would end up above them after the first
  // type change.
  mFilterFreqColumn = CreateParameterMiniSliderColumn(parameters.mFilterFreq);
  AppendChildView(*mPanel, mFilterFreqColumn.Get());
  mFilterResonanceColumn = CreateParameterMiniSliderColumn(parameters.mFilterResonance);
  AppendChildView(*mPanel, mFilterResonanceColumn.Get());
  // Layout comes before the widths are read below, as the frame and header sizes are derived from
  // the panel's.
  mPanel->LayoutChildren();

  const int columnWidth = mSliderColumn->Width();
  const int panelWidth = mPanel->Width();
  // With a column of 200 and a panel of 90 the frame is 200 + 90 + 4 = 294 wide and the header 200
  // - 90 + 4 = 114.
  BuildFrame(columnWidth + panelWidth + kFrameExtra, columnWidth - panelWidth + kFrameExtra);
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  mPanel->SetPosition(columnWidth, kPanelY);
  AddToContent(mPanel.Get());
  // Subscribed once both columns exist, as the handler starts from mFilterFreqColumn's parent.
  parameters.mFilterParametersChanged->AddNotifier(this, &TFilteredModulationDeviceView::RebuildFilterParameterColumns);
}

TFilteredModulationDeviceView::~TFilteredModulationDeviceView() {
  // Names the same observable, object and method as the constructor did, so that no later change
  // calls into a destroyed view.
  mParameters.mFilterParametersChanged->RemoveNotifier(this,
                                                       &TFilteredModulationDeviceView::RebuildFilterParameterColumns);
}

void TFilteredModulationDeviceView::RebuildFilterParameterColumns(TObservable*, int code) {
  // The build made the columns; only a change replaces them.
  if (code != TObservable::kDidChange) {
    return;
  }
  // A column that sits in no parent has nothing to be replaced in; the old columns then stay in
  // the members.
  const TWeakPtr<TView> panel(mFilterFreqColumn->Parent());
  if (!panel.Get()) {
    return;
  }
  // Take the old columns out while the members still point at them; the assignments below drop
  // those pointers.
  panel->RemoveChild(mFilterFreqColumn.Get());
  panel->RemoveChild(mFilterResonanceColumn.Get());
  mFilterFreqColumn = CreateParameterMiniSliderColumn(mParameters.mFilterFreq);
  mFilterResonanceColumn = CreateParameterMiniSliderColumn(mParameters.mFilterResonance);
  // ChildCount is read again for each insert, so resonance lands after frequency: with the phase
  // column, the gap and the menu row left, they take positions 3 and 4.
  panel->InsertChild(mFilterFreqColumn.Get(), panel->ChildCount());
  panel->InsertChild(mFilterResonanceColumn.Get(), panel->ChildCount());
}

// ---- TChorusDeviceView

TChorusDeviceView::TChorusDeviceView(TChorusDevice* device)
    : TFilteredModulationDeviceView(device,
                                    {{&device->LfoRate(), &device->LfoDepth(), &device->Feedback(), &device->Delay(),
                                      &device->DryWetMix()},
                                     &device->Phase(),
                                     &device->FilterType(),
                                     &device->FilterFreq(),
                                     &device->FilterResonance(),
                                     &device->FilterTypeChangedObservable()},
                                    kChorusMargins) {}

// ---- TFlangerDeviceView

TFlangerDeviceView::TFlangerDeviceView(TFlangerDevice* device)
    : TFilteredModulationDeviceView(device,
                                    {{&device->Amount(), &device->Rate(), &device->Amplitude(), &device->Feedback(),
                                      &device->Delay()},
                                     &device->Phase(),
                                     &device->FilterType(),
                                     &device->FilterFreq(),
                                     &device->FilterResonance(),
                                     &device->FilterTypeChangedObservable()},
                                    kFlangerMargins) {}

// ---- TPhaserDeviceView

TPtr<TColumnRack> NewPhaserStagesBlock(TFilterDeviceParameter& parameter, TPtr<TFilterDeviceValueBox>& box) {
  TPtr<TColumnRack> stages = new TColumnRack();
  stages->SetMargins(0, 0, 0, 0);
  stages->SetSpacing(0, 0);
  const TPtr<TTextView> label(new TTextView(ExpandProductPlaceholders(TString(u"Stages")), 1, 0, 0));
  label->SetSize(kStagesLabelSize.mX, kStagesLabelSize.mY);
  AppendChildView(*stages, label.Get());
  box = new TFilterDeviceValueBox(&parameter);
  // The converter is the parameter's own, shared with every control of "Stages".
  if (const TPtr<TValueConverter<float>>& converter = parameter.ValueConverter()) {
    // A parameter without a converter is left as it is.
    converter->SetSteps(kStagesStep, kStagesStep);
  }
  box->SetSize(kStagesBoxSize.mX, kStagesBoxSize.mY);
  const TPtr<TViewPair> pair(new TViewPair(box.Get(), NewEffectAutomationIndicator(&parameter).Get(), 0));
  AppendChildView(*stages, pair.Get());
  stages->LayoutChildren();
  return stages;
}

TPhaserDeviceView::TPhaserDeviceView(TPhaserDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn, {&device->LowerEdge(), &device->UpperEdge(), &device->LfoRate(),
                                       &device->Depth(), &device->Feedback()});

  mPanel = NewEffectControlPanel(2, 2, 4, 4);
  AppendChildView(*mPanel, CreateParameterMiniSliderColumn(&device->Phase(), kPhaserPhaseSliderWidth).Get());
  AppendChildView(*mPanel, NewEffectGap(kPhaserGapSize.mX, kPhaserGapSize.mY).Get());
  AppendChildView(*mPanel, NewPhaserStagesBlock(device->Stages(), mStagesBox).Get());
  mPanel->LayoutChildren();

  const int columnWidth = mSliderColumn->Width();
  // Only the frame's width is passed, so the header keeps its default: this panel starts at y =
  // 22, not 4, and takes no room from it.
  BuildFrame(columnWidth + mPanel->Width() + kFrameExtra);
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  mPanel->SetPosition(columnWidth, kPhaserPanelY);
  AddToContent(mPanel.Get());
}
